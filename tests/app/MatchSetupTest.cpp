// What a match checks before its first run, and the pieces it computes
// without one: the settings of a match block, a barrier's distance, the
// misfit's interpolation of a model's pressures, and the statistics of a fit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "match/BarrierDistance.h"
#include "match/HistoryMatch.h"
#include "match/MatchInFileUnits.h"
#include "match/ParameterStatistics.h"
#include "model/ModelFile.h"
#include "support/AnalyticalSolutions.h"

using namespace welltest::app;
using nlohmann::json;

namespace {

// The tests below lean on these numbers: a permeability of 20 as the start value, 48 h of flow
// periods in all, and a barrier along y = 60, hence 60 m from the well at the origin.
json model() {
    return json::parse(R"({
      "reservoir": { "initialPressure": 30, "permeability": 20, "thickness": 10, "viscosity": 1,
                     "volumeFactor": 1.2, "porosity": 0.15, "totalCompressibility": 0.001 },
      "schedule": { "stepsPerDecade": 10, "firstTime": 0.01 },
      "wells": [ { "name": "W1", "location": [0, 0], "skin": 4, "storage": 0.05,
                   "flowPeriods": [ { "duration": 24, "rate": 50 }, { "duration": 24, "rate": 0 } ] } ],
      "boundary": { "shape": "circle", "radius": 1000 },
      "barriers": [ { "name": "F1", "start": [-300, 60], "end": [300, 60], "width": 10 } ]
    })");
}

// Makes gauge data on a straight pressure decline, with a step of a fiftieth of the span: data(0,
// 48) has a point every 0.96 h. The first time must be below the last, because equal times give a
// step of 0 and a loop that never ends.
MeasuredData data(double first, double last) {
    MeasuredData d;
    d.source = "gauge.csv";
    for (double t = first; t <= last; t += (last - first) / 50.0) {
        d.time.push_back(t);
        d.pressure.push_back(30.0 - 0.01 * t);
    }
    return d;
}

// The second argument is the name that the paths of errors start with, as in match.maxRuns. Text
// that is not JSON at all throws the JSON library's own exception, not a ModelError.
MatchSettings settingsFrom(const std::string& block) {
    return readMatchSettings(json::parse(block), "match");
}

}  // namespace

