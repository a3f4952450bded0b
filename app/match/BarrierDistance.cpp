/*
 * Measures and changes how far a barrier's line lies from a well, directly in the JSON model. The
 * getter and the setter both go through offsetOf, which reads the two points with their checks and
 * yields a normal and a distance. The setter must call it before writing, because its own access
 * to the points is unchecked.
 */
#include "match/BarrierDistance.h"

#include <cmath>
#include <regex>

#include "model/ModelFile.h"

namespace welltest::app {

namespace {

std::string pathOf(int barrier) { return "/barriers/" + std::to_string(barrier) + "/distance"; }

Point pointAt(const nlohmann::json& model, int barrier, const char* key) {
    const nlohmann::json::json_pointer at("/barriers/" + std::to_string(barrier) + "/" + key);
    if (!model.contains(at)) throw ModelError(pathOf(barrier), "the model file has no barrier " + std::to_string(barrier));
    const nlohmann::json& p = model.at(at);
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
        throw ModelError(pathOf(barrier), std::string("the barrier's ") + key + " is not a point [x, y]");
    return {p[0].get<double>(), p[1].get<double>()};
}

// Unit normal of the barrier's line pointing from the well to the line, and
// the distance along it.
struct Offset {
    Point normal;
    double distance = 0.0;
};

Offset offsetOf(const nlohmann::json& model, int barrier, Point well) {
    const Point a = pointAt(model, barrier, "start"), b = pointAt(model, barrier, "end");
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (!(length > 0.0)) throw ModelError(pathOf(barrier), "the barrier's start and end coincide");
    // For a start (0, 100), an end (200, 100) and a well at (0, 0), n is (0, 1) and d is 100.
    Point n{-(b.y - a.y) / length, (b.x - a.x) / length};
    double d = (a.x - well.x) * n.x + (a.y - well.y) * n.y;
    // With the well at (0, 300) instead, d is -200; flipping both makes the normal point from well
    // to line again.
    if (d < 0.0) {
        n = {-n.x, -n.y};
        d = -d;
    }
    // So close to the line, the sign of d, and with it the side, would be rounding noise.
    if (d < 1e-9 * length)
        throw ModelError(pathOf(barrier), "the well lies on the line of the barrier, so its distance cannot be varied");
    return {n, d};
}

}  // namespace

std::optional<int> barrierDistanceIndex(const std::string& path) {
    // Six digits at most keep stoi within int.
    static const std::regex form("/barriers/(0|[1-9][0-9]{0,5})/distance");
    std::smatch m;
    if (!std::regex_match(path, m, form)) return std::nullopt;
    return std::stoi(m[1].str());
}

double barrierDistance(const nlohmann::json& model, int barrier, Point well) {
    return offsetOf(model, barrier, well).distance;
}

void setBarrierDistance(nlohmann::json& model, int barrier, Point well, double distance) {
    const Offset o = offsetOf(model, barrier, well);
    const double shift = distance - o.distance;
    for (const char* key : {"start", "end"}) {
        nlohmann::json& p = model["barriers"][barrier][key];
        p[0] = p[0].get<double>() + shift * o.normal.x;
        p[1] = p[1].get<double>() + shift * o.normal.y;
    }
}

}  // namespace welltest::app
