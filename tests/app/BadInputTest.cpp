// Every invalid model gets one message naming the field by its path, and the
// program exits non-zero without leaving an output folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "mesh/MeshSizeEstimate.h"
#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"

using namespace welltest::app;
using nlohmann::json;

namespace {

// Each case edits a fresh copy of one small valid model, turns it into text and sends it down the
// road from parsing to the mesh check, where the first ModelError ends the trip and its text is
// compared with the table. Since the model is rebuilt for each test, no edit can leak into another
// case, but the base itself must stay valid or its own fault would mask the one under test. The
// remaining tests cover malformed JSON, the node limit, the real program run through a shell, and
// the example models.
json baseModel() {
    return json::parse(R"({
      "reservoir": { "initialPressure": 30, "permeability": 20, "thickness": 10, "viscosity": 1,
                     "volumeFactor": 1.2, "porosity": 0.15, "totalCompressibility": 0.001 },
      "wells": [ { "name": "W1", "location": [0, 0], "radius": 0.1, "storage": 0.2,
                   "flowPeriods": [ { "duration": 24, "rate": 50 }, { "duration": 24, "rate": 0 } ] } ],
      "boundary": { "shape": "circle", "centre": [0, 0], "radius": 1000 }
    })");
}

// The mole percents sum to 100, so a case that wants a composition fault has to introduce it. The
// base reservoir still holds liquid properties, which a gas model rejects; a case about the gas
// itself must erase them first.
json gasFluid() {
    return json::parse(R"({ "type": "gas", "temperature": 90, "composition": { "methane": 90, "ethane": 10 } })");
}

// One row of the table: the edit changes the base model in place, and the message is what the road
// to a run must then report.
struct BadCase {
    const char* name;
    std::function<void(json&)> edit;
    const char* message;  // the whole message, or its beginning when it ends in "…"
};

// The case's name in the test log, not a dump of its bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Parses, builds, meshes and checks the mesh: the whole road to a run.
std::string firstProblem(const std::string& text) {
    // The stages run in order and the first throw ends them, so an expected message may come from
    // parsing, meshing or the final check. Only ModelError is turned into text; any other
    // exception escapes and fails the test by itself.
    try {
        const Model model = parseModel(text);
        const MeshedModel meshed = meshModel(model);
        checkMeshForLibrary(meshed.statistics);
    } catch (const ModelError& e) {
        return e.what();
    }
    // An empty string stands for a model that passed all three stages, which is how the base
    // model's own test reads it.
    return "";
}