TEST(MatchSetup, BadSettingsAreRefusedWithTheFieldAndTheProblem) {
    // The data times are in hours. The path has to match exactly, while the last field need only
    // occur somewhere in the message.
    struct Bad {
        const char* block;
        double dataFrom, dataTo;
        const char* path;
        const char* says;
    };
    // The expected path takes three forms: a JSON pointer for a free parameter, a dotted name for
    // a setting of the block, and the source's name for the data. The data end at 48 h with the
    // schedule except in the row from 60 to 90 h, which lies wholly after it; the history window
    // from 50 to 60 h is the reverse, a good data set with no point inside the window.
    const Bad cases[] = {
        {R"({ "parameters": [ { "path": "/wells/0/name" } ] })", 0, 48, "/wells/0/name", "not a number"},
        {R"({ "parameters": [ { "path": "/reservoir/compressibility" } ] })", 0, 48, "/reservoir/compressibility",
         "no such field"},
        {R"({ "parameters": [ { "path": "/reservoir/permeability", "min": 30, "max": 300 } ] })", 0, 48,
         "/reservoir/permeability", "exclude the start 20"},
        {R"({ "parameters": [ { "path": "/wells/0/storage", "min": 0.001, "max": 1, "start": 2 } ] })", 0, 48,
         "/wells/0/storage", "exclude the start 2"},
        {R"({ "parameters": [ { "path": "/reservoir/permeability", "min": 1, "max": 1e6 } ] })", 0, 48,
         "/reservoir/permeability", "max 1e+06 gives a model the model file refuses"},
        {R"({ "parameters": [ { "path": "/reservoir/permeability" } ] })", 60, 90, "gauge.csv",
         "outside the flow periods"},
        {R"({ "parameters": [ { "path": "/wells/0/skin" } ] })", 0, 48, "/wells/0/skin", "needs both bounds"},
        {R"({ "parameters": [ { "path": "/wells/0/storage", "min": -1, "max": 1, "scale": "log" } ] })", 0, 48,
         "/wells/0/storage", "positive lower bound"},
        {R"({ "parameters": [ { "path": "/reservoir/permeability" }, { "path": "/reservoir/permeability" } ] })", 0,
         48, "/reservoir/permeability", "twice"},
        {R"({ "parameters": [ { "path": "/barriers/3/distance" } ] })", 0, 48, "/barriers/3/distance",
         "no barrier 3"},
        {R"({ "parameters": [ { "path": "/wells/0/flowPeriods/0/duration" } ] })", 0, 48,
         "/wells/0/flowPeriods/0/duration", "time schedule"},
        {R"({ "well": "W2", "parameters": [ { "path": "/reservoir/permeability" } ] })", 0, 48, "match.well",
         "no well is called \"W2\""},
        {R"({ "parameters": [ { "path": "/reservoir/permeability" } ], "logLog": { "periods": [3] } })", 0, 48,
         "match.logLog.periods", "2 flow periods"},
        {R"({ "parameters": [ { "path": "/reservoir/permeability" } ], "history": { "from": 50, "to": 60 } })", 0, 48,
         "match.history", "no data point"},
        {R"({ "parameters": [ { "path": "/barriers/0/distance" } ], "maxRuns": 3,
            "freeInitialPressure": false })", 0, 48, "match.maxRuns",
         "at least 4"},
        {R"({ "parameters": [] })", 0, 48, "match.parameters", "no free parameters"},
    };
    for (const Bad& b : cases) {
        try {
            // The settings are read inside the try as well, so a row may be refused while its
            // block is read or later by prepareMatch.
            MatchProblem problem{model(), settingsFrom(b.block), data(b.dataFrom, b.dataTo)};
            prepareMatch(problem);
            // Records the failure and goes on, so that one accepted block does not hide the rows
            // after it.
            ADD_FAILURE() << b.block << " was accepted";
        } catch (const ModelError& e) {
            EXPECT_EQ(e.path(), b.path) << e.what();
            EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
        }
    }
}

// A model file in field units is fitted in metric units: the document, the
// bounds of a storage (bbl/psi) and of a barrier's distance (ft) converted
// before the fit, and shown back in the file's units.
TEST(MatchSetup, FieldUnitsAreFittedInMetricUnitsAndShownInTheirOwn) {
    // One foot in metres, one psi in MPa and one barrel in cubic metres.
    constexpr double kFt = 0.3048, kPsi = 6.894757293168e-3, kBbl = 0.158987294928;
    // Starts from the metric model and divides by the units, so that the conversion has to bring
    // back its round numbers, such as a thickness of 10 m. The barrier's coordinates are left
    // alone: its 60 now means 60 ft.
    json field = model();
    field["units"] = "field";
    field["reservoir"]["initialPressure"] = 30.0 / kPsi;
    field["reservoir"]["thickness"] = 10.0 / kFt;
    // A compressibility is per unit of pressure, so it is multiplied by the factor that the
    // pressure above was divided by.
    field["reservoir"]["totalCompressibility"] = 1e-3 * kPsi;
    // Storage is a volume per pressure: 0.05 m³/MPa comes to about 0.00217 bbl/psi, which lies
    // inside the bounds of 0.0001 and 0.01 given below.
    field["wells"][0]["storage"] = 0.05 * kPsi / kBbl;
    const MatchProblem problem{field, settingsFrom(R"({ "parameters": [
        { "path": "/wells/0/storage", "min": 0.0001, "max": 0.01, "start": "model" }, { "path": "/barriers/0/distance", "min": 50, "max": 2000 } ] })"),
                               data(0, 48)};
    const MatchSetup setup = prepareMatch(problem);
    // Both lists run in the same order, the shown values in the file's units and the resolved ones
    // in metric units, so one index serves for both.
    ASSERT_EQ(setup.shown.size(), setup.parameters.size());
    const ResolvedParameter &c = setup.parameters.parameters()[0], &l = setup.parameters.parameters()[1];
    // The bound is about 0.0023 m³/MPa, so the tolerance is 1e-13 of the value itself; an absolute
    // 1e-13 would be a looser test.
    EXPECT_NEAR(c.lower, 0.0001 * kBbl / kPsi, 1e-13 * 0.0023);
    EXPECT_NEAR(c.start, 0.05, 1e-13);
    // 2000 ft is 609.6 m.
    EXPECT_NEAR(l.upper, 2000 * kFt, 1e-12);
    EXPECT_NEAR(setup.start.reservoir.thickness, 10.0, 1e-12);
    EXPECT_EQ(setup.shown[0].unit, "bbl/psi");
    EXPECT_NEAR(setup.shown[0].lower, 0.0001, 1e-18);
    EXPECT_NEAR(setup.shown[0].start, 0.05 * kPsi / kBbl, 1e-15);
    EXPECT_EQ(setup.shown[1].unit, "ft");
    EXPECT_NEAR(setup.shown[1].start, 60.0, 1e-12);  // the model's barrier, 60 ft off the well
}

