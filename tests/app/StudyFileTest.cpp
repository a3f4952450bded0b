// Study files: what a valid one becomes (parameters, cases, figure
// columns), one message naming the field for each invalid one, and the
// interpolation the collected figures are read with.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "model/ModelFile.h"
#include "study/CaseData.h"
#include "study/StudyFigures.h"
#include "study/StudyError.h"
#include "study/StudyFile.h"

using namespace welltest::app;
using nlohmann::json;

namespace {

// The tests below rely on these details: a permeability of 20, a first rate of 50, two flow
// periods, a single well called W, and no skin field on that well.
const char* kModel = R"({ "reservoir": { "initialPressure": 30, "permeability": 20, "thickness": 10, "viscosity": 1,
    "volumeFactor": 1, "porosity": 0.2, "totalCompressibility": 0.001 },
  "wells": [ { "name": "W", "location": [0, 0], "storage": 0.01,
               "flowPeriods": [ { "duration": 5, "rate": 50 }, { "duration": 5, "rate": 0 } ] } ],
  "boundary": { "shape": "circle", "radius": 300, "condition": "noFlow" } })";

// A study over the model above, with `fields` spliced in at the top.
std::string study(const std::string& fields) {
    // The fields are pasted in as raw text after a comma, so they must be one or more complete
    // JSON members with no comma at the end. The result is an object with "model" first and the
    // given members after it.
    return std::string(R"({ "model": )") + kModel + ", " + fields + " }";
}

}  // namespace

TEST(StudyFile, ValidStudyGivesItsCasesAndColumns) {
    const Study s = parseStudy(study(R"(
        "parameters": [ { "pointer": "/reservoir/permeability", "range": { "from": 10, "to": 1000, "count": 3, "scale": "log" } },
                        { "pointer": "/wells/0/flowPeriods/0/rate", "name": "q", "values": [25, 50] } ],
        "design": "grid",
        "collect": [ { "what": "pressure", "times": [1, 2.5] }, { "what": "logLog", "period": 2, "times": [0.1] },
                     { "what": "finalPressure", "well": "W" } ])"),
                               ".");
    ASSERT_EQ(s.parameters.size(), 2u);
    // Without a name of its own, a parameter is called after its pointer, with the leading slash
    // dropped and the others turned into dots. The second parameter gives the name q instead.
    EXPECT_EQ(s.parameters[0].name, "reservoir.permeability");
    // The base is the value in the model file, and it need not be one of the levels: 20 is not
    // among 10, 100 and 1000.
    EXPECT_EQ(s.parameters[0].base, 20.0);
    // Three values on a log scale are spaced by a constant factor: (1000 / 10) to the power 1/2 is
    // 10, which gives 10, 100, 1000. The comparison is exact, so rounding must not leave something
    // like 99.99999999999999.
    EXPECT_EQ(s.parameters[0].levels, (std::vector<double>{10, 100, 1000}));
    EXPECT_TRUE(s.parameters[0].logScale);
    // A grid combines every level of one parameter with every level of the other: 3 × 2 = 6.
    EXPECT_EQ(s.cases.size(), 6u);
    std::vector<std::string> names;
    for (const FigureColumn& f : s.figures) names.push_back(f.name);
    // Five columns come from three entries: pressure gives one for each of its two times, logLog
    // gives both Δp and derivative at its one time, and finalPressure gives one. The first two
    // entries name no well and get W.
    EXPECT_EQ(names, (std::vector<std::string>{"W:p@1h", "W:p@2.5h", "W:p2:dp@0.1h", "W:p2:derivative@0.1h", "W:pfinal"}));
    // Their labels, for plots, in words with the unit of the base model.
    std::vector<std::string> labels;
    for (const FigureColumn& f : s.figures) labels.push_back(f.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"W: p at 1 h (MPa)", "W: p at 2.5 h (MPa)", "W: Δp of period 2 at 0.1 h (MPa)",
                                                "W: derivative of period 2 at 0.1 h (MPa)", "W: final p (MPa)"}));
    // The same labels on a model in field units. No period is given for logLog, and it falls back
    // to period 1.
    const std::vector<FigureColumn> field = figureColumns(
        json::parse(R"([ { "what": "logLog", "times": [24] }, { "what": "finalPressure" } ])"),
        readModelFile(WELLTEST_EXAMPLES_DIR "/field-units.json"));
    ASSERT_EQ(field.size(), 3u);
    // The unit depends on the kind of figure: a pressure difference is in psi, the absolute final
    // pressure below in psia.
    EXPECT_EQ(field[0].label, "W1: Δp of period 1 at 24 h (psi)");
    EXPECT_EQ(field[2].label, "W1: final p (psia)");
    // The study has no plots entry, so these are the defaults: the model's well, and the first
    // parameter for the colour.
    EXPECT_EQ(s.plots.well, "W");
    EXPECT_EQ(s.plots.colourBy, "reservoir.permeability");

    // A case's model is the base with its values, and still a valid model.
    const json doc = caseDocument(s, s.cases[5]);
    EXPECT_EQ(doc["reservoir"]["permeability"], 1000);
    EXPECT_EQ(doc["wells"][0]["flowPeriods"][0]["rate"], 50);
    EXPECT_EQ(caseName(s, 6), "case-0006");
    // The definition a resumed folder is checked against does not change
    // with the figures collected.
    const Study other = parseStudy(study(R"(
        "parameters": [ { "pointer": "/reservoir/permeability", "range": { "from": 10, "to": 1000, "count": 3, "scale": "log" } },
                        { "pointer": "/wells/0/flowPeriods/0/rate", "name": "q", "values": [25, 50] } ],
        "design": "grid")"),
                                   ".");
    EXPECT_EQ(studyDefinition(s), studyDefinition(other));
}

