// Hostile and careless inputs, one of each kind: every one is refused with a
// message naming the field, the value as given and what it may be, before
// Netgen or the library ever sees it (checkedGeometry stops short of
// meshing).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"

using namespace welltest::app;
using nlohmann::json;

namespace {

// Parsed afresh on each call, so an edit made for one case never reaches the next. The flow
// periods of 24 h matter to the firstTime case, whose message quotes the shortest of them, and the
// well at the origin sits in the middle of the circle of radius 1000.
json baseModel() {
    return json::parse(R"({
      "reservoir": { "initialPressure": 30, "permeability": 20, "thickness": 10, "viscosity": 1,
                     "volumeFactor": 1.2, "porosity": 0.15, "totalCompressibility": 0.001 },
      "wells": [ { "name": "W1", "location": [0, 0], "radius": 0.1, "storage": 0.2,
                   "flowPeriods": [ { "duration": 24, "rate": 50 }, { "duration": 24, "rate": 0 } ] } ],
      "boundary": { "shape": "circle", "centre": [0, 0], "radius": 1000 }
    })");
}

// Runs the edit on a fresh base model and dumps it back to text, so that a case goes through the
// parser as a file would. An edit may name a field the base model lacks: operator[] on a non-const
// json object creates the missing key.
std::string edited(const std::function<void(json&)>& edit) {
    json m = baseModel();
    edit(m);
    return m.dump();
}

// The composition is an object of component name to amount and the temperature is in °C, as the
// messages of the gas cases show.
std::string gasModel(const json& composition, double temperature) {
    return edited([&](json& m) {
        // These three constants of the base model go, so that the gas case describes its fluid
        // through temperature and composition alone.
        for (const char* k : {"viscosity", "volumeFactor", "totalCompressibility"}) m["reservoir"].erase(k);
        // The JSON library turns a braced list into an object when every element is a pair that
        // begins with a string, and into an array otherwise. This one therefore becomes an object
        // of three fields, while the number pairs of square() stay arrays.
        m["fluid"] = {{"type", "gas"}, {"temperature", temperature}, {"composition", composition}};
    });
}

// Corners run anticlockwise from the lower left, and the first is not repeated at the end.
// square(1e7) therefore begins at (-1e7, -1e7), which is the point that the far-out polygon case
// expects to see named as points[0].
json square(double half, double x0 = 0.0, double y0 = 0.0) {
    return {{x0 - half, y0 - half}, {x0 + half, y0 - half}, {x0 + half, y0 + half}, {x0 - half, y0 + half}};
}

// The text is a function, not a string, so that each document is built when its test runs; the ten
// megabyte name and the 100000 vertices are not made while the table itself is initialised.
struct Case {
    const char* name;
    std::function<std::string()> text;  // the model file
    const char* message;                // the whole message, or its beginning when it ends in "…"
};