// The metric fit's result back in a field file's units: a barrier moved to
// 30 m is written into the file as the field points of the metric fit's,
// a rate-dependent skin D per (m³/d) as D per (bbl/d), the values and
// intervals converted, the other numbers of the file as written.
TEST(MatchSetup, FieldUnitsResultsGoBackIntoTheFileAsWritten) {
    constexpr double kFt = 0.3048, kBbl = 0.158987294928;
    json field = model();
    field["units"] = "field";
    field["reservoir"]["initialPressure"] = 4351;
    // A whole number on purpose: it is not a fitted value, so it has to come back as 33 and not as
    // the result of a conversion to metres and back.
    field["reservoir"]["thickness"] = 33;
    field["reservoir"]["totalCompressibility"] = 7e-6;
    field["wells"][0]["nonDarcySkin"] = 1e-3;
    const MatchProblem problem{field, settingsFrom(R"({ "parameters": [ { "path": "/barriers/0/distance" },
        { "path": "/wells/0/nonDarcySkin" } ] })"), data(0, 48)};
    const FileUnits units = fileUnitsOf(problem.model);
    ASSERT_EQ(units.system, UnitSystem::field);
    // The metric problem is a second object. The original is kept, because resultInFileUnits needs
    // it at the end to return the unfitted numbers as they were written.
    const MatchProblem metric = metricProblem(problem, units);
    // The coefficient is per rate, so it is divided by the size of the barrel: 1e-3 per bbl/d is
    // about 6.29e-3 per m³/d.
    EXPECT_NEAR(metric.model["wells"][0]["nonDarcySkin"].get<double>(), 1e-3 / kBbl, 1e-12);
    EXPECT_NEAR(metric.model["barriers"][0]["end"][1].get<double>(), 60 * kFt, 1e-12);

    // The result is put together by hand as a metric fit would leave it, so the way back is tested
    // without any simulation.
    MatchResult result;
    result.fittedModel = metric.model;
    // Moves the barrier from 18.288 m (60 ft) to 30 m from the well at the origin, in the metric
    // document.
    setBarrierDistance(result.fittedModel, 0, {0, 0}, 30.0);
    result.fittedModel["wells"][0]["nonDarcySkin"] = 2e-3 / kBbl;
    FittedParameter l, d;
    l.parameter.path = "/barriers/0/distance", l.parameter.unit = "m";
    // An interval may be open on one side; the infinite limit must come through the conversion
    // still infinite.
    l.value = 30.0, l.lower95 = 25.0, l.upper95 = std::numeric_limits<double>::infinity();
    d.parameter.path = "/wells/0/nonDarcySkin", d.parameter.unit = "d/m³", d.parameter.scale = ParameterScale::linear;
    d.value = 2e-3 / kBbl, d.standardError = 1e-4 / kBbl;
    result.parameters = {l, d};
    resultInFileUnits(result, problem, units);

    const json& fitted = result.fittedModel;
    EXPECT_EQ(fitted["units"], "field");
    // Compared exactly, unlike the fitted values, since this field must not have been converted at
    // all.
    EXPECT_EQ(fitted["reservoir"]["thickness"], 33);
    EXPECT_NEAR(fitted["barriers"][0]["start"][1].get<double>(), 30.0 / kFt, 1e-9);
    // The barrier runs along x and moves along y, so the x of its ends does not change and must
    // equal the number in the file exactly.
    EXPECT_EQ(fitted["barriers"][0]["start"][0], field["barriers"][0]["start"][0]);
    EXPECT_NEAR(fitted["wells"][0]["nonDarcySkin"].get<double>(), 2e-3, 1e-12);
    const FittedParameter &fl = result.parameters[0], &fd = result.parameters[1];
    // Unit and value have to change together: 30 m is shown as about 98.4 ft, and the lower limit
    // of 25 m as about 82 ft.
    EXPECT_EQ(fl.parameter.unit, "ft");
    EXPECT_NEAR(fl.value, 30.0 / kFt, 1e-9);
    EXPECT_NEAR(fl.lower95, 25.0 / kFt, 1e-9);
    EXPECT_TRUE(std::isinf(fl.upper95));
    EXPECT_EQ(fd.parameter.unit, "d/bbl");
    EXPECT_NEAR(fd.value, 2e-3, 1e-12);
    EXPECT_NEAR(fd.standardError, 1e-4, 1e-12);
}