TEST(StudyFile, EachInvalidStudyNamesItsField) {
    // A valid parameter for the rows whose mistake lies elsewhere. Used twice in one list, it also
    // makes the row where two parameters share a name.
    const std::string k = R"({ "pointer": "/reservoir/permeability", "values": [10, 20] })";
    // The message is the expected beginning of the error text, so it may stop before the end of a
    // long one.
    struct Bad {
        std::string fields;
        const char* message;
    };
    // List positions in the messages count from 0, so collect[1] is the second entry, while flow
    // periods count from 1. A parameter can vary just what the model file spells out, which is why
    // the missing skin is refused. A log range cannot start at 0, and a distribution has no fixed
    // levels for a grid to combine. The tornado row fails although W:p@1h is a well-formed column
    // name, because nothing is collected there.
    const Bad cases[] = {
        {R"("parameters": [)" + k + R"(], "design": "grid", "extra": 1)", "extra: unknown field"},
        {R"("parameters": [], "design": "grid")", "parameters: must be a non-empty list"},
        {R"("parameters": [ { "pointer": "/reservoir/permeabilty", "values": [1] } ], "design": "grid")",
         "parameters[0].pointer: /reservoir/permeabilty: the model file has no such field"},
        {R"("parameters": [ { "pointer": "/wells/0/name", "values": [1] } ], "design": "grid")",
         "parameters[0].pointer: /wells/0/name: is not a number in the model file"},
        {R"("parameters": [ { "pointer": "/wells/0/skin", "values": [1] } ], "design": "grid")",
         "parameters[0].pointer: /wells/0/skin: the model file has no such field"},
        {R"("parameters": [ { "pointer": "/reservoir/porosity" } ], "design": "grid")",
         "parameters[0]: give exactly one of values, range and distribution"},
        {R"("parameters": [ { "pointer": "/reservoir/porosity", "range": { "from": 0.1, "to": 0.3, "count": 1 } } ], "design": "grid")",
         "parameters[0].range.count: must be a whole number of values, 2 or more"},
        {R"("parameters": [ { "pointer": "/reservoir/porosity", "range": { "from": 0, "to": 0.3, "count": 3, "scale": "log" } } ], "design": "grid")",
         "parameters[0].range: a log range needs from and to above 0"},
        {R"("parameters": [ { "pointer": "/reservoir/porosity", "distribution": { "type": "uniform", "low": 0.3, "high": 0.1 } } ], "design": "oneAtATime")",
         "parameters[0].distribution.high: must be above low"},
        {R"("parameters": [ { "pointer": "/reservoir/porosity", "distribution": { "type": "beta" } } ], "design": "oneAtATime")",
         "parameters[0].distribution.type: unknown distribution \"beta\""},
        {R"("parameters": [ { "pointer": "/reservoir/porosity", "distribution": { "type": "logNormal", "median": 0.2, "sigma": 0.1, "mean": 0.2 } } ], "design": "oneAtATime")",
         "parameters[0].distribution: give either median and sigma"},
        {R"("parameters": [ { "pointer": "/reservoir/porosity", "distribution": { "type": "normal", "mean": 0.2, "sd": 0 } } ], "design": "oneAtATime")",
         "parameters[0].distribution.sd: must be above 0"},
        {R"("parameters": [ { "pointer": "/reservoir/porosity", "distribution": { "type": "normal", "mean": 0.2, "sd": 0.05 } } ], "design": "grid")",
         "parameters[0]: a grid needs values or a range"},
        {R"("parameters": [)" + k + "," + k + R"(], "design": "grid")", "parameters[1].name: another parameter is called"},
        {R"("parameters": [ { "pointer": "/reservoir/porosity", "name": "a,b", "values": [0.1] } ], "design": "grid")",
         "parameters[0].name: \"a,b\" must be 1 to 64 letters"},
        {R"("parameters": [)" + k + R"(], "design": { "type": "latinHypercube" })", "design.samples: must be a whole number"},
        {R"("parameters": [)" + k + R"(], "design": { "type": "latinHypercube", "samples": 10, "seed": -1 })",
         "design.seed: must be a whole number, 0 or more"},
        {R"("parameters": [)" + k + R"(], "design": "random")", "design.type: unknown design \"random\""},
        {R"("parameters": [)" + k + R"(])", "design: is required"},
        {R"("parameters": [)" + k + R"(], "design": "grid", "collect": [ { "what": "pressure", "well": "X", "times": [1] } ])",
         "collect[0].well: the model has no well \"X\""},
        {R"("parameters": [)" + k + R"(], "design": "grid", "collect": [ { "what": "pressure" } ])",
         "collect[0].times: is required"},
        {R"("parameters": [)" + k + R"(], "design": "grid", "collect": [ { "what": "logLog", "period": 3, "times": [1] } ])",
         "collect[0].period: must be a flow period of the model, 1 to 2"},
        {R"("parameters": [)" + k + R"(], "design": "grid", "collect": [ { "what": "skin" } ])",
         "collect[0].what: unknown kind of figure \"skin\" (known: finalPressure, logLog, pressure)"},
        {R"("parameters": [)" + k + R"(], "design": "grid", "collect": [ { "what": "finalPressure" }, { "what": "finalPressure" } ])",
         "collect[1]: collects W:pfinal a second time"},
        {R"("parameters": [)" + k + R"(], "design": "grid", "plots": { "colourBy": "k" })",
         "plots.colourBy: the study has no parameter \"k\""},
        {R"("parameters": [)" + k + R"(], "design": "grid", "plots": { "tornado": "W:p@1h" })",
         "plots.tornado: no collected figure is called \"W:p@1h\""},
    };
    for (const Bad& b : cases) {
        try {
            parseStudy(study(b.fields), ".");
            // Reached when parseStudy returns without throwing; without it, an accepted study
            // would pass unnoticed.
            ADD_FAILURE() << "accepted: " << b.fields;
        } catch (const StudyError& e) {
            // rfind with position 0 looks for the text at the very start, so a result of 0 means
            // that the message begins with it. The name of the field must therefore come first. An
            // exception of another type is not caught here and ends the test.
            EXPECT_EQ(std::string(e.what()).rfind(b.message, 0), 0u) << e.what() << "\n  expected: " << b.message;
        }
    }
    // The base model is checked as a model file is.
    try {
        // The empty parameter list would be refused as well, as the table shows, so this also
        // fixes the order: the base model is checked before the parameters.
        parseStudy(R"({ "model": { "reservoir": {} }, "parameters": [], "design": "grid" })", ".");
        ADD_FAILURE() << "an invalid base model was accepted";
    } catch (const StudyError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("model: the base model is not valid: reservoir", 0), 0u) << e.what();
    }
}