// The case's name in the test log, not a dump of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A row's message quotes the path, the allowed range and the value as printed, so a bound changed
// in the model reader needs its row changed here too. Indices in the paths count from 0.
const Case kCases[] = {
    // Values the documentation used to allow and Netgen crashed on.
    {"tiny wellbore", [] { return edited([](json& m) { m["wells"][0]["radius"] = 1e-4; }); },
     "wells[0].radius: must be between 0.01 and 2 m (got 0.0001)"},
    {"huge circle", [] { return edited([](json& m) { m["boundary"]["radius"] = 1e6; }); },
     "boundary.radius: must be between 10 and 20000 m (got 1000000)"},
    {"polygon far out",
     [] { return edited([](json& m) { m["boundary"] = {{"shape", "polygon"}, {"points", square(1e7)}}; }); },
     "boundary.points[0]: coordinates must be between -100000 and 100000 m (got [-1e+07, -1e+07]); give them from a "
     "local origin near the wells"},
    {"zone vertex far out",
     [] {
         // Only the second vertex is out of range, so the message has to name polygon[1], not just
         // the zone. The braces nest as the array of zones, the zone object, then its field and
         // value.
         return edited([](json& m) { m["zones"] = {{{"polygon", {{100, 100}, {1e9, 100}, {100, 300}}}}}; });
     },
     "zones[0].polygon[1]: coordinates must be between -100000 and 100000 m (got [1e+09, 100])…"},
    {"vanishing grading", [] { return edited([](json& m) { m["mesh"] = {{"grading", 1e-308}}; }); },
     "mesh.grading: must be between 0.05 and 1 (got 1e-308)"},
    // Numbers shown as given.
    {"grading just above one", [] { return edited([](json& m) { m["mesh"] = {{"grading", 1.0000001}}; }); },
     "mesh.grading: must be between 0.05 and 1 (got 1.0000001)"},
    {"steps per decade past 64 bits",
     [] { return edited([](json& m) { m["schedule"] = {{"stepsPerDecade", 18446744073709551615ull}}; }); },
     "schedule.stepsPerDecade: must be between 1 and 500 (got 18446744073709551615)"},
    // Whole numbers below their range: JSON's 0 is unsigned, and only the
    // upper bound used to be checked for it.
    {"no steps per decade", [] { return edited([](json& m) { m["schedule"] = {{"stepsPerDecade", 0}}; }); },
     "schedule.stepsPerDecade: must be between 1 and 500 (got 0)"},
    {"too few well segments", [] { return edited([](json& m) { m["mesh"] = {{"wellSegments", 4}}; }); },
     "mesh.wellSegments: must be between 8 and 512 (got 4)"},
    // Netgen's 2D mesher ran for minutes, its memory growing, on a barrier
    // across the wellbore path between two fractures.
    {"barrier across a wellbore path",
     [] {
         // The path runs along y = 0 from x = -200 to 200 and the barrier along x = -100 from y =
         // -100 to 100, so they cross at (-100, 0). Measured from the path's first point, the
         // fractures stand at x = -150 and -50, with the barrier midway between them.
         return edited([](json& m) {
             // The whole well is replaced, not edited, so the radius, location and second flow
             // period of the base model's W1 are gone.
             m["wells"][0] = json::parse(R"({ "name": "H1", "type": "multiFractured", "path": [[-200, 0], [200, 0]],
               "storage": 0.01, "fractures": [ { "at": 50, "halfLength": 40, "conductivity": 2000 },
                                               { "at": 150, "halfLength": 40, "conductivity": 2000 } ],
               "flowPeriods": [ { "duration": 24, "rate": 50 } ] })");
             m["barriers"] = {{{"name", "B1"}, {"start", {-100, -100}}, {"end", {-100, 100}}, {"width", 5}, {"form", "strip"}}};
         });
     },
     "wells[0].path: crosses barriers[0]; a barrier cannot cross a wellbore path (Netgen cannot mesh it): end the "
     "barrier short of the path"},
    {"number beyond double", [] { return std::string(R"({"reservoir": {"permeability": 1e999}})"); },
     "the model file is not valid JSON: line 1, column 32: the number \"1e999\" is beyond the range of a double "
     "(about ±1.8e308)"},
    {"field given twice",
     [] {
         // A json object holds one value for each key, so a duplicate can only be made in the
         // dumped text.
         std::string text = baseModel().dump();
         // Replacing zero characters inserts the second permeability just before "thickness",
         // which occurs once, inside the reservoir object. If the base model lost that field, find
         // would return npos and replace would throw std::out_of_range.
         return text.replace(text.find("\"thickness\""), 0, "\"permeability\":5,");
     },
     "reservoir.permeability: is given twice; give each field once"},
    // Inputs that used to run and give impossible or empty results.
    {"huge permeability", [] { return edited([](json& m) { m["reservoir"]["permeability"] = 1e15; }); },
     "reservoir.permeability: must be between 1e-06 and 100000 mD (got 1e+15)"},
    {"vanishing viscosity", [] { return edited([](json& m) { m["reservoir"]["viscosity"] = 1e-308; }); },
     "reservoir.viscosity: must be between 0.01 and 100000 mPa·s (got 1e-308)"},
    {"huge anisotropy", [] { return edited([](json& m) { m["reservoir"]["anisotropyRatio"] = 1e308; }); },
     "reservoir.anisotropyRatio: must be between 0.01 and 100 (got 1e+308)"},
    {"fissures of no storage",
     [] { return edited([](json& m) { m["reservoir"]["doublePorosity"] = {{"omega", 0}, {"lambda", 1e-6}}; }); },
     "reservoir.doublePorosity.omega: must be between 1e-05 and 1 (got 0)"},
    {"zone matrix of no known shape",
     [] {
         return edited([](json& m) {
             // Here omega and lambda lie inside the ranges that the neighbouring cases quote,
             // which leaves the matrix shape as the value to refuse.
             m["zones"] = {{{"polygon", {{100, 100}, {300, 100}, {100, 300}}},
                            {"doublePorosity", {{"omega", 0.1}, {"lambda", 1e-6}, {"matrixShape", "cubes"}}}}};
         });
     },
     "zones[0].doublePorosity.matrixShape: must be \"pseudoSteady\", \"slabs\" or \"spheres\" (got \"cubes\")"},
    {"huge interporosity coefficient",
     [] { return edited([](json& m) { m["reservoir"]["doublePorosity"] = {{"omega", 0.1}, {"lambda", 10}}; }); },
     "reservoir.doublePorosity.lambda: must be between 1e-12 and 1 (got 10)"},
    {"redistribution of no form",
     [] {
         return edited([](json& m) {
             // The pressure of 0.1 is inside the 0 to 40 MPa that the next case quotes, so the
             // refusal has to come from the form.
             m["wells"][0]["changingStorage"] = {{"form", "linear"}, {"pressure", 0.1}, {"time", 1}};
         });
     },
     "wells[0].changingStorage.form: must be \"exponential\" or \"errorFunction\" (got \"linear\")"},
    {"redistribution beyond any wellbore",
     [] {
         return edited([](json& m) {
             // The form is a valid one this time, so the check gets as far as the pressure, and
             // 100 lies above the upper bound of 40 MPa.
             m["wells"][0]["changingStorage"] = {{"form", "exponential"}, {"pressure", 100}, {"time", 1}};
         });
     },
     "wells[0].changingStorage.pressure: must be between 0 and 40 MPa (got 100)"},
    {"huge rate", [] { return edited([](json& m) { m["wells"][0]["flowPeriods"][0]["rate"] = 1e7; }); },
     "wells[0].flowPeriods[0].rate: must be between -100000 and 100000 m³/d (got 1e+07)"},
    {"huge skin", [] { return edited([](json& m) { m["wells"][0]["skin"] = 1000; }); },
     "wells[0].skin: must be between -8 and 200 (got 1000)"},
    {"vanishing duration", [] { return edited([](json& m) { m["wells"][0]["flowPeriods"][1]["duration"] = 1e-308; }); },
     "wells[0].flowPeriods[1].duration: must be between 0.001 and 100000 h (got 1e-308)"},
    {"first time past the schedule", [] { return edited([](json& m) { m["schedule"] = {{"firstTime", 100}}; }); },
     "schedule.firstTime: puts the first time reported at 100 h, not before the end of the shortest flow period (wells[0].flowPeriods[0], 24 h), which would have no result inside it; lower schedule.firstTime"},
    {"gas of pure water", [] { return gasModel({{"water", 100}}, 90); },
     "fluid.composition: at 90 °C this composition lies below its pseudo-critical temperature, so it is not a gas "
     "there…"},
    {"gas of n-docosane", [] { return gasModel({{"n-docosane", 100}}, 90); },
     "fluid.composition: has a gravity of 10.72 (air = 1); the gas correlations hold up to 1.7: this is not a natural "
     "gas"},
    {"gas at a million degrees", [] { return gasModel({{"methane", 100}}, 1e6); },
     "fluid.temperature: must be between 0 and 350 °C (got 1000000)"},
    // Sizes: refused at once, not after minutes of meshing.
    {"far size of a metre", [] { return edited([](json& m) { m["mesh"] = {{"farSize", 1}}; }); },
     "mesh: the mesh would have more than …"},
    {"millimetre barrier",
     [] { return edited([](json& m) { m["barriers"] = {{{"start", {-300, 50}}, {"end", {300, 50}}, {"width", 1e-3}}}; }); },
     "barriers[0].width: must be between 0.1 and 100 m (got 0.001)"},
    {"centimetre elements along a natural fracture",
     [] {
         return edited([](json& m) {
             // The segment is 300 m long, so elements of 0.01 m would put about 30000 of them
             // along it, before counting those that grow away from it.
             m["conductiveSegments"] = {{{"start", {100, -150}}, {"end", {100, 150}}, {"conductivity", 1000}}};
             m["mesh"] = {{"fractureSize", 0.01}};
         });
     },
     "mesh: the mesh would have about …"},
    {"300 wells",
     [] {
         return edited([](json& m) {
             // Starts at 1 because the base model already holds W1: 299 more make the 300 that the
             // message counts.
             for (int i = 1; i < 300; ++i) {
                 // A copy, not a reference: push_back below may reallocate the array and would
                 // leave a reference to its first element dangling.
                 json w = m["wells"][0];
                 w["name"] = "W" + std::to_string(i + 1);
                 // Lays the wells out on a grid of 20 columns, 10 m apart, with i / 20 as integer
                 // division: i = 45 gives (50, 20). Names and places are all distinct, so the
                 // number of wells is what is wrong with them.
                 w["location"] = {10.0 * (i % 20), 10.0 * (i / 20)};
                 m["wells"].push_back(w);
             }
         });
     },
     "wells: at most 100 wells are allowed (got 300)"},
    {"10000 barriers",
     [] {
         return edited([](json& m) {
             m["barriers"] = json::array();
             // The ordinate repeats after 50 barriers, so barrier 50 lies on barrier 0. Since the
             // expected message is the one about the count, the count has to be checked before
             // barriers are compared with each other.
             for (int i = 0; i < 10000; ++i) m["barriers"].push_back({{"start", {-100, i % 50}}, {"end", {100, i % 50}}});
         });
     },
     "barriers: at most 200 barriers are allowed (got 10000)"},
    {"100000-vertex boundary",
     [] {
         return edited([](json& m) {
             json points = json::array();
             // Stops one step short of the full turn, so the last vertex does not repeat the
             // first. Neighbours are 2π · 1000 / 100000, about 0.063 m, apart.
             for (int i = 0; i < 100000; ++i) {
                 const double a = 2.0 * M_PI * i / 100000;
                 points.push_back({1000 * std::cos(a), 1000 * std::sin(a)});
             }
             m["boundary"] = {{"shape", "polygon"}, {"points", points}};
         });
     },
     "boundary.points: at most 5000 points are allowed (got 100000)"},
    // Degenerate features.
    {"barrier of no length",
     [] { return edited([](json& m) { m["barriers"] = {{{"start", {100, 100}}, {"end", {100, 100}}}}; }); },
     "barriers[0].end: lies 0 m from start; a barrier must be at least 1 m long"},
    {"barrier given twice",
     [] {
         return edited([](json& m) {
             // The two barriers are equal in every field, and the refusal names the later one,
             // barriers[1], as the copy.
             m["barriers"] = {{{"start", {-300, 60}}, {"end", {300, 60}}}, {{"start", {-300, 60}}, {"end", {300, 60}}}};
         });
     },
     "barriers[1]: lies along barriers[0], inside its strip; give each fault once"},
    {"repeated polygon vertex",
     [] {
         return edited([](json& m) {
             // Points 1 and 2 are the same corner, so the later index is the one reported; without
             // it the polygon would be a plain triangle.
             m["boundary"] = {{"shape", "polygon"}, {"points", {{-900, -900}, {900, -900}, {900, -900}, {0, 900}}}};
         });
     },
     "boundary.points[2]: repeats the point before it"},
    // Scales Netgen cannot mesh, though every value is within its range.
    {"slim hole in a large model",
     [] {
         return edited([](json& m) {
             // 0.01 m is the smallest radius allowed, and ValuesAtTheBoundsAreAccepted passes with
             // it in the circle of radius 1000. What is refused here is the combination with the
             // large boundary. The 0.000982 m of the message equals a 64th of the circumference 2π
             // · 0.01 m.
             m["wells"][0]["radius"] = 0.01;
             // A side of 180000 m has a diagonal of about 2.55e+05 m, the size the message quotes,
             // while each corner stays inside the coordinate limit of 100000 m.
             m["boundary"] = {{"shape", "polygon"}, {"points", square(9e4)}};
         });
     },
     "wells[0]: the elements there are 0.000982 m, too small for a model 2.55e+05 m across…"},
    {"model far from the origin",
     [] {
         return edited([](json& m) {
             // Well and circle move together, so the well stays at the centre and only the
             // distance from the origin changes. The message quotes 9e+04 m, the size of one
             // coordinate, not the straight-line distance of about 1.27e+05 m.
             m["wells"][0]["location"] = {9e4, 9e4};
             m["boundary"] = {{"shape", "circle"}, {"centre", {9e4, 9e4}}, {"radius", 1000}};
         });
     },
     "wells[0]: the elements there are 0.00982 m, too small for their distance from the origin (9e+04 m)…"},
    // What reaches the terminal.
    {"escape sequence in a well name",
     [] { return edited([](json& m) { m["wells"][0]["name"] = "W\x1b]0;owned\x07\x1b[2J"; }); },
     "wells[0].name: must be 1 to 64 letters, digits, '-', '_' or '.' (it names output files; got "
     "\"W\\x1b]0;owned\\x07\\x1b[2J\")"},
    {"ten megabyte well name", [] { return edited([](json& m) { m["wells"][0]["name"] = std::string(10 << 20, 'x'); }); },
     "wells[0].name: must be 1 to 64 letters, digits, '-', '_' or '.' (it names output files; got "
     "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx… (10485760 bytes)\")"},
};