TEST(MatchSetup, ReadsTheBlockAndTheCommandLineForm) {
    const MatchSettings s = settingsFrom(R"({ "well": "W1", "maxRuns": 80, "parallelRuns": 2,
        "parameters": [ { "path": "/wells/0/skin", "min": -2, "max": 20, "label": "skin" } ],
        "logLog": { "periods": [2], "from": 0.1, "derivativeWeight": 0.5 } })");
    EXPECT_EQ(s.maxRuns, 80);
    EXPECT_FALSE(s.history.use) << "a log-log block alone matches the log-log only";
    EXPECT_EQ(s.logLog.derivativeWeight, 0.5);
    EXPECT_EQ(s.parameters[0].label, "skin");
    // Semilog ranges as data takes them again: k and S start from the first.
    const MatchSettings lines = settingsFrom(R"({ "semilogRange": [[0.05, 0.3], [40, 100]] })");
    EXPECT_EQ(lines.semilogRange, std::make_pair(0.05, 0.3));
    // The first range is kept apart from the rest, so two ranges in the block leave exactly one in
    // the later list.
    ASSERT_EQ(lines.laterSemilogRanges.size(), 1u);
    EXPECT_EQ(lines.laterSemilogRanges[0], std::make_pair(40.0, 100.0));
    EXPECT_EQ(settingsFrom(R"({ "semilogRange": [3, 30] })").semilogRange, std::make_pair(3.0, 30.0));

    // The command line writes a parameter as path:min:max:scale. The path alone is enough, as the
    // storage option below shows, and its bounds then stay unset.
    const FreeParameter p = parseParameterOption("/reservoir/permeability:1:1000:linear");
    EXPECT_EQ(p.path, "/reservoir/permeability");
    EXPECT_EQ(*p.lower, 1.0);
    EXPECT_EQ(*p.upper, 1000.0);
    EXPECT_EQ(*p.scale, ParameterScale::linear);
    EXPECT_FALSE(parseParameterOption("/wells/0/storage").lower);

    // One fault in each block: a misspelt key, a negative weight, an empty list of periods, an
    // unknown scale, and a second range that runs backwards.
    for (const char* bad : {R"({ "maxRun": 10 })", R"({ "history": { "weight": -1 } })",
                            R"({ "logLog": { "periods": [] } })", R"({ "parameters": [ { "path": "/a", "scale": "ln" } ] })",
                            R"({ "semilogRange": [[1, 3], [40, 10]] })"})
        EXPECT_THROW(settingsFrom(bad), ModelError) << bad;
    // Bounds come in pairs, so a minimum without a maximum is refused; the next line has bounds
    // that are not numbers.
    EXPECT_THROW(parseParameterOption("/reservoir/permeability:1"), ModelError);
    EXPECT_THROW(parseParameterOption("/reservoir/permeability:a:b"), ModelError);
}