// Compares exactly unless the expected text ends in the ellipsis, in which case only the part
// before it has to match.
void expectMessage(const std::string& got, const std::string& expected) {
    // The ellipsis takes several bytes in UTF-8, so the suffix test and the cut below use its size
    // rather than 1. The strict size comparison keeps a lone ellipsis from becoming an empty
    // prefix that would match everything.
    const std::string ellipsis = "…";
    if (expected.size() > ellipsis.size() && expected.compare(expected.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
        const std::string prefix = expected.substr(0, expected.size() - ellipsis.size());
        // substr shortens its count when the message is shorter than the prefix, so an empty or
        // short message fails the comparison instead of throwing. The whole message is printed
        // because the compared part hides its end.
        EXPECT_EQ(got.substr(0, prefix.size()), prefix) << got;
    } else {
        EXPECT_EQ(got, expected);
    }
}

// Each row should bring in one fault only, since just the first problem is reported. Names must
// stay distinct after caseName has replaced their punctuation.
const BadCase kBadCases[] = {
    {"missing field", [](json& m) { m["reservoir"].erase("permeability"); },
     "reservoir.permeability: required field is missing"},
    {"mistyped rate", [](json& m) { m["wells"][0]["flowPeriods"][1]["rate"] = "zero"; },
     "wells[0].flowPeriods[1].rate: must be a number (got a string)"},
    {"mistyped boundary", [](json& m) { m["boundary"] = 1000; }, "boundary: must be an object (got a number)"},
    // A misspelt field is offered the nearest known one; an unrelated word is not.
    {"misspelt field", [](json& m) { m["reservoir"]["permeabilty"] = 3; },
     "reservoir.permeabilty: unknown field; did you mean \"permeability\"?"},
    {"swapped letters, other case", [](json& m) { m["wells"][0]["Skni"] = 1; },
     "wells[0].Skni: unknown field; did you mean \"skin\"?"},
    {"misspelt top-level field", [](json& m) { m["boundry"] = m["boundary"]; },
     "boundry: unknown field; did you mean \"boundary\"?"},
    {"unrelated field", [](json& m) { m["reservoir"]["colour"] = "red"; }, "reservoir.colour: unknown field"},
    {"negative permeability", [](json& m) { m["reservoir"]["permeability"] = -5; },
     "reservoir.permeability: must be between 1e-06 and 100000 mD (got -5)"},
    {"zero thickness", [](json& m) { m["reservoir"]["thickness"] = 0; }, "reservoir.thickness: must be between 0.1 and 1000 m (got 0)"},
    {"zero porosity", [](json& m) { m["reservoir"]["porosity"] = 0; }, "reservoir.porosity: must be between 0.0001 and 0.8 (got 0)"},
    {"porosity above one", [](json& m) { m["reservoir"]["porosity"] = 15; },
     "reservoir.porosity: must be between 0.0001 and 0.8 (got 15)"},
    {"negative compressibility", [](json& m) { m["reservoir"]["totalCompressibility"] = -0.001; },
     "reservoir.totalCompressibility: must be between 1e-05 and 0.1 1/MPa (got -0.001)"},
    {"zero viscosity", [](json& m) { m["reservoir"]["viscosity"] = 0; }, "reservoir.viscosity: must be between 0.01 and 100000 mPa·s (got 0)"},
    {"no flow period", [](json& m) { m["wells"][0]["flowPeriods"] = json::array(); },
     "wells[0].flowPeriods: needs at least one flow period"},
    {"too many flow periods",
     [](json& m) {
         // One period more than the limit of 200. Rates alternate 10, 0, 10 and so on, and each
         // duration is 1 h, so the count is the only thing wrong.
         json periods = json::array();
         for (int i = 0; i < 201; ++i) periods.push_back({{"duration", 1}, {"rate", i % 2 ? 0 : 10}});
         m["wells"][0]["flowPeriods"] = periods;
     },
     "wells[0].flowPeriods: at most 200 flow periods are allowed (got 201)"},
    {"non-positive duration", [](json& m) { m["wells"][0]["flowPeriods"][0]["duration"] = 0; },
     "wells[0].flowPeriods[0].duration: must be between 0.001 and 100000 h (got 0)"},
    {"duplicate well name", [](json& m) { m["wells"].push_back(m["wells"][0]); m["wells"][1]["location"] = {300, 0}; },
     "wells[1].name: another well is already called \"W1\""},
    {"well outside the boundary", [](json& m) { m["wells"][0]["location"] = {1500, 0}; },
     "wells[0].location: lies outside the boundary"},
    {"well inside a barrier",
     [](json& m) { m["barriers"] = {{{"start", {-50, 0}}, {"end", {50, 0}}, {"width", 2}, {"form", "strip"}}}; },
     "wells[0].location: lies inside barriers[0]"},
    {"well on a fault line",
     [](json& m) { m["barriers"] = {{{"start", {-50, 0}}, {"end", {50, 0}}}}; },
     "wells[0]: barriers[0] passes within 0.2 m of the well; keep features at least two wellbore radii away"},
    {"feature through the wellbore",
     [](json& m) { m["conductiveSegments"] = {{{"start", {-50, 0.1}}, {"end", {50, 0.1}}, {"conductivity", 100}}}; },
     "wells[0]: conductiveSegments[0] passes within 0.2 m of the well; keep features at least two wellbore radii away"},
    {"segment through a barrier",
     [](json& m) {
         // The strip at x = 100 and the segment along y = 0 cross at (100, 0). The strip form
         // matters: without it the same geometry gets the fault line message of the next case.
         m["barriers"] = {{{"start", {100, -50}}, {"end", {100, 50}}, {"form", "strip"}}};
         m["conductiveSegments"] = {{{"start", {50, 0}}, {"end", {150, 0}}, {"conductivity", 100}}};
     },
     "conductiveSegments[0]: crosses barriers[0]; a conductive feature through a barrier would carry flow across it"},
    {"segment across a fault line",
     [](json& m) {
         // The same crossing with no form given, which is treated as a fault line. The message
         // then names the barrier first, not the segment.
         m["barriers"] = {{{"start", {100, -50}}, {"end", {100, 50}}}};
         m["conductiveSegments"] = {{{"start", {50, 0}}, {"end", {150, 0}}, {"conductivity", 100}}};
     },
     "barriers[0]: meets conductiveSegments[0]; a conductive feature cannot reach a fault line: end it short of the "
     "fault, or give the fault the strip form"},
    {"fault form unknown",
     [](json& m) { m["barriers"] = {{{"start", {100, -50}}, {"end", {100, 50}}, {"form", "plane"}}}; },
     "barriers[0].form: must be \"line\" (an internal line of zero width) or \"strip\" (a band of the barrier's "
     "width) (got \"plane\")"},
    {"leaky strip",
     [](json& m) {
         m["barriers"] = {{{"start", {100, -50}}, {"end", {100, 50}}, {"form", "strip"}, {"permeabilityMultiplier", 0.1}}};
     },
     "barriers[0].permeabilityMultiplier: applies to a fault line only; a leaky strip is a zone (give its polygon and "
     "permeabilityMultiplier under zones)"},
    {"overlapping zones",
     [](json& m) {
         // Two 200 m squares sharing the area from (200, 200) to (300, 300). Neither contains the
         // other, so this is neither touching nor nesting, and the well at the origin lies outside
         // both.
         m["zones"] = {{{"polygon", {{100, 100}, {300, 100}, {300, 300}, {100, 300}}}, {"permeabilityMultiplier", 2}},
                       {{"polygon", {{200, 200}, {400, 200}, {400, 400}, {200, 400}}}, {"permeabilityMultiplier", 3}}};
     },
     "zones[0]: overlaps zones[1]; zones may touch or nest, not overlap"},
    {"segment leaving the reservoir",
     [](json& m) { m["conductiveSegments"] = {{{"start", {900, 0}}, {"end", {1100, 0}}, {"conductivity", 100}}}; },
     "conductiveSegments[0]: extends outside the boundary"},
    {"skin on a fractured well",
     [](json& m) {
         // The fracture is given in full so that the skin is the only fault left.
         m["wells"][0]["type"] = "fractured";
         m["wells"][0]["skin"] = 2;
         m["wells"][0]["fracture"] = {{"halfLength", 50}, {"conductivity", 500}};
     },
     "wells[0].skin: a fractured well takes no skin: set 0 (fracture face and choked-fracture skins are not modelled)"},
    {"fracture along the wellbore path",
     [](json& m) {
         // Replaces the whole well, so the base's location does not linger beside the path. The
         // path runs along x, which counts as azimuth 90; a fracture at 85 is 5 degrees off it,
         // inside the 10 degree limit.
         m["wells"][0] = {{"name", "H1"}, {"type", "multiFractured"}, {"path", {{-200, 0}, {200, 0}}},
                          {"fractures", {{{"at", 100}, {"halfLength", 40}, {"azimuth", 85}, {"conductivity", 500}}}},
                          {"flowPeriods", {{{"duration", 24}, {"rate", 50}}}}};
     },
     "wells[0].fractures[0].azimuth: runs within 10 degrees of the wellbore path; fractures must cross it"},
    {"composition not summing to 100",
     [](json& m) {
         // Without this erasure the liquid property message would come instead of the composition
         // one. Methane 90 and ethane 5 then give the reported 95.
         for (const char* k : {"viscosity", "volumeFactor", "totalCompressibility"}) m["reservoir"].erase(k);
         m["fluid"] = gasFluid();
         m["fluid"]["composition"]["ethane"] = 5;
     },
     "fluid.composition: mole percents must sum to 100 (got 95)"},
    {"unknown component",
     [](json& m) {
         // The unknown component is given 0 percent, so the sum stays at 100 and only its name can
         // be at fault.
         for (const char* k : {"viscosity", "volumeFactor", "totalCompressibility"}) m["reservoir"].erase(k);
         m["fluid"] = gasFluid();
         m["fluid"]["composition"]["unobtainium"] = 0;
     },
     "fluid.composition.unobtainium: unknown gas component (known: methane, ethane, …"},
    {"liquid property on a gas",
     [](json& m) { m["fluid"] = gasFluid(); },
     "reservoir.viscosity: not used for a gas: it is computed from the composition at the initial pressure"},
    {"schedule over the library's capacity",
     [](json& m) { m["schedule"] = {{"stepsPerDecade", 200}, {"firstTime", 0.0001}}; },
     "schedule: needs more than the library's 1000 time nodes; lower stepsPerDecade, raise firstTime or shorten the flow periods"},
    {"fractional steps per decade", [](json& m) { m["schedule"] = {{"stepsPerDecade", 2.5}}; },
     "schedule.stepsPerDecade: must be a whole number (got 2.5)"},
    {"unknown time steps", [](json& m) { m["schedule"] = {{"timeSteps", "auto"}}; },
     "schedule.timeSteps: must be \"adaptive\" or \"schedule\" (got \"auto\")"},
    {"adaptive steps on backward Euler",
     [](json& m) { m["schedule"] = {{"timeScheme", "backward-euler"}, {"timeSteps", "adaptive"}}; },
     "schedule.timeSteps: \"adaptive\" needs timeScheme \"bdf2\" (its estimate is of that scheme's error); give "
     "\"schedule\" with \"backward-euler\""},
    {"step tolerance out of range", [](json& m) { m["schedule"] = {{"stepTolerance", 0.5}}; },
     "schedule.stepTolerance: must be between 1e-06 and 0.05 (got 0.5)"},
};

// Carries no state of its own. The parameterised tests run under the suite name Models/BadInput,
// so the plain tests below can use BadInput without a clash.
class BadInput : public testing::TestWithParam<BadCase> {};

TEST_P(BadInput, GetsOneMessageNamingTheField) {
    json model = baseModel();
    GetParam().edit(model);
    expectMessage(firstProblem(model.dump()), GetParam().message);
}

// GoogleTest accepts only letters, digits and underscores here, and the names must be unique:
// "swapped letters, other case" becomes swapped_letters__other_case. The cast is needed because
// isalnum is undefined for negative char values.
std::string caseName(const testing::TestParamInfo<BadCase>& info) {
    std::string n;
    for (const char* c = info.param.name; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Models, BadInput, testing::ValuesIn(kBadCases), caseName);

// The control for the table: if it fails, look at the base model before the individual cases.
TEST(BadInput, TheBaseModelIsValid) { EXPECT_EQ(firstProblem(baseModel().dump()), ""); }

// The brace after the trailing comma is the 38th character, counting from 1. Parsing stops there,
// before the missing outer brace matters.
TEST(BadInput, FileThatIsNotJson) {
    expectMessage(firstProblem("{ \"reservoir\": { \"permeability\": 20, }"),
                  "the model file is not valid JSON: line 1, column 38: found '}' where a field name in double quotes was expected");
}

TEST(BadInput, MeshOverCapacityNamesTheLimit) {
    json model = baseModel();
    // The smaller circle keeps the node count just a few times over the limit; at the base radius
    // of 1000 m the area, and so the count, would be a hundred times larger.
    model["boundary"]["radius"] = 100;
    model["mesh"] = {{"farSize", 0.1}};  // about 3.4 million nodes
    const std::string message = firstProblem(model.dump());
    // Only the limit is looked for, so the test does not depend on the exact node count.
    EXPECT_NE(message.find("more than the library's 1000000"), std::string::npos) << message;
}

// The program itself: non-zero exit, the message on standard error, and no
// output folder.
TEST(BadInput, ProgramExitsNonZeroAndWritesNothing) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time apart, and the removal below
    // clears what an earlier process with the same id may have left.
    const fs::path dir = fs::temp_directory_path() / ("welltest-bad-input-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    json model = baseModel();
    model["reservoir"]["permeability"] = -5;
    std::ofstream(dir / "bad.json") << model.dump();
    // The output folder is placed inside the test's own directory, so the checks for it and for
    // leftovers look in one place.
    const std::string command = std::string(WELLTEST_PROGRAM) + " run " + (dir / "bad.json").string() + " -o " +
                                (dir / "out").string() + " 2> " + (dir / "stderr.txt").string();
    const int status = std::system(command.c_str());
    EXPECT_NE(status, 0);
    std::ifstream err(dir / "stderr.txt");
    const std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    // A non-zero status alone could also mean that the shell failed to start the program. The
    // exact text, with its prefix and single line end, shows that the program itself refused the
    // model.
    EXPECT_EQ(text, "welltest: error: reservoir.permeability: must be between 1e-06 and 100000 mD (got -5)\n");
    EXPECT_FALSE(fs::exists(dir / "out"));
    int leftovers = 0;
    // Counts entries whose name starts with a dot; directory_iterator skips "." and "..", and
    // bad.json and stderr.txt do not count.
    for (const auto& entry : fs::directory_iterator(dir)) leftovers += entry.path().filename().string()[0] == '.';
    EXPECT_EQ(leftovers, 0) << "a temporary output folder was left behind";
    fs::remove_all(dir);
}

TEST(ModelFiles, EveryExampleIsValidAndMeshesForTheLibrary) {
    for (const auto& entry : std::filesystem::directory_iterator(WELLTEST_EXAMPLES_DIR)) {
        if (entry.path().extension() != ".json") continue;
        // Adds the file name to each failure in this pass of the loop, which would otherwise not
        // tell which example broke.
        SCOPED_TRACE(entry.path().filename().string());
        const Model model = readModelFile(entry.path().string());
        const MeshedModel meshed = meshModel(model);
        EXPECT_NO_THROW(checkMeshForLibrary(meshed.statistics));
        // The size predicted before meshing, within its stated uncertainty.
        const double ratio = meshed.statistics.nodes / meshed.estimatedNodes;
        // The two bounds allow the same factor either way: with an uncertainty of 1.25, say, the
        // ratio would have to lie between 0.8 and 1.25.
        EXPECT_GT(ratio, 1.0 / kMeshEstimateUncertainty);
        EXPECT_LT(ratio, kMeshEstimateUncertainty);
    }
}

}  // namespace
