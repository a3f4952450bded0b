// A model file read as a case of the analytical catalogue, or refused with
// the feature that has no analytical form.
//
// What maps: one liquid producing well (vertical, or with a two-wing
// vertical fracture), any number of observation wells (no rate) and a
// homogeneous, isotropic reservoir bounded by a circle centred on the
// active well, by a rectangle (any orientation, the well anywhere inside,
// each edge no-flow or constant-pressure) or by a circular sector (two
// sealing faults at any angle closed by a sealing arc about their apex, the
// wells within 0.8 of its radius). A negative skin becomes the
// effective radius r_w e^{−S} (skin 0 on it), as the numerical engine
// builds it; a fracture's conductivity k_f w gives F_CD = k_f w / (k x_f),
// also in an anisotropic reservoir, where the reference length is the
// stretched fracture's half-length x_f' (ModelMapping.cpp derives it).
// A fissured reservoir (doublePorosity) keeps ω, its λ referred from the
// first well's radius to the reference length; a changing storage maps C_φ
// onto the pressure scale of each rate step (the simulator's C_φ, with the
// step's sign, does not scale with the rate: each step's C_φD is on its own
// |Δq|). Sealing barriers become image walls (BarrierWalls.h); one leaky
// line in a circle the model does not reach, the leaky fault (LeakyFault.h).
// A rate-dependent skin D of the active well (not with a changing storage)
// adds a D q_sf|q_sf| on the sand-face rate.
#pragma once

#include <string>
#include <vector>

#include "analytical/NonDarcySuperposition.h"
#include "analytical/RateSuperposition.h"
#include "model/Model.h"

namespace welltest::app {

// The catalogue case of each well of the model (the pressure at that
// well's place, answering the active well's rates).
struct AnalyticalModel {
    std::vector<analytic::DimensionalCase> wells;  // one per model well, in order
    std::size_t activeWell = 0;
    std::vector<analytic::RatePeriod> periods;     // the active well's
    // The active well's rate-dependent skin (scale 0: none); the drawdowns
    // are then solved in time on the sand-face rate (NonDarcySuperposition).
    analytic::NonDarcyWell nonDarcy;
    // The rate change (m³/d) the wells' changing-storage C_φD is on (0:
    // none); a step of another size |Δq| takes C_φD · storageChangeStep / |Δq|.
    double storageChangeStep = 0.0;
    std::vector<std::string> notes;                // what was assumed, for the user
    std::string description;                       // "vertical well, closed circle r_e = 1000 m"
};

// Throws ModelError naming the field (path) whose feature the catalogue
// cannot hold.
AnalyticalModel analyticalModel(const Model& model);

// The refusal of a feature the catalogue has no form for: a ModelError
// naming the field, in the words every refusal of the engine uses.
[[noreturn]] void refuseWithoutAnalyticalForm(const std::string& path, const std::string& feature);

}  // namespace welltest::app