TEST(MatchSetup, ScalesAndFindsTheParametersThatMoveTheGeometry) {
    MatchProblem problem{model(), settingsFrom(R"({ "parameters": [
        { "path": "/reservoir/permeability" }, { "path": "/wells/0/skin", "min": -3, "max": 30 },
        { "path": "/barriers/0/distance", "min": 20, "max": 500 } ] })"),
                         data(0, 48)};
    const MatchSetup setup = prepareMatch(problem);
    const auto& p = setup.parameters.parameters();
    EXPECT_EQ(p[0].label, "k");
    EXPECT_EQ(p[0].scale, ParameterScale::log);
    // No bounds are given for the permeability, so its start of 20 is divided by 100.
    EXPECT_EQ(p[0].lower, 0.2) << "a factor 100 around the start";
    EXPECT_EQ(p[1].scale, ParameterScale::linear) << "a skin may take either sign";
    EXPECT_FALSE(p[0].remeshes);
    // The range reaches down to -3, but the skin starts at 4 and is not counted as changing the
    // mesh.
    EXPECT_FALSE(p[1].remeshes) << "a positive skin is a ring's permeability";
    EXPECT_TRUE(p[2].remeshes);
    // The distance, which needs a new mesh, gets a larger step than the permeability, which does
    // not.
    EXPECT_GT(p[2].step, p[0].step);
    EXPECT_NEAR(p[2].start, 60.0, 1e-12);
    // A fault moved to 90 m keeps its strike and length.
    std::vector<double> at = setup.parameters.startValues();  // the initial pressure is free too
    // The vector must have a slot for every free parameter, so it is taken whole from the start
    // values and only the distance, third in the settings, is changed.
    at[2] = 90.0;
    const json moved = setup.parameters.modelAt(at);
    // The barrier lies along x, so the move from 60 to 90 m shows in y, while the end's x stays at
    // 300. Reading the distance back from the moved model must give the 90 that was put in.
    EXPECT_NEAR(moved["barriers"][0]["start"][1].get<double>(), 90.0, 1e-9);
    EXPECT_NEAR(moved["barriers"][0]["end"][0].get<double>(), 300.0, 1e-9);
    EXPECT_NEAR(setup.parameters.valueIn(moved, 2), 90.0, 1e-9);
}

