// The validation table of docs/validation.md: the program's standard cases
// run on its default settings and on backward Euler, each against the
// analytical solution written from the published formulas
// (support/AnalyticalSolutions), with the worst relative errors of the
// pressure change Δp and of its derivative dΔp/d ln t in each decade of
// time from 0.01 h, the node count and the run time.
//
// Run by scripts/validation.sh, which writes the page; prints Markdown.
#include <chrono>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"
#include "model/TimeNodes.h"
#include "output/LogLogData.h"
#include "output/LogLogDerivative.h"
#include "run/Simulation.h"
#include "support/AnalyticalSolutions.h"

using namespace welltest::app;
namespace analytic = welltest::analytic;
using nlohmann::json;

namespace {

json reservoir() {
    return {{"initialPressure", 30}, {"permeability", 20}, {"thickness", 10}, {"viscosity", 1},
            {"volumeFactor", 1.2},   {"porosity", 0.15},   {"totalCompressibility", 0.001}};
}

const double kRate = 50.0, kDuration = 100.0;

json well(const std::string& name, json location, double rate, double skin = 0.0, double storage = 0.0) {
    return {{"name", name}, {"location", location}, {"radius", 0.1}, {"skin", skin}, {"storage", storage},
            {"flowPeriods", {{{"duration", kDuration}, {"rate", rate}}}}};
}

// Remembers a reference's values by time (the solved fracture costs ~15 ms
// a value).
std::function<double(const welltest::ReservoirParams&, double)> remembered(
    std::function<double(const welltest::ReservoirParams&, double)> f) {
    auto values = std::make_shared<std::map<double, double>>();
    return [f, values](const welltest::ReservoirParams& r, double t) {
        const auto it = values->find(t);
        if (it != values->end()) return it->second;
        return (*values)[t] = f(r, t);
    };
}

struct Case {
    std::string name;
    json model;
    int observed = 0;  // the well whose response is compared
    // Δp and dΔp/d ln t of the reference at t (h), with the reservoir.
    std::function<double(const welltest::ReservoirParams&, double)> change, derivative;
    double minimumChange = 0.0;  // compare only where |Δp| exceeds this (MPa)
};

analytic::VerticalWell vertical(double skin, double storage, analytic::RadialBoundary b = analytic::RadialBoundary::Infinite,
                                double re = 0.0) {
    // A negative skin is the well of radius r_w e^(−S) without skin, as meshed.
    if (skin < 0.0) return {0.1 * std::exp(-skin), storage, 0.0, b, re};
    return {0.1, storage, skin, b, re};
}

Case radialCase(const std::string& name, double skin, double storage, json boundary, analytic::RadialBoundary b,
                double re) {
    Case c;
    c.name = name;
    c.model = {{"reservoir", reservoir()}, {"wells", {well("W", {0, 0}, kRate, skin, storage)}}, {"boundary", boundary}};
    const analytic::VerticalWell w = vertical(skin, storage, b, re);
    c.change = [w](const welltest::ReservoirParams& r, double t) { return analytic::verticalWellDrawdown(r, w, kRate, t); };
    c.derivative = [w](const welltest::ReservoirParams& r, double t) {
        return analytic::verticalWellDrawdownDerivative(r, w, kRate, t);
    };
    return c;
}

// A sealing fault at distance d: the well and its image at 2d.
Case faultCase(const std::string& name, json boundary, json barriers) {
    Case c;
    c.name = name;
    c.model = {{"reservoir", reservoir()}, {"wells", {well("W", {0, 0}, kRate)}}, {"boundary", boundary}};
    if (!barriers.is_null()) c.model["barriers"] = barriers;
    const analytic::VerticalWell w = vertical(0, 0);
    c.change = [w](const welltest::ReservoirParams& r, double t) {
        return analytic::verticalWellDrawdown(r, w, kRate, t) +
               analytic::pressureScale(r, kRate) * analytic::lineSourcePressure(analytic::dimensionlessTime(r, t, 200.0));
    };
    c.derivative = [w](const welltest::ReservoirParams& r, double t) {
        return analytic::verticalWellDrawdownDerivative(r, w, kRate, t) +
               analytic::pressureScale(r, kRate) * analytic::lineSourceDerivative(analytic::dimensionlessTime(r, t, 200.0));
    };
    return c;
}

std::vector<Case> cases() {
    std::vector<Case> out;
    const json big = {{"shape", "circle"}, {"radius", 3000}};
    out.push_back(radialCase("cylindrical source", 0, 0, big, analytic::RadialBoundary::Infinite, 0));
    for (double s : {-2.0, 0.0, 3.0, 10.0})
        out.push_back(radialCase("storage and skin, S = " + std::to_string(static_cast<int>(s)), s, 0.2, big,
                                 analytic::RadialBoundary::Infinite, 0));
    out.push_back(radialCase("closed circle, r_e = 300 m", 0, 0, {{"shape", "circle"}, {"radius", 300}},
                             analytic::RadialBoundary::NoFlowCircle, 300.0));
    out.push_back(radialCase("constant-pressure circle, r_e = 300 m", 0, 0,
                             {{"shape", "circle"}, {"radius", 300}, {"condition", "constantPressure"}},
                             analytic::RadialBoundary::ConstantPressureCircle, 300.0));
    out.push_back(faultCase("sealing fault at 100 m (barrier)", big,
                            {{{"start", {100, -2900}}, {"end", {100, 2900}}, {"width", 2}}}));
    out.push_back(faultCase("sealing fault at 100 m (boundary edge)",
                            {{"shape", "polygon"}, {"points", {{-3000, -3000}, {100, -3000}, {100, 3000}, {-3000, 3000}}}},
                            json()));
    {
        Case c;
        c.name = "observation well at 150 m";
        c.model = {{"reservoir", reservoir()},
                   {"wells", {well("A", {0, 0}, kRate), well("B", {150, 0}, 0.0)}},
                   {"boundary", big}};
        c.observed = 1;
        c.change = [](const welltest::ReservoirParams& r, double t) {
            return analytic::pressureScale(r, kRate) * analytic::lineSourcePressure(analytic::dimensionlessTime(r, t, 150.0));
        };
        c.derivative = [](const welltest::ReservoirParams& r, double t) {
            return analytic::pressureScale(r, kRate) *
                   analytic::lineSourceDerivative(analytic::dimensionlessTime(r, t, 150.0));
        };
        c.minimumChange = 1e-3;
        out.push_back(c);
    }
    {
        Case c;
        c.name = "infinite-conductivity fracture, x_f = 50 m, F_CD = 10^4";
        json w = well("F", {0, 0}, kRate);
        w["type"] = "fractured";
        w["fracture"] = {{"halfLength", 50}, {"azimuth", 90}, {"conductivity", 20.0 * 50 * 1e4}};
        w.erase("skin");
        c.model = {{"reservoir", reservoir()}, {"wells", {w}}, {"boundary", big}};
        c.change = [](const welltest::ReservoirParams& r, double t) {
            return analytic::uniformPressureFracturedWellDrawdown(r, 50.0, kRate, t);
        };
        c.derivative = [](const welltest::ReservoirParams& r, double t) {
            return analytic::uniformPressureFracturedWellDrawdownDerivative(r, 50.0, kRate, t);
        };
        out.push_back(c);
    }
    return out;
}

struct Errors {
    double change = 0.0, derivative = 0.0;
};

struct Outcome {
    std::vector<Errors> windows;  // per decade from 0.01 h
    int nodes = 0;
    double seconds = 0.0;
    std::string failure;
};

const std::vector<double> kWindows = {0.01, 0.1, 1.0, 10.0, 100.0};

struct Options {
    std::string only;     // cases whose name contains this
    json patch;           // merged into every model (RFC 7396)
    bool defaultScheme = true, backwardEuler = true;
    bool records = false;  // every record's errors, not the table
    bool report = false;   // the engine's run report per case, on stderr
    std::string models;    // a folder to write each case's model file into, instead of running it
};

Outcome runCase(const Case& c, std::optional<welltest::TimeScheme> scheme, const Options& options) {
    Outcome out;
    out.windows.assign(kWindows.size() - 1, {});
    try {
        json file = c.model;
        file["schedule"] = {{"firstTime", 0.01}};
        if (!options.patch.is_null()) file.merge_patch(options.patch);
        const auto start = std::chrono::steady_clock::now();
        const Model model = parseModel(file.dump());
        const MeshedModel meshed = meshModel(model);
        checkMeshForLibrary(meshed.statistics);
        SimulationSettings settings;
        settings.timeScheme = scheme;
        const SimulationResult result = simulate(model, meshed, settings);
        checkSimulation(result, meshed);
        out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out.nodes = meshed.statistics.nodes;
        if (options.report)
            std::fprintf(stderr, "%s: steps %d factorisations %d iterations %d setup %.3f assembly %.3f solve %.3f other %.3f mesh %.3f\n",
                         c.name.c_str(), result.report.stepsComputed, result.report.factorisations, result.report.iterations,
                         result.report.setupSeconds, result.report.assemblySeconds, result.report.solveSeconds,
                         result.report.otherSeconds, meshed.seconds);
        const welltest::ReservoirParams res = reservoirParams(model);
        const auto& history = result.records.wells[c.observed].history;
        const std::vector<FlowPeriod>& periods = model.wells[0].flowPeriods;
        const auto records = logLogOfPeriod(history, periods, 1);
        if (!records) throw std::runtime_error("no log-log records");
        const auto points = reportedLogLog(*records, history, periods, 1, reportedFirstTime(model));
        std::vector<double> formula;  // the same derivative formula applied to the reference Δp
        {
            std::vector<double> x, y;
            for (const welltest::DataPoint& p : points) {
                x.push_back(std::log(p.x));
                y.push_back(c.change(res, p.x));
            }
            formula = fivePointDerivative(x, y);
        }
        std::size_t index = 0;
        for (const welltest::DataPoint& p : points) {
            const std::size_t k = index++;
            if (std::fabs(p.y) < c.minimumChange) continue;
            if (options.records)
                std::printf("%12.6g %14.8g %14.8g %9.4f %14.8g %14.8g %9.4f %9.4f\n", p.x, p.y, c.change(res, p.x),
                            100.0 * (p.y / c.change(res, p.x) - 1.0), p.z, c.derivative(res, p.x),
                            100.0 * (p.z / c.derivative(res, p.x) - 1.0), 100.0 * (formula[k] / c.derivative(res, p.x) - 1.0));
            for (std::size_t w = 0; w + 1 < kWindows.size(); ++w) {
                if (p.x < kWindows[w] * (1 - 1e-9) || p.x >= kWindows[w + 1] * (1 - 1e-9)) continue;
                const double dp = c.change(res, p.x), dd = c.derivative(res, p.x);
                out.windows[w].change = std::max(out.windows[w].change, std::fabs(p.y / dp - 1.0));
                // Relative to the radial-flow plateau where the derivative is
                // smaller (a constant-pressure boundary, an early interference).
                const double plateau = 0.5 * analytic::pressureScale(res, kRate);
                out.windows[w].derivative =
                    std::max(out.windows[w].derivative, std::fabs(p.z - dd) / std::max(std::fabs(dd), plateau));
            }
        }
    } catch (const std::exception& e) {
        out.failure = e.what();
    }
    return out;
}

std::string percent(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 100.0 * v);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // --case TEXT, --set JSON (a merge patch for every model), --scheme
    // default|backward-euler, --records (every record's errors), --report
    // (the engine's counts and times), --models DIR (write the model files
    // instead of running them): for studying a case by hand.
    Options options;
    for (int i = 1; i + 1 < argc || (i < argc && (std::string(argv[i]) == "--records" || std::string(argv[i]) == "--report")); ++i) {
        const std::string a = argv[i];
        if (a == "--records") options.records = true;
        else if (a == "--report") options.report = true;
        else if (a == "--case") options.only = argv[++i];
        else if (a == "--set") options.patch = json::parse(argv[++i]);
        else if (a == "--models") options.models = argv[++i];
        else if (a == "--scheme") {
            const std::string v = argv[++i];
            options.defaultScheme = v == "default";
            options.backwardEuler = v == "backward-euler";
        } else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    std::printf("| case | scheme | nodes | run (s) |");
    for (std::size_t w = 0; w + 1 < kWindows.size(); ++w) std::printf(" Δp %g–%g h | derivative %g–%g h |", kWindows[w], kWindows[w + 1], kWindows[w], kWindows[w + 1]);
    std::printf("\n|---|---|---|---|");
    for (std::size_t w = 0; w + 1 < kWindows.size(); ++w) std::printf("---|---|");
    std::printf("\n");
    for (Case c : cases()) {
        if (c.name.find(options.only) == std::string::npos) continue;
        c.change = remembered(c.change);
        c.derivative = remembered(c.derivative);
        if (!options.models.empty()) {
            json file = c.model;
            file["schedule"] = {{"firstTime", 0.01}};
            if (!options.patch.is_null()) file.merge_patch(options.patch);
            std::string slug;
            for (char ch : c.name) slug += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '-';
            std::ofstream(options.models + "/" + slug + ".json") << file.dump(2) << "\n";
            continue;
        }
        for (auto scheme : {std::optional<welltest::TimeScheme>{}, std::optional(welltest::TimeScheme::backwardEuler)}) {
            if (!(scheme ? options.backwardEuler : options.defaultScheme)) continue;
            const Outcome o = runCase(c, scheme, options);
            std::printf("| %s | %s |", c.name.c_str(), scheme ? "backward Euler" : "default");
            if (!o.failure.empty()) {
                std::printf(" failed: %s |\n", o.failure.c_str());
                continue;
            }
            std::printf(" %d | %.1f |", o.nodes, o.seconds);
            for (const Errors& e : o.windows) std::printf(" %s | %s |", percent(e.change).c_str(), percent(e.derivative).c_str());
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