TEST(StudyFile, FiguresAreInterpolatedInLogTime) {
    // p = 30 - 0.5 ln t is linear in ln t, Δp = 2 t^0.5 a straight line
    // log-log: both are read exactly between nodes.
    std::vector<double> t, p, dp;
    // The times grow by a factor of 1.6 from 0.01 to about 193, so they are evenly spaced in ln t,
    // and the times read below lie between the first and the last.
    for (double x = 0.01; x < 200; x *= 1.6) {
        t.push_back(x);
        p.push_back(30 - 0.5 * std::log(x));
        dp.push_back(2 * std::sqrt(x));
    }
    for (double at : {0.0137, 0.5, 1.0, 7.77, 100.0}) {
        EXPECT_NEAR(interpolateInLogTime(t, p, at, false), 30 - 0.5 * std::log(at), 1e-12) << at;
        // The last argument chooses whether the value is interpolated in its logarithm too.
        // Between Δp = 2 at t = 1 and Δp = 4 at t = 4, reading at t = 2 gives 2.83 with it, which
        // is the true 2√2, but 3 without it. The tolerance grows with the value, which keeps it
        // relative.
        EXPECT_NEAR(interpolateInLogTime(t, dp, at, true), 2 * std::sqrt(at), 1e-12 * std::sqrt(at)) << at;
    }
    // Before the first positive time, linear in t (from the initial state
    // at t = 0); nothing outside the data.
    EXPECT_DOUBLE_EQ(interpolateInLogTime({0, 0.01, 0.1}, {30, 29, 28}, 0.005, false), 29.5);
    // These times have no entry at 0, so 0.001 lies before the first one and has nothing to be
    // interpolated from. The answer is NaN, not an extrapolated value, and the same holds after
    // the last time.
    EXPECT_TRUE(std::isnan(interpolateInLogTime(t, p, 1e-3, false)));
    EXPECT_TRUE(std::isnan(interpolateInLogTime(t, p, 1e3, false)));
}

TEST(StudyFile, EveryExampleStudyIsValid) {
    int studies = 0;
    // The iterator does not go into subfolders, so just the studies directly in this folder are
    // read.
    for (const auto& entry : std::filesystem::directory_iterator(WELLTEST_EXAMPLES_DIR "/studies")) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().filename().string());
        // An example that throws is recorded under its file name and the loop goes on, so one run
        // shows all the examples that are refused.
        EXPECT_NO_THROW(readStudyFile(entry.path().string()));
        ++studies;
    }
    // Keeps the test from passing on a folder without any studies, where the loop would have
    // checked nothing.
    EXPECT_GE(studies, 3);
}