// ω and λ of fissures: log scales, λ over three decades either side and ω
// at most 1, so that no default bound leaves the model file's range.
TEST(MatchSetup, DoublePorosityParametersKeepInsideTheirRanges) {
    json m = model();
    // The defaults follow from these starts. For ω, 0.05 / 100 is 0.0005, and 0.05 · 100 = 5 is
    // cut to 1. For λ, 1e-4 / 1000 is 1e-7 and 1e-4 · 1000 is 0.1, which needs no cut.
    m["reservoir"]["doublePorosity"] = {{"omega", 0.05}, {"lambda", 1e-4}};
    MatchProblem problem{m, settingsFrom(R"({ "parameters": [
        { "path": "/reservoir/doublePorosity/omega" }, { "path": "/reservoir/doublePorosity/lambda" } ] })"),
                         data(0, 48)};
    const MatchSetup setup = prepareMatch(problem);
    const auto& p = setup.parameters.parameters();
    EXPECT_EQ(p[0].label, "ω");
    EXPECT_EQ(p[1].label, "λ");
    EXPECT_EQ(p[0].scale, ParameterScale::log);
    EXPECT_EQ(p[1].scale, ParameterScale::log);
    EXPECT_DOUBLE_EQ(p[0].lower, 0.0005);
    EXPECT_EQ(p[0].upper, 1.0);
    EXPECT_DOUBLE_EQ(p[1].lower, 1e-7);
    EXPECT_DOUBLE_EQ(p[1].upper, 0.1);
    EXPECT_FALSE(p[0].remeshes);
    EXPECT_FALSE(p[1].remeshes);
}

TEST(MatchSetup, ChangingStorageParametersKeepInsideTheirRanges) {
    json m = model();
    // The defaults are a factor 100 either side of these starts: the pressure gets 2 / 100 = 0.02
    // as its lower bound, and its upper one is cut from 200 to the 40 MPa that the model file
    // allows. The time gets 0.5 · 100 = 50, with no cut.
    m["wells"][0]["changingStorage"] = {{"form", "exponential"}, {"pressure", 2}, {"time", 0.5}};
    MatchProblem problem{m, settingsFrom(R"({ "parameters": [
        { "path": "/wells/0/changingStorage/pressure" }, { "path": "/wells/0/changingStorage/time" } ] })"),
                         data(0, 48)};
    const MatchSetup setup = prepareMatch(problem);
    const auto& p = setup.parameters.parameters();
    EXPECT_EQ(p[0].label, "Cφ");
    EXPECT_EQ(p[0].unit, "MPa");
    EXPECT_EQ(p[1].label, "α");
    EXPECT_DOUBLE_EQ(p[0].lower, 0.02);
    EXPECT_EQ(p[0].upper, 40.0);
    EXPECT_DOUBLE_EQ(p[1].upper, 50.0);
}

// A leaky fault line's k_f / k: three decades either side, at most 1, and
// no new mesh (the split nodes and their lengths stay; only the couplings'
// conductances change).
TEST(MatchSetup, LeakyFaultPermeabilityKeepsInsideItsRangeOnTheSameMesh) {
    json m = model();
    // Replaces F1 with a barrier that has no name, which is why the label below falls back on
    // barriers[0]. From 0.01, three decades down give 1e-5, and three decades up would give 10, so
    // the upper bound is held at 1.
    m["barriers"] = {{{"start", {100, -500}}, {"end", {100, 500}}, {"permeabilityMultiplier", 0.01}}};
    MatchProblem problem{m, settingsFrom(R"({ "parameters": [ { "path": "/barriers/0/permeabilityMultiplier" } ] })"),
                         data(0, 48)};
    const MatchSetup setup = prepareMatch(problem);
    const auto& p = setup.parameters.parameters();
    EXPECT_EQ(p[0].label, "k× (barriers[0])");
    EXPECT_EQ(p[0].scale, ParameterScale::log);
    EXPECT_DOUBLE_EQ(p[0].lower, 1e-5);
    EXPECT_EQ(p[0].upper, 1.0);
    EXPECT_FALSE(p[0].remeshes);
}

