/*
 * Builds the table of well-test models, each paired with an analytical reference, and measures how
 * far a full simulator run departs from that reference. cases() takes the table from
 * casesAsWritten() and wraps each reference in a cache keyed by time. runCase() gets the JSON from
 * caseModel(), then parses, meshes and simulates it, extracts the log-log records of the observed
 * well and keeps the worst errors in each time window. The model and its reference are written
 * separately, so a change to a radius, rate, storage or distance in one must be repeated in the
 * other.
 */
#include "validation/ValidationCases.h"

#include <chrono>
#include <cmath>
#include <cstdio>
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

namespace welltest::validation {

namespace {
// The program runs on the exact unit constants (schedule.unitConstants).
constexpr const UnitConstantValues& kUnits = kExactUnitConstants;
}  // namespace

using namespace welltest::app;
namespace analytic = welltest::analytic;
using nlohmann::json;

namespace {

// Shared by all the cases. With kRate = 50 the pressure scale is 1.866 · 50 · 1 · 1.2 / (20 · 10)
// ≈ 0.56 MPa, so radial flow settles on a derivative of about 0.28 MPa.
json reservoir() {
    return {{"initialPressure", 30}, {"permeability", 20}, {"thickness", 10}, {"viscosity", 1},
            {"volumeFactor", 1.2},   {"porosity", 0.15},   {"totalCompressibility", 0.001}};
}


// The radius 0.1 is repeated in vertical(), which describes the same well to the reference. The
// flow periods are an array of one object, a single constant-rate period that fills the whole
// test; runCase() compares that period.
json well(const std::string& name, json location, double rate, double skin = 0.0, double storage = 0.0) {
    return {{"name", name}, {"location", location}, {"radius", 0.1}, {"skin", skin}, {"storage", storage},
            {"flowPeriods", {{{"duration", kDuration}, {"rate", rate}}}}};
}

// Remembers a reference's values by time (the solved fracture costs ~15 ms
// a value).
std::function<double(const welltest::ReservoirParams&, double)> remembered(
    std::function<double(const welltest::ReservoirParams&, double)> f) {
    // The map sits behind a shared pointer because copying a std::function copies its closure:
    // copies of a Case then fill and read the same cache. The key is the time alone, so one
    // wrapped reference must be used with one set of reservoir parameters; a second set would get
    // the first one's values back.
    auto values = std::make_shared<std::map<double, double>>();
    return [f, values](const welltest::ReservoirParams& r, double t) {
        // The lookup needs exactly the same double. Two runs of a case share a value only where
        // their reported times agree to the last bit; otherwise the reference is evaluated again.
        const auto it = values->find(t);
        if (it != values->end()) return it->second;
        // The right side is evaluated before the map is indexed (C++17), so a reference that
        // throws leaves no zero entry behind for the next lookup.
        return (*values)[t] = f(r, t);
    };
}


// Gives the reference its view of the well that well() puts in the model. For S = −2 the radius
// becomes 0.1 · e² ≈ 0.739 m and the skin passed on is 0. The outer radius re is left at 0 for an
// infinite reservoir.
analytic::VerticalWell vertical(double skin, double storage, analytic::RadialBoundary b = analytic::RadialBoundary::Infinite,
                                double re = 0.0) {
    // A negative skin is the well of radius r_w e^(−S) without skin, as meshed.
    if (skin < 0.0) return {0.1 * std::exp(-skin), storage, 0.0, b, re};
    // The aggregate takes storage before skin, the reverse of this function's own parameters; both
    // are doubles, so a swap would compile.
    return {0.1, storage, skin, b, re};
}

// The boundary is given twice, as JSON for the mesh and as b and re for the formula, and the two
// must agree in effect. A 3000 m circle may be paired with Infinite because in 100 h the pressure
// disturbance travels only some 440 m in this rock; a 300 m circle is felt and needs its own
// solution.
Case radialCase(const std::string& name, double skin, double storage, json boundary, analytic::RadialBoundary b,
                double re) {
    Case c;
    c.name = name;
    c.model = {{"reservoir", reservoir()}, {"wells", {well("W", {0, 0}, kRate, skin, storage)}}, {"boundary", boundary}};
    const analytic::VerticalWell w = vertical(skin, storage, b, re);
    // The well is captured by value, since the reference is called long after this function has
    // returned.
    c.change = [w](const welltest::ReservoirParams& r, double t) { return analytic::verticalWellDrawdown(r, w, kRate, t, kUnits); };
    c.derivative = [w](const welltest::ReservoirParams& r, double t) {
        return analytic::verticalWellDrawdownDerivative(r, w, kRate, t, kUnits);
    };
    return c;
}

// A sealing fault at distance d: the well and its image at 2d.
Case faultCase(const std::string& name, json boundary, json barriers, double d = 100.0) {
    // The fault comes either from a barrier inside the boundary or, when barriers is null, from an
    // edge of the boundary itself. In both forms it must lie at distance d from the well at the
    // origin, or the image term no longer fits the model.
    Case c;
    c.name = name;
    c.model = {{"reservoir", reservoir()}, {"wells", {well("W", {0, 0}, kRate)}}, {"boundary", boundary}};
    if (!barriers.is_null()) c.model["barriers"] = barriers;
    const analytic::VerticalWell w = vertical(0, 0);
    // Superposition: the well's own drawdown plus that of an equal well at 2d, 200 m for the
    // default d. The image is far enough away to be a line source. Once both flow radially each
    // adds half the pressure scale to the derivative, which doubles from about 0.28 to 0.56 MPa.
    c.change = [w, d](const welltest::ReservoirParams& r, double t) {
        return analytic::verticalWellDrawdown(r, w, kRate, t, kUnits) +
               analytic::pressureScale(r, kRate, kUnits) * analytic::lineSourcePressure(analytic::dimensionlessTime(r, t, 2.0 * d, kUnits));
    };
    c.derivative = [w, d](const welltest::ReservoirParams& r, double t) {
        return analytic::verticalWellDrawdownDerivative(r, w, kRate, t, kUnits) +
               analytic::pressureScale(r, kRate, kUnits) * analytic::lineSourceDerivative(analytic::dimensionlessTime(r, t, 2.0 * d, kUnits));
    };
    return c;
}

// A fissured reservoir (ω, λ referred to r_w = 0.1 m) around a well with
// storage and skin.
Case fissuredCase(const std::string& name, const std::string& shape, analytic::MatrixFlowForm form, double omega,
                  double lambda, double skin, double storage) {
    // The matrix law is passed twice, shape for the model file and form for the formula, and the
    // two must name the same law. The reference treats the 3000 m circle as infinite; a caller who
    // changes the boundary must replace both references too, as the closed-circle case does.
    Case c;
    c.name = name;
    json res = reservoir();
    res["doublePorosity"] = {{"omega", omega}, {"lambda", lambda}, {"matrixShape", shape}};
    c.model = {{"reservoir", res},
               {"wells", {well("W", {0, 0}, kRate, skin, storage)}},
               {"boundary", {{"shape", "circle"}, {"radius", 3000}}}};
    const analytic::VerticalWell w = vertical(skin, storage);
    const analytic::Fissures f{omega, lambda, form};
    c.change = [w, f](const welltest::ReservoirParams& r, double t) {
        return analytic::fissuredWellDrawdown(r, w, f, kRate, t);
    };
    c.derivative = [w, f](const welltest::ReservoirParams& r, double t) {
        return analytic::fissuredWellDrawdownDerivative(r, w, f, kRate, t);
    };
    return c;
}

// Changing storage of the given form (1 exponential, 2 error function).
Case changingStorageCase(const std::string& name, int form, double pressure, double time) {
    // The integer form goes straight to the reference, while the model gets a word: 1 gives the
    // exponential and any other value the error function. The storage 0.02 appears in both the
    // model well and the reference well and must stay equal.
    Case c;
    c.name = name;
    json w = well("W", {0, 0}, kRate, 0.0, 0.02);
    w["changingStorage"] = {{"form", form == 1 ? "exponential" : "errorFunction"}, {"pressure", pressure}, {"time", time}};
    c.model = {{"reservoir", reservoir()}, {"wells", {w}}, {"boundary", {{"shape", "circle"}, {"radius", 3000}}}};
    const analytic::VerticalWell v = vertical(0, 0.02);
    c.change = [v, form, pressure, time](const welltest::ReservoirParams& r, double t) {
        return analytic::changingStorageDrawdown(r, v, form, pressure, time, kRate, t);
    };
    c.derivative = [v, form, pressure, time](const welltest::ReservoirParams& r, double t) {
        return analytic::changingStorageDrawdownDerivative(r, v, form, pressure, time, kRate, t);
    };
    return c;
}

// The order of the cases matters, because the early groups are labelled by fixed index: 0 is the
// cylindrical source, 1 to 4 storage and skin, 5 high skin, 6 and 7 the circles, 8 to 12 the
// faults. A case inserted among these shifts the later numbers. The groups from double porosity on
// take their start from out.size() and don't depend on position.
std::vector<Case> casesAsWritten() {
    std::vector<Case> out;
    // Labels everything from the given index to the current end, so it must be called after a
    // group's last case is added and before the next group begins. It overwrites a family set
    // earlier in that range.
    const auto family = [&out](const std::string& name, std::size_t from) {
        for (std::size_t k = from; k < out.size(); ++k) out[k].family = name;
    };
    const json big = {{"shape", "circle"}, {"radius", 3000}};
    out.push_back(radialCase("cylindrical source", 0, 0, big, analytic::RadialBoundary::Infinite, 0));
    family("cylindrical source", 0);
    for (double s : {-2.0, 0.0, 3.0, 10.0})
        out.push_back(radialCase("storage and skin, S = " + std::to_string(static_cast<int>(s)), s, 0.2, big,
                                 analytic::RadialBoundary::Infinite, 0));
    family("storage and skin", 1);
    // A high skin behind storage: the hump is the steepest turn of the
    // standard cases (its derivative the hardest for the time steps).
    out.push_back(radialCase("storage and skin, S = 20", 20.0, 0.2, big, analytic::RadialBoundary::Infinite, 0));
    // Set directly on the one case just added, after family() has labelled indices 1 to 4, so that
    // its errors are held apart from the milder skins.
    out.back().family = "high skin";
    out.push_back(radialCase("closed circle, r_e = 300 m", 0, 0, {{"shape", "circle"}, {"radius", 300}},
                             analytic::RadialBoundary::NoFlowCircle, 300.0));
    out.push_back(radialCase("constant-pressure circle, r_e = 300 m", 0, 0,
                             {{"shape", "circle"}, {"radius", 300}, {"condition", "constantPressure"}},
                             analytic::RadialBoundary::ConstantPressureCircle, 300.0));
    family("bounded circle", 6);
    // Fault lines across the whole reservoir (their ends beyond the circle),
    // and the strip of the barrier's earlier form.
    for (double d : {5.0, 20.0, 100.0})
        out.push_back(faultCase("sealing fault at " + std::to_string(static_cast<int>(d)) + " m (line)", big,
                                {{{"start", {d, -3100}}, {"end", {d, 3100}}}}, d));
    // The strip ends at ±2900 m, inside the 3000 m circle, where the line faults run past it. Flow
    // round the ends would start far beyond what the test reaches, so the image solution with the
    // default d = 100 still applies.
    out.push_back(faultCase("sealing fault at 100 m (strip, 2 m)", big,
                            {{{"start", {100, -2900}}, {"end", {100, 2900}}, {"width", 2}, {"form", "strip"}}}));
    // The polygon's right-hand edge at x = 100 is the fault; its other sides are 3000 m away. The
    // null json() leaves the barriers out of the model.
    out.push_back(faultCase("sealing fault at 100 m (boundary edge)",
                            {{"shape", "polygon"}, {"points", {{-3000, -3000}, {100, -3000}, {100, 3000}, {-3000, 3000}}}},
                            json()));
    family("sealing fault", 8);
    {
        Case c;
        c.name = "observation well at 150 m";
        c.model = {{"reservoir", reservoir()},
                   {"wells", {well("A", {0, 0}, kRate), well("B", {150, 0}, 0.0)}},
                   {"boundary", big}};
        // Well B, index 1, has a zero rate and only listens. The reference is therefore the line
        // source of well A at 150 m, without any wellbore terms.
        c.observed = 1;
        c.change = [](const welltest::ReservoirParams& r, double t) {
            return analytic::pressureScale(r, kRate, kUnits) * analytic::lineSourcePressure(analytic::dimensionlessTime(r, t, 150.0, kUnits));
        };
        c.derivative = [](const welltest::ReservoirParams& r, double t) {
            return analytic::pressureScale(r, kRate, kUnits) *
                   analytic::lineSourceDerivative(analytic::dimensionlessTime(r, t, 150.0, kUnits));
        };
        // Before the signal arrives Δp is almost nothing and a relative error says little. At 150
        // m the drawdown passes 0.001 MPa at roughly 3 h, so the first two windows stay empty and
        // are printed as dashes.
        c.minimumChange = 1e-3;
        c.family = "interference";
        out.push_back(c);
    }
    {
        Case c;
        c.name = "infinite-conductivity fracture, x_f = 50 m, F_CD = 10^4";
        json w = well("F", {0, 0}, kRate);
        w["type"] = "fractured";
        // Conductivity is k · x_f · F_CD = 20 · 50 · 10⁴ = 10⁷, large enough for the
        // uniform-pressure solution to serve as the reference.
        w["fracture"] = {{"halfLength", 50}, {"azimuth", 90}, {"conductivity", 20.0 * 50 * 1e4}};
        w.erase("skin");
        c.model = {{"reservoir", reservoir()}, {"wells", {w}}, {"boundary", big}};
        c.change = [](const welltest::ReservoirParams& r, double t) {
            return analytic::uniformPressureFracturedWellDrawdown(r, 50.0, kRate, t, kUnits);
        };
        c.derivative = [](const welltest::ReservoirParams& r, double t) {
            return analytic::uniformPressureFracturedWellDrawdownDerivative(r, 50.0, kRate, t, kUnits);
        };
        c.family = "fracture";
        out.push_back(c);
    }
    // Finite conductivity against the analytical engine's solved fracture
    // (Cinco-Ley, Samaniego & Dominguez; app/analytical/FractureResponse.h)
    // of 64 segments a wing (the engine's 32 put F_CD = 2 0.28 % high at
    // 0.01 h, 64 0.08 %): p̄_wD(s) = A(√s) / s, s p̄_wD = A(√s) for the
    // derivative, t_D on x_f.
    for (double fcd : {2.0, 10.0}) {
        Case c;
        c.name = "finite-conductivity fracture, x_f = 50 m, F_CD = " + std::to_string(static_cast<int>(fcd));
        json w = well("F", {0, 0}, kRate);
        w["type"] = "fractured";
        w["fracture"] = {{"halfLength", 50}, {"azimuth", 90}, {"conductivity", 20.0 * 50 * fcd}};
        w.erase("skin");
        c.model = {{"reservoir", reservoir()}, {"wells", {w}}, {"boundary", big}};
        // Returns A(√s), which is s times the transformed pressure. The pressure reference divides
        // it by s; the derivative uses it as it is, since multiplying by s in Laplace space
        // differentiates by t_D.
        const auto transform = [fcd](long double s) {
            return static_cast<long double>(analytic::solvedFractureResponse(std::sqrt(s), fcd, 64));
        };
        c.change = [transform](const welltest::ReservoirParams& r, double t) {
            const double tD = analytic::dimensionlessTime(r, t, 50.0, kUnits);
            return analytic::pressureScale(r, kRate, kUnits) *
                   analytic::invertLaplace([&](long double s) { return transform(s) / s; }, tD, analytic::kFractureStehfestTerms);
        };
        // The inversion gives dp/dt_D, and the factor t_D turns that into the derivative by ln t.
        // Without it the curve would be a plain time derivative and could not be compared with the
        // reported one.
        c.derivative = [transform](const welltest::ReservoirParams& r, double t) {
            const double tD = analytic::dimensionlessTime(r, t, 50.0, kUnits);
            return analytic::pressureScale(r, kRate, kUnits) * tD *
                   analytic::invertLaplace(transform, tD, analytic::kFractureStehfestTerms);
        };
        // Held in tests/app/FractureAtTheWellTest.cpp (0.5 % of Δp in the
        // first decade).
        c.family = "finite-conductivity fracture";
        out.push_back(c);
    }
    {
        // Three fractures of x_f = 10 m, 15 m apart: from 50 h the whole
        // system flows radially, on the plateau ½ · 1.866 q μ B / (k h)
        // (its own approach to it is then under 0.2 %).
        Case c;
        c.name = "multi-fractured well, radial plateau from 50 h";
        json w = well("H", {0, 0}, kRate);
        // well() writes a position, a skin and a radius, which this well type is given without;
        // its place comes from the path. The 30 m path runs from −15 to 15, and the fractures at
        // 0, 15 and 30 fall on its two ends and its middle.
        for (const char* key : {"location", "skin", "radius"}) w.erase(key);
        w["type"] = "multiFractured";
        w["path"] = {{-15, 0}, {15, 0}};
        w["fractures"] = json::array();
        for (double at : {0.0, 15.0, 30.0}) w["fractures"].push_back({{"at", at}, {"halfLength", 10}, {"conductivity", 20.0 * 10 * 1e3}});
        c.model = {{"reservoir", reservoir()}, {"wells", {w}}, {"boundary", big}};
        // A stand-by value, needed because runCase() calls change for every record. With
        // changeKnown false it enters no error, and the table shows a dash for Δp.
        c.change = [](const welltest::ReservoirParams&, double) { return 0.0; };
        c.derivative = [](const welltest::ReservoirParams& r, double) { return 0.5 * analytic::pressureScale(r, kRate, kUnits); };
        // Earlier records are skipped, since the constant plateau holds only in late radial flow.
        // Only the last window, 10 to 100 h, receives comparisons.
        c.from = 50.0;
        c.changeKnown = false;
        c.family = "multi-fractured well";
        out.push_back(c);
    }
    {
        // The valley between the fissures' and the whole rock's plateaus
        // lies between 1 and 10 h; its minimum is in the window compared.
        const std::size_t from = out.size();
        using F = analytic::MatrixFlowForm;
        out.push_back(fissuredCase("double porosity, pseudo-steady", "pseudoSteady", F::PseudoSteady, 0.05, 5e-7, 0, 0.02));
        out.push_back(fissuredCase("double porosity, pseudo-steady, S = 3", "pseudoSteady", F::PseudoSteady, 0.05, 5e-7, 3, 0.02));
        out.push_back(fissuredCase("double porosity, slabs", "slabs", F::Slabs, 0.05, 5e-7, 0, 0.02));
        out.push_back(fissuredCase("double porosity, spheres", "spheres", F::Spheres, 0.05, 5e-7, 0, 0.02));
        {
            // The fissures in a zone around the well (2 km square) and not in
            // the reservoir beyond, which the test does not reach.
            Case c = fissuredCase("double porosity in a zone", "pseudoSteady", F::PseudoSteady, 0.05, 5e-7, 0, 0.02);
            // The zone copies its double porosity from the reservoir entry, so this must come
            // before the erase below. The reference from fissuredCase() is kept, as the zone's
            // edge is 1000 m from the well.
            c.model["zones"] = {{{"polygon", {{-1000, -1000}, {1000, -1000}, {1000, 1000}, {-1000, 1000}}},
                                 {"doublePorosity", c.model["reservoir"]["doublePorosity"]}}};
            c.model["reservoir"].erase("doublePorosity");
            out.push_back(c);
        }
        {
            // A closed circle of 300 m: the late unit slope is the storage
            // of fissures and matrix together.
            Case c = fissuredCase("double porosity, closed circle, r_e = 300 m", "pseudoSteady", F::PseudoSteady, 0.05,
                                  5e-6, 0, 0.02);
            c.model["boundary"] = {{"shape", "circle"}, {"radius", 300}};
            // fissuredCase() built its references for an infinite reservoir, so both are replaced
            // along with the boundary. λ is ten times that of the other cases, which brings the
            // exchange with the matrix about ten times earlier, ahead of the boundary's effect.
            const analytic::VerticalWell w = vertical(0, 0.02, analytic::RadialBoundary::NoFlowCircle, 300.0);
            const analytic::Fissures f{0.05, 5e-6, F::PseudoSteady};
            c.change = [w, f](const welltest::ReservoirParams& r, double t) {
                return analytic::fissuredWellDrawdown(r, w, f, kRate, t);
            };
            c.derivative = [w, f](const welltest::ReservoirParams& r, double t) {
                return analytic::fissuredWellDrawdownDerivative(r, w, f, kRate, t);
            };
            out.push_back(c);
        }
        family("double porosity", from);
        // Must follow the family() call above, which would otherwise overwrite these labels. The
        // cases are picked by words in their names, so renaming one moves it to another family.
        for (std::size_t k = from; k < out.size(); ++k)
            if (out[k].name.find("slabs") != std::string::npos || out[k].name.find("spheres") != std::string::npos)
                out[k].family = "transient matrix";
    }
    {
        // k_x/k_y = 9 against the equivalent isotropic model in the frame
        // X = x/a, Y = y·a, a = (k_x/k_y)^(1/4) = √3, of the same k: the
        // wellbore there an ellipse of semi-axes r_w/a and r_w·a, whose flow
        // beyond a few radii is that of a circle of radius r_w (a + 1/a)/2
        // (the ellipse's equivalent radius, the mean of its semi-axes); a
        // sealing fault at x = 100 m lies at X = 100/a, its image at 200/a.
        const std::size_t from = out.size();
        const double ratio = 9.0, a = std::sqrt(std::sqrt(ratio));
        // With a = √3 the equivalent radius is 0.1 · (1.732 + 0.577) / 2 ≈ 0.1155 m. The model
        // keeps its true radius of 0.1 m; only the reference uses this one.
        const analytic::VerticalWell w{0.1 * 0.5 * (a + 1.0 / a), 0.0, 0.0, analytic::RadialBoundary::Infinite, 0.0};
        {
            Case c = radialCase("anisotropy k_x/k_y = 9", 0, 0, big, analytic::RadialBoundary::Infinite, 0);
            // The ratio is added to a model that radialCase() built as isotropic. Its references
            // use the radius 0.1 m, so both have to be replaced below.
            c.model["reservoir"]["anisotropyRatio"] = ratio;
            c.change = [w](const welltest::ReservoirParams& r, double t) { return analytic::verticalWellDrawdown(r, w, kRate, t, kUnits); };
            c.derivative = [w](const welltest::ReservoirParams& r, double t) {
                return analytic::verticalWellDrawdownDerivative(r, w, kRate, t, kUnits);
            };
            out.push_back(c);
        }
        {
            Case c = radialCase("anisotropy k_x/k_y = 9, wellbore storage", 0, 0.2, big,
                                analytic::RadialBoundary::Infinite, 0);
            c.model["reservoir"]["anisotropyRatio"] = ratio;
            analytic::VerticalWell v = w;
            v.storage = 0.2;
            c.change = [v](const welltest::ReservoirParams& r, double t) { return analytic::verticalWellDrawdown(r, v, kRate, t, kUnits); };
            c.derivative = [v](const welltest::ReservoirParams& r, double t) {
                return analytic::verticalWellDrawdownDerivative(r, v, kRate, t, kUnits);
            };
            out.push_back(c);
        }
        {
            // The damaged ring: in the frame the ellipse confocal with the
            // wellbore's, of twice its equivalent radius.
            Case c = radialCase("anisotropy k_x/k_y = 9, storage and skin S = 3", 3, 0.2, big,
                                analytic::RadialBoundary::Infinite, 0);
            c.model["reservoir"]["anisotropyRatio"] = ratio;
            // Copied from w to keep the equivalent radius; a well from vertical() would bring back
            // 0.1 m. Storage and skin repeat the arguments given to radialCase().
            analytic::VerticalWell v = w;
            v.storage = 0.2;
            v.skin = 3.0;
            c.change = [v](const welltest::ReservoirParams& r, double t) { return analytic::verticalWellDrawdown(r, v, kRate, t, kUnits); };
            c.derivative = [v](const welltest::ReservoirParams& r, double t) {
                return analytic::verticalWellDrawdownDerivative(r, v, kRate, t, kUnits);
            };
            out.push_back(c);
        }
        {
            Case c = faultCase("anisotropy k_x/k_y = 9, sealing fault at x = 100 m",
                               {{"shape", "polygon"}, {"points", {{-3000, -3000}, {100, -3000}, {100, 3000}, {-3000, 3000}}}},
                               json());
            c.model["reservoir"]["anisotropyRatio"] = ratio;
            // 200 / 1.732 ≈ 115.5 m. The image is nearer in the transformed frame than in the real
            // one, so the fault shows earlier than it would in isotropic rock of the same k.
            const double image = 200.0 / a;
            c.change = [w, image](const welltest::ReservoirParams& r, double t) {
                return analytic::verticalWellDrawdown(r, w, kRate, t, kUnits) +
                       analytic::pressureScale(r, kRate, kUnits) * analytic::lineSourcePressure(analytic::dimensionlessTime(r, t, image, kUnits));
            };
            c.derivative = [w, image](const welltest::ReservoirParams& r, double t) {
                return analytic::verticalWellDrawdownDerivative(r, w, kRate, t, kUnits) +
                       analytic::pressureScale(r, kRate, kUnits) * analytic::lineSourceDerivative(analytic::dimensionlessTime(r, t, image, kUnits));
            };
            out.push_back(c);
        }
        family("anisotropy", from);
    }
    {
        const std::size_t from = out.size();
        out.push_back(changingStorageCase("changing storage, exponential (Fair)", 1, 0.3, 0.02));
        out.push_back(changingStorageCase("changing storage, error function (Hegeman)", 2, 0.3, 0.02));
        family("changing storage", from);
    }
    return out;
}

}  // namespace

// An exception derived from std::exception, from parsing through to the comparison, ends up as
// text in failure, so one bad case does not stop the table. A caller must look at failure before
// using the numbers.
Outcome runCase(const Case& c, std::optional<welltest::TimeScheme> scheme, const RunOptions& options) {
    Outcome out;
    // Five edges make four windows. They are sized before the try block, so the vector has its
    // full length even when the run fails at once.
    out.windows.assign(kWindows.size() - 1, {});
    try {
        const json file = caseModel(c, options.patch);
        // The clock starts after the JSON is assembled and stops after the checks, so the time
        // covers parsing, meshing and simulation but not the reference solutions.
        const auto start = std::chrono::steady_clock::now();
        const Model model = parseModel(file.dump());
        const MeshedModel meshed = meshModel(model);
        checkMeshForLibrary(meshed.statistics);
        SimulationSettings settings;
        // An empty optional leaves the choice of time scheme to the program's default.
        settings.timeScheme = scheme;
        const SimulationResult result = simulate(model, meshed, settings);
        checkSimulation(result, meshed);
        out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out.nodes = meshed.statistics.nodes;
        out.steps = result.report.stepsComputed;
        for (const welltest::TimeSlice& s : result.slices) out.times.push_back(s.time);
        out.plannedTimes = plannedTimeNodes(model);
        if (options.report)
            std::fprintf(stderr, "%s: steps %d factorisations %d iterations %d setup %.3f assembly %.3f solve %.3f other %.3f mesh %.3f\n",
                         c.name.c_str(), result.report.stepsComputed, result.report.factorisations, result.report.iterations,
                         result.report.setupSeconds, result.report.assemblySeconds, result.report.solveSeconds,
                         result.report.otherSeconds, meshed.seconds);
        // Read from the parsed model, so a patch to the reservoir reaches the reference as well.
        // The radius, rate, storage and distances captured in a reference do not follow a patch.
        const welltest::ReservoirParams res = reservoirParams(model);
        const auto& history = result.records.wells[c.observed].history;
        // The periods are those of well 0 even when another well is observed, because the flowing
        // well defines the test; an observation well has only a zero rate.
        const std::vector<FlowPeriod>& periods = model.wells[0].flowPeriods;
        const auto records = logLogOfPeriod(history, periods, 1);
        if (!records) throw std::runtime_error("no log-log records");
        const auto points = reportedLogLog(*records, history, periods, 1, reportedFirstTime(model));
        std::vector<double> formula;  // the same derivative formula applied to the reference Δp
        {
            // The reference Δp is sampled at the simulator's own times and put through the
            // five-point formula over ln t. Against the exact derivative this shows how much of an
            // error comes from the formula rather than from the simulation. It is used only in the
            // per-record printout.
            std::vector<double> x, y;
            for (const welltest::DataPoint& p : points) {
                x.push_back(std::log(p.x));
                y.push_back(c.change(res, p.x));
            }
            formula = fivePointDerivative(x, y);
        }
        std::size_t index = 0;
        for (const welltest::DataPoint& p : points) {
            // The index advances before any record can be skipped, so formula[k] stays in step
            // with points.
            const std::size_t k = index++;
            // The small relative margin keeps a record meant for exactly 50 h that rounding has
            // put just below it.
            if (std::fabs(p.y) < c.minimumChange || p.x < c.from * (1 - 1e-9)) continue;
            if (options.records)
                std::printf("%12.6g %14.8g %14.8g %9.4f %14.8g %14.8g %9.4f %9.4f\n", p.x, p.y, c.change(res, p.x),
                            100.0 * (p.y / c.change(res, p.x) - 1.0), p.z, c.derivative(res, p.x),
                            100.0 * (p.z / c.derivative(res, p.x) - 1.0), 100.0 * (formula[k] / c.derivative(res, p.x) - 1.0));
            for (std::size_t w = 0; w + 1 < kWindows.size(); ++w) {
                // Windows include their lower edge and exclude the upper one, and both edges carry
                // the same margin, so a record falls in at most one. A time of 0.1 h stored a hair
                // too low still counts in 0.1–1 h. The record at 100 h itself falls in none.
                if (p.x < kWindows[w] * (1 - 1e-9) || p.x >= kWindows[w + 1] * (1 - 1e-9)) continue;
                const double dp = c.change(res, p.x), dd = c.derivative(res, p.x);
                ++out.windows[w].compared;
                if (c.changeKnown) out.windows[w].change = std::max(out.windows[w].change, std::fabs(p.y / dp - 1.0));
                // Relative to the radial-flow plateau where the derivative is
                // smaller (a constant-pressure boundary, an early interference).
                const double plateau = 0.5 * analytic::pressureScale(res, kRate, kUnits);
                // With the plateau at 0.28 MPa, a reference derivative of 0.01 missed by 0.001
                // counts as about 0.4 %, not 10 %. Above the plateau the error is plainly
                // relative.
                out.windows[w].derivative =
                    std::max(out.windows[w].derivative, std::fabs(p.z - dd) / std::max(std::fabs(dd), plateau));
            }
        }
    } catch (const std::exception& e) {
        // Windows filled before the exception keep their values, but they cover only part of the
        // records.
        out.failure = e.what();
    }
    return out;
}


// The wrapping comes last, so references replaced while the table was built are cached too.
// Pressure and derivative have separate maps, and each call of this function starts with empty
// ones. Keep one returned vector across the runs to gain from the cache.
std::vector<Case> cases() {
    std::vector<Case> out = casesAsWritten();
    for (Case& c : out) {
        c.change = remembered(c.change);
        c.derivative = remembered(c.derivative);
    }
    return out;
}

json caseModel(const Case& c, const json& patch) {
    json file = c.model;
    // The first reported time equals the first edge of kWindows; a later one would leave part of
    // the first decade without records.
    file["schedule"] = {{"firstTime", 0.01}};
    // Merged last, so the patch can override the schedule as well. A null member in it deletes a
    // key, and an array replaces the old one whole, so a patch to wells must give them complete.
    // The null test matters because merging a patch that is itself null would replace the entire
    // model.
    if (!patch.is_null()) file.merge_patch(patch);
    return file;
}

}  // namespace welltest::validation