// The whole road to Netgen, short of meshing.
std::string refusal(const std::string& text) {
    // Parsing and the geometry check share one try, so a case passes whichever of the two refuses.
    // Only ModelError is caught: an exception of another type leaves this function and fails the
    // test.
    try {
        checkedGeometry(parseModel(text));
    } catch (const ModelError& e) {
        return e.what();
    }
    // An empty string means the model was accepted. It can match no row of kCases, since none
    // expects an empty message, and it is what the test of the bounds asks for.
    return "";
}

// Empty, but TEST_P needs a fixture class that carries the parameter type. Its tests are listed
// under Classes/InputLimits, the plain TEST at the end under InputLimits.
class InputLimits : public testing::TestWithParam<Case> {};

TEST_P(InputLimits, AreRefusedBeforeMeshing) {
    const std::string got = refusal(GetParam().text());
    const std::string expected = GetParam().message;
    const std::string ellipsis = "…";
    // Sizes count bytes, and "…" takes three of them in UTF-8, so the ending is compared as a
    // string and not as one character. A message that is nothing but the ellipsis is compared
    // whole, since an empty prefix would match anything.
    if (expected.size() > ellipsis.size() && expected.compare(expected.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
        const std::string prefix = expected.substr(0, expected.size() - ellipsis.size());
        // substr stops at the end of a shorter message, so an accepted model, with its empty
        // string, fails the comparison and does not throw. The whole message is streamed because
        // the prefix alone would hide the rest.
        EXPECT_EQ(got.substr(0, prefix.size()), prefix) << got;
    } else {
        EXPECT_EQ(got, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, InputLimits, testing::ValuesIn(kCases), [](const testing::TestParamInfo<Case>& info) {
    std::string n;
    // GoogleTest takes only letters, digits and underscores in a name: "tiny wellbore" becomes
    // tiny_wellbore. Two rows must not become equal by this, as test names have to be unique. The
    // cast is needed because isalnum is undefined for a negative char.
    for (const char* c = info.param.name; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return n;
});

// The bounds themselves are inside: a model at several of them goes through.
TEST(InputLimits, ValuesAtTheBoundsAreAccepted) {
    // Each value is one that a range check must still let through, such as 1e5 as the highest
    // permeability and 0.01 as the lowest viscosity. A comparison that turned strict would make
    // the message non-empty and show which field it was.
    EXPECT_EQ(refusal(edited([](json& m) {
                  m["reservoir"]["permeability"] = 1e5;
                  m["reservoir"]["viscosity"] = 0.01;
                  m["reservoir"]["porosity"] = 0.8;
                  m["reservoir"]["anisotropyRatio"] = 100;
                  m["reservoir"]["doublePorosity"] = {{"omega", 1e-5}, {"lambda", 1e-12}};
                  m["wells"][0]["radius"] = 0.01;
                  m["wells"][0]["skin"] = -8;
                  m["wells"][0]["flowPeriods"][0]["rate"] = 1e5;
                  // The upper bound itself; the case with 1.0000001 covers the other side of it.
                  m["mesh"] = {{"grading", 1}};
              })),
              "");
}

}  // namespace