TEST(MatchSetup, BarrierDistanceFromAWellOnEitherSide) {
    json m = model();
    // The barrier now stands on the line x = 100, with one well to its left at the origin and one
    // to its right at x = 160. The distance is measured at right angles and is positive from both
    // sides.
    m["barriers"][0]["start"] = {100, -50};
    m["barriers"][0]["end"] = {100, 50};
    EXPECT_NEAR(barrierDistance(m, 0, {0, 0}), 100.0, 1e-12);
    EXPECT_NEAR(barrierDistance(m, 0, {160, 10}), 60.0, 1e-12);
    // The barrier stays on the side of the well where it was: 30 m from x = 160 is x = 130, not
    // 190. It moves only across its own line, so the ends keep their y.
    setBarrierDistance(m, 0, {160, 10}, 30.0);  // towards the well at x = 160
    EXPECT_NEAR(m["barriers"][0]["start"][0].get<double>(), 130.0, 1e-12);
    EXPECT_NEAR(m["barriers"][0]["end"][1].get<double>(), 50.0, 1e-12);
    // The well at (130, 7) lies on the moved barrier, so the distance is 0 and there is no side to
    // measure from.
    EXPECT_THROW(barrierDistance(m, 0, {130, 7}), ModelError) << "a well on the fault's line";
    // The result is empty for a path that does not hold a number in the barrier's place, so a
    // caller has to test it before using it.
    EXPECT_EQ(barrierDistanceIndex("/barriers/12/distance"), 12);
    EXPECT_FALSE(barrierDistanceIndex("/barriers/x/distance"));
}

TEST(MatchSetup, ModelPressuresBetweenSparseTimeNodesMatchTheAnalyticalWell) {
    // A drawdown and build-up of a well with storage and skin (the
    // cylindrical-source solution, superposed), known at 10 nodes per
    // decade after each rate change as a run would give it, read between
    // the nodes at gauge times: within under half the gauge noise.
    welltest::ReservoirParams res;
    res.permeability = 20.0;
    res.thickness = 10.0;
    res.viscosity = 1.0;
    res.volumeFactor = 1.2;
    res.porosity = 0.15;
    res.totalCompressibility = 0.001;
    welltest::analytic::VerticalWell well;
    well.storage = 0.05;
    well.skin = 4.0;
    // The same schedule in the two forms needed: separate lists for the analytical superposition,
    // and flow periods for the interpolation under test.
    const std::vector<double> durations = {24.0, 24.0}, rates = {50.0, 0.0};
    const std::vector<FlowPeriod> periods = {{24.0, 50.0}, {24.0, 0.0}};
    // The reference solution: the drawdown for a unit rate, superposed over the rate changes and
    // taken from the initial pressure of 30 MPa.
    const auto pressure = [&](double t) {
        return 30.0 - welltest::analytic::superpose(durations, rates, t, [&](double dt) {
                   return welltest::analytic::verticalWellDrawdown(res, well, 1.0, dt);
               });
    };
    std::vector<welltest::DataPoint> history;
    const auto node = [&](double t) {
        welltest::DataPoint d;
        d.x = t;
        // Time zero is set directly to the initial pressure, so the analytical solution is not
        // asked for it.
        d.y = t == 0.0 ? 30.0 : pressure(t);
        history.push_back(d);
    };
    node(0.0);
    for (double start : {0.0, 24.0}) {
        // Nodes stand at 1e-3 · 10^(k/10) h after the rate change, each about 1.26 times the one
        // before. The last below 24 h is k = 43, at about 19.95 h, so the gap to the end of the
        // period is closed by the node added after the loop.
        for (int k = 0; 1e-3 * std::pow(10.0, k / 10.0) < 24.0; ++k) node(start + 1e-3 * std::pow(10.0, k / 10.0));
        node(start + 24.0);  // every period ends on a node
    }
    double worst = 0.0, at = 0.0;
    for (double start : {0.0, 24.0})
        for (double dt = 2e-3; dt < 24.0; dt *= 1.0137) {
            // The sample times grow by a factor of 1.0137, against about 1.26 for the nodes, so
            // some 17 samples fall between two nodes and the worst error is not missed by sampling
            // at the nodes alone.
            const double e = std::fabs(modelPressureAt(history, periods, start + dt) - pressure(start + dt));
            if (e > worst) {
                worst = e;
                at = start + dt;
            }
        }
    // Linear in ln Δt is 60 times worse here (7e-3 MPa, at the end of storage).
    EXPECT_LT(worst, 2e-4) << "at " << at << " h";
    // A time past the last node, here 100 h against 48 h, gives the last pressure and is not
    // extrapolated.
    EXPECT_EQ(modelPressureAt(history, periods, 100.0), history.back().y);
}

