// The numerical model's own discretisation error on the fitted parameters.
// The fitted model is run once more, refined (1.5 times the nodes in each
// direction: a mesh 1.5 times finer, 1.5 times the elements around each
// well and refinement circles closer by the same factor; twice the time
// steps per decade). One Gauss-Newton step on the refined model's residuals
// from the fit is the shift that refinement would make:
//
//   δu = −J⁺ (r_refined(u*) − r(u*)),
//
// J the Jacobian at the fit in the scaled unknowns, J⁺ its pseudo-inverse
// (at the fit Jᵀ r(u*) = 0, so this is the step on r_refined itself). The
// shift is the part of the coarse model's error that the refinement
// removes; the refined model keeps the rest. With an error that falls as
// the square of the step and the element size (BDF2 in time, linear
// elements), refining by a factor r removes 1 − 1/r² of it, so the whole
// error of the fit is
//
//   E = δu / (1 − 1/r²),   r = 1.5 (the smaller of the two factors): E = 1.8 δu,
//
// an upper estimate where the time steps (r = 2) dominate. E is a bias,
// not a scatter: the match adds |E| to the noise's half-width (not
// root-sum-square, which would let a bias of the size of the noise push
// the truth out) in the interval it reports.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "match/ForwardRuns.h"
#include "match/MatchSettings.h"
#include "match/MeasuredData.h"
#include "match/ParameterSpace.h"
#include "model/Model.h"
#include "model/UnitSystem.h"

namespace welltest::app {

// 1 / (1 − 1/1.5²): the whole discretisation error per unit of shift.
inline constexpr double kDiscretisationErrorPerShift = 1.8;

struct RefinedModel {
    nlohmann::json document;
    std::string description;  // what was refined, from what to what
};

// The model document refined as above. Steps per decade are doubled, or
// raised as far as the library's 1000 time nodes allow (said in the
// description). Throws ModelError when the refined model is refused.
// `shown`: the units its description quotes the mesh's sizes in (the
// document itself is metric).
RefinedModel refinedModel(const nlohmann::json& model, UnitSystem shown = UnitSystem::metric);

struct DiscretisationEstimate {
    bool estimated = false;
    std::string reason;        // what was refined, or why there is no estimate
    std::vector<double> shift; // per parameter, δu in the scaled unknowns
    int runs = 0;
    double seconds = 0.0;
};

// The estimate for the fitted document `fitted` at u (residuals `residuals`,
// Jacobian J), its refined run made by `runner` for well `well`, the refined
// residuals computed against `data` as the match's misfit does.
DiscretisationEstimate estimateDiscretisationShift(const nlohmann::json& fitted, const ParameterSpace& parameters,
                                                   const MeasuredData& data, const std::vector<FlowPeriod>& periods,
                                                   const MatchSettings& settings, int well,
                                                   const std::vector<std::vector<double>>& J,
                                                   const std::vector<double>& residuals, ForwardRunner& runner,
                                                   UnitSystem shown = UnitSystem::metric);

}  // namespace welltest::app
