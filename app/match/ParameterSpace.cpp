/*
 * Turns the free parameters of a match into checked unknowns with a start, bounds, scale and step,
 * and carries values between their own units, the scaled unknowns and the model document. The
 * constructor does all the checking and fills two lists with one entry per parameter in the order
 * given; every later method relies on that order for its index. A fit takes the start values,
 * scales them, moves in the scaled space, scales back and asks for a document with the new values.
 * The stored model is never altered, since each document is a fresh copy. Barrier distances take a
 * separate route in reading and writing, measured from one fixed well position.
 */
#include "match/ParameterSpace.h"

#include <cmath>
#include <set>
#include <sstream>
#include <stdexcept>

#include "match/BarrierDistance.h"
#include "model/ModelFile.h"
#include "model/ModelLimits.h"
#include "model/ModelParameter.h"

namespace welltest::app {

namespace {

// Six significant digits, the stream's default, so 1234567 reads 1.23457e+06; used for messages
// only.
std::string text(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string lastToken(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name of list entry /wells/N, /zones/N, /barriers/N: its "name", else "N".
std::string entryName(const nlohmann::json& model, const std::string& list, const std::string& path) {
    // The closing slash makes this match a whole list name, not merely the beginning of a longer
    // one.
    const std::string head = "/" + list + "/";
    if (path.rfind(head, 0) != 0) return "";
    // For /wells/2/skin this is "2". With no later slash the count is huge and substr stops at the
    // end of the path. An entry without a name is then shown as wells[2].
    const std::string index = path.substr(head.size(), path.find('/', head.size()) - head.size());
    const nlohmann::json::json_pointer at(head + index + "/name");
    if (model.contains(at) && model.at(at).is_string()) return model.at(at).get<std::string>();
    return list + "[" + index + "]";
}

}  // namespace

void labelParameter(ResolvedParameter& p, const nlohmann::json& model) {
    struct Known {
        const char* field;
        const char* label;
        const char* unit;
    };
    // Looked up by the last part of the path alone, so a field has one entry wherever it stands in
    // the model; the special cases further down look at the rest of the path.
    static const Known known[] = {
        {"permeability", "k", "mD"},         {"skin", "S", ""},
        {"storage", "C", "m³/MPa"},          {"halfLength", "xf", "m"},
        {"initialPressure", "pi", "MPa"},    {"distance", "L", "m"},
        {"conductivity", "Fc", "mD·m"},      {"radius", "r", "m"},
        {"thickness", "h", "m"},             {"porosity", "φ", ""},
        {"permeabilityMultiplier", "k×", ""}, {"storageMultiplier", "φct×", ""},
        {"anisotropyRatio", "kx/ky", ""},    {"storativity", "storativity", ""},
        {"omega", "ω", ""},                  {"lambda", "λ", ""},
        {"nonDarcySkin", "D", "d/m³"},
    };
    const std::string field = lastToken(p.path);
    std::string label = field;
    for (const Known& k : known)
        if (field == k.field) {
            label = k.label;
            p.unit = k.unit;
        }
    // Of the radii only the outer boundary's counts, as a well's radius is not something the
    // pressure front has to reach.
    p.distance = field == "distance" || p.path == "/boundary/radius";
    // Which well, zone or barrier, where the model has more than one.
    for (const char* list : {"wells", "zones", "barriers", "conductiveSegments"}) {
        const std::string name = entryName(model, list, p.path);
        // Empty when the path is not under this list, so at most one of the four adds a name.
        if (name.empty()) continue;
        const bool several = model.contains(list) && model.at(list).is_array() && model.at(list).size() > 1;
        // A lone well goes unnamed, but a zone, barrier or segment is named even when it is the
        // only one, as in "L (F1)".
        if (several || std::string(list) != "wells") label += " (" + name + ")";
    }
    if (p.path.find("/fracture/") != std::string::npos && field == "conductivity") label = "Fc";
    if (p.path.find("/changingStorage/") != std::string::npos) {
        // The table holds neither of these fields, so the unit is set here too; the comma keeps
        // both assignments under the condition.
        if (field == "pressure") label = "Cφ", p.unit = "MPa";
        if (field == "time") label = "α", p.unit = "h";
    }
    // A label given by the user wins, while the unit and the distance flag are set regardless.
    if (p.label.empty()) p.label = label;
}

// The order matters: the start decides the default scale, scale and start give the default bounds,
// and the typical size needs the final bounds. The first failing parameter throws, so no
// half-checked space is ever left behind.
ParameterSpace::ParameterSpace(const nlohmann::json& model, const std::vector<FreeParameter>& parameters, Point well)
    : model_(model), well_(well) {
    std::set<std::string> seen;
    for (const FreeParameter& given : parameters) {
        ResolvedParameter p;
        p.path = given.path;
        p.label = given.label;
        if (!seen.insert(p.path).second) throw ModelError(p.path, "is a free parameter twice");
        p.barrier = barrierDistanceIndex(p.path);
        // Read even when a start is given, so the path is tried against the model in either case.
        const double current = p.barrier ? barrierDistance(model_, *p.barrier, well_) : modelNumber(model_, p.path);
        p.start = given.start.value_or(current);
        labelParameter(p, model_);

        // A skin can be negative, so it is not put on a log scale by default even when its start
        // is positive.
        const bool signed_ = lastToken(p.path) == "skin";
        // The rate-dependent skin D is often 0 and its effect linear in D:
        // linear by default, from 0 to ten times its start (or the range's top).
        const bool nonDarcy = lastToken(p.path) == "nonDarcySkin";
        // A permeability starting at 200 without bounds becomes log-scaled; given a minimum of 0
        // it becomes linear, and then needs a maximum as well.
        p.scale = given.scale.value_or(p.start > 0.0 && !signed_ && !nonDarcy && !(given.lower && *given.lower <= 0.0)
                                           ? ParameterScale::log
                                           : ParameterScale::linear);
        if (p.scale == ParameterScale::log) {
            if (!(p.start > 0.0))
                throw ModelError(p.path, "a log-scale parameter needs a positive start (got " + text(p.start) + ")");
            // Two decades either way: a start of 200 gives 2 to 20000. The cases below replace
            // this for parameters with narrower or wider ranges.
            p.lower = given.lower.value_or(p.start / 100.0);
            p.upper = given.upper.value_or(p.start * 100.0);
            // The fissures' share and the interporosity coefficient: λ is
            // known only to its order of magnitude at the start, ω cannot
            // pass 1; neither default bound leaves the model file's range.
            if (lastToken(p.path) == "lambda") {
                // A start of 5e-8 gives 5e-11 to 5e-5 unless a limit cuts in sooner. Bounds given
                // by the user are taken as they are, without clipping.
                p.lower = given.lower.value_or(std::max(limits::lambda.low, p.start / 1000.0));
                p.upper = given.upper.value_or(std::min(limits::lambda.high, p.start * 1000.0));
            } else if (p.path.find("/changingStorage/") != std::string::npos) {
                const ValueRange& range =
                    lastToken(p.path) == "time" ? limits::redistributionTime : limits::redistributionPressure;
                p.lower = given.lower.value_or(std::max(range.low, p.start / 100.0));
                p.upper = given.upper.value_or(std::min(range.high, p.start * 100.0));
            } else if (p.path.rfind("/barriers/", 0) == 0 && lastToken(p.path) == "permeabilityMultiplier") {
                // A leaky fault's k_f / k: known to its order of magnitude,
                // and a fault no longer at 1.
                const ValueRange& range = limits::faultPermeabilityMultiplier;
                // A start of 0.01 gives a lower bound of 1e-5, and an upper one of 10 or the
                // range's top, whichever is smaller.
                p.lower = given.lower.value_or(p.start / 1000.0);
                p.upper = given.upper.value_or(std::min(range.high, p.start * 1000.0));
            } else if (lastToken(p.path) == "omega") {
                p.lower = given.lower.value_or(std::max(limits::omega.low, p.start / 100.0));
                p.upper = given.upper.value_or(std::min(limits::omega.high, p.start * 100.0));
            }
            // Reached by a given minimum of 0 or less together with an explicit log scale, since
            // ln x has no finite value there.
            if (!(p.lower > 0.0))
                throw ModelError(p.path, "a log-scale parameter needs a positive lower bound (got " + text(p.lower) +
                                             "); give \"scale\": \"linear\" for a quantity of either sign");
        } else if (nonDarcy) {
            p.lower = given.lower.value_or(0.0);
            // Ten times a start of 0 would leave an empty range, hence the range's top in that
            // case.
            p.upper = given.upper.value_or(p.start > 0.0 ? std::min(limits::nonDarcySkin.high, 10.0 * p.start)
                                                         : limits::nonDarcySkin.high);
            if (!(p.lower >= 0.0))
                throw ModelError(p.path, "the rate-dependent skin's lower bound must be at least 0 (got " + text(p.lower) + ")");
        } else {
            // No default can be derived here: a start that is 0 or negative gives no usable range
            // when multiplied.
            if (!given.lower || !given.upper)
                throw ModelError(p.path, "a linear-scale parameter needs both bounds (min and max)");
            p.lower = *given.lower;
            p.upper = *given.upper;
        }
        if (!(p.upper > p.lower))
            throw ModelError(p.path, "its bounds are empty: min " + text(p.lower) + " is not below max " + text(p.upper));
        // This covers derived bounds too, because clipping to a limit can leave the model's own
        // value outside them.
        if (!(p.start >= p.lower && p.start <= p.upper))
            throw ModelError(p.path, "the bounds [" + text(p.lower) + ", " + text(p.upper) + "] exclude the start " +
                                         text(p.start) + (given.start ? "" : " (the model's value)"));
        // The log branch has already ensured this; a barrier on a linear scale could otherwise
        // come this far with a minimum of 0.
        if (p.barrier && !(p.lower > 0.0))
            throw ModelError(p.path, "a barrier's distance needs a positive lower bound (got " + text(p.lower) + ")");
        // The share of the span keeps s above zero when the start is 0: bounds -5 to 20 then give
        // 2.5. A log scale does not use it.
        p.typical = given.typical ? *given.typical : std::max(std::fabs(p.start), (p.upper - p.lower) / 10.0);
        p.step = given.step.value_or(kFiniteDifferenceStep);
        // Remembers that the user chose the step, so that findRemeshing does not replace it with
        // the larger one for geometry.
        explicitStep_.push_back(given.step.has_value());
        parameters_.push_back(p);
    }
}

// On a log scale x must be positive: 200 becomes about 5.298. On a linear one with s = 2.5, 5
// becomes 2.
double ParameterSpace::toScaled(std::size_t i, double x) const {
    const ResolvedParameter& p = parameters_[i];
    return p.scale == ParameterScale::log ? std::log(x) : x / p.typical;
}

double ParameterSpace::fromScaled(std::size_t i, double u) const {
    const ResolvedParameter& p = parameters_[i];
    return p.scale == ParameterScale::log ? std::exp(u) : u * p.typical;
}

// Values are matched to parameters by position, so x must not hold more entries than there are
// parameters; the count is not checked here.
std::vector<double> ParameterSpace::toScaled(const std::vector<double>& x) const {
    std::vector<double> u(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) u[i] = toScaled(i, x[i]);
    return u;
}

std::vector<double> ParameterSpace::fromScaled(const std::vector<double>& u) const {
    std::vector<double> x(u.size());
    for (std::size_t i = 0; i < u.size(); ++i) x[i] = fromScaled(i, u[i]);
    return x;
}

std::vector<double> ParameterSpace::startValues() const {
    std::vector<double> x;
    for (const ResolvedParameter& p : parameters_) x.push_back(p.start);
    return x;
}

nlohmann::json ParameterSpace::modelAt(const std::vector<double>& values) const {
    if (values.size() != parameters_.size())
        throw std::invalid_argument("modelAt: " + std::to_string(values.size()) + " values for " +
                                    std::to_string(parameters_.size()) + " parameters");
    // Works on a copy, so calls do not build on each other and each starts from the model as first
    // given.
    nlohmann::json doc = model_;
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        const ResolvedParameter& p = parameters_[i];
        if (p.barrier) setBarrierDistance(doc, *p.barrier, well_, values[i]);
        else setModelNumber(doc, p.path, values[i]);
    }
    return doc;
}

// Reads by the same route as the constructor's current value, so a value set by modelAt is looked
// up where it was written.
double ParameterSpace::valueIn(const nlohmann::json& model, std::size_t i) const {
    const ResolvedParameter& p = parameters_[i];
    return p.barrier ? barrierDistance(model, *p.barrier, well_) : modelNumber(model, p.path);
}

}  // namespace welltest::app