// The 0.975 quantile is the factor of a two-sided 95% interval. It falls from 12.7 at one degree
// of freedom towards the 1.96 of the normal distribution, which the row with 100000 stands for.
TEST(MatchSetup, StudentQuantilesMatchTheTables) {
    struct Row {
        int dof;
        double t;
    };
    for (const Row& r : {Row{1, 12.7062}, Row{2, 4.3027}, Row{5, 2.5706}, Row{10, 2.2281}, Row{30, 2.0423},
                         Row{100, 1.9840}, Row{100000, 1.9600}})
        EXPECT_NEAR(studentQuantile(0.975, r.dof), r.t, 1e-4) << r.dof;
    // The distribution is symmetric, so the 0.025 quantile is the 0.975 one with its sign changed.
    EXPECT_NEAR(studentQuantile(0.025, 10), -2.2281, 1e-4);
}

TEST(MatchSetup, StatisticsOfAStraightLineFitAndOfAnUnseenParameter) {
    // y = a + b x at x = 0 … 9: Cov = s² (XᵀX)⁻¹ in closed form.
    std::vector<std::vector<double>> J;
    std::vector<double> r;
    const double residuals[] = {0.1, -0.2, 0.05, 0.3, -0.1, -0.15, 0.2, 0.0, -0.25, 0.05};
    double sxx = 0.0, sx = 0.0, ss = 0.0;
    for (int i = 0; i < 10; ++i) {
        // A row of the Jacobian holds the derivatives by a and by b, which are 1 and x.
        J.push_back({1.0, double(i)});
        r.push_back(residuals[i]);
        sx += i;
        sxx += double(i) * i;
        ss += residuals[i] * residuals[i];
    }
    const ParameterStatistics s = parameterStatistics(J, r);
    // Ten points less two parameters leave 8 degrees of freedom. With sums of 45 for x and 285 for
    // x², det is 10 · 285 - 45² = 825.
    const double s2 = ss / 8.0, det = 10.0 * sxx - sx * sx;
    EXPECT_EQ(s.degreesOfFreedom, 8);
    // The inverse of XᵀX is [[sxx, -sx], [-sx, 10]] / det, so the error of a takes sxx and that of
    // b takes the 10. The correlation is the off-diagonal term over the root of the diagonal
    // product, about -0.84, and det cancels out of it.
    EXPECT_NEAR(s.standardError[0], std::sqrt(s2 * sxx / det), 1e-12);
    EXPECT_NEAR(s.standardError[1], std::sqrt(s2 * 10.0 / det), 1e-12);
    EXPECT_NEAR(s.correlation[0][1], -sx / std::sqrt(10.0 * sxx), 1e-12);

    // A third column of zeros: that parameter is unbounded, the others keep
    // their errors.
    for (auto& row : J) row.push_back(0.0);
    const ParameterStatistics u = parameterStatistics(J, r);
    EXPECT_TRUE(std::isinf(u.standardError[2]));
    // The unseen parameter still counts as fitted, so 10 - 3 = 7 degrees of freedom remain and the
    // error of b grows by that alone.
    EXPECT_NEAR(u.standardError[1], std::sqrt(ss / 7.0 * 10.0 / det), 1e-12);
    // A parameter that the data do not see has no finite variance, so its correlation with another
    // is undefined and reported as NaN, not as 0.
    EXPECT_TRUE(std::isnan(u.correlation[0][2]));
}
