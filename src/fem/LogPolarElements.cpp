#include "fem/LogPolarElements.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "fem/StepSystem.h"

namespace welltest {

namespace {

// Longest edge over the nodes' least distance from the centre, at most.
constexpr double kMaxRelativeSize = 1.0 / 3.0;
// Of the distance to the nearest other well. Measured on an observation well
// 150 m away (its first Δp above 10⁻³ MPa, in the far tail of the
// producer's front): mapped to it, 0.42 % low; to a third of the way,
// 0.22 %; linear everywhere, 0.18 %; to half the way, 0.38 %.
constexpr double kReachToOtherWell = 1.0 / 3.0;

// Seven-point degree-5 rule on the reference triangle (Radon): barycentric
// points and weights summing to 1.
struct QuadraturePoint {
    double l1, l2, l3, weight;
};
constexpr double kA1 = 0.0597158717897698, kB1 = 0.4701420641051151;
constexpr double kA2 = 0.7974269853530873, kB2 = 0.1012865073234563;
constexpr double kW1 = 0.1323941527885062, kW2 = 0.1259391805448271;
constexpr std::array<QuadraturePoint, 7> kRule{{{1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 0.225},
                                                {kA1, kB1, kB1, kW1},
                                                {kB1, kA1, kB1, kW1},
                                                {kB1, kB1, kA1, kW1},
                                                {kA2, kB2, kB2, kW2},
                                                {kB2, kA2, kB2, kW2},
                                                {kB2, kB2, kA2, kW2}}};

double wrapAngle(double a) {
    while (a > std::numbers::pi) a -= 2.0 * std::numbers::pi;
    while (a <= -std::numbers::pi) a += 2.0 * std::numbers::pi;
    return a;
}

}  // namespace

LogPolarElements mapNearWellElements(const EngineModel& model) {
    LogPolarElements out;
    out.indexOf.assign(std::max(model.elementCount, 0), -1);
    if (model.anisotropyRatio != 1.0) return out;
    struct Centre {
        DataPoint at;
        double reach;  // mapped triangles lie within this distance
    };
    std::vector<Centre> centres;
    const int count = std::min<int>(model.wellCount, static_cast<int>(model.wells.size()));
    for (int w = 0; w < count; ++w) {
        const WellRecord& well = model.wells[w];
        // Only a well that flows makes the flow radial about it: around a
        // shut-in observation well the field is the producer's, smooth in
        // x and y, and its own polar coordinates would only add error.
        bool flows = false;
        for (int p = 0; p < std::min(well.periodCount, kMaxFlowPeriods); ++p) flows |= well.periodRates[p] != 0.0;
        if (well.type != 0 || !(well.radius > 0.0) || !flows) continue;
        double reach = std::numeric_limits<double>::infinity();
        for (int o = 0; o < count; ++o)
            if (o != w && model.wells[o].type != 2)
                reach = std::min(reach, kReachToOtherWell * std::hypot(model.wells[o].centre.x - well.centre.x,
                                                                       model.wells[o].centre.y - well.centre.y));
        centres.push_back({well.centre, reach});
    }
    if (centres.empty()) return out;

    const std::vector<DataPoint>& nodes = model.nodeTable;
    for (int e = 1; e <= model.elementCount; ++e) {
        const std::array<int, 3>& n = model.elementTable[e];
        const double gx = (nodes[n[0]].x + nodes[n[1]].x + nodes[n[2]].x) / 3.0;
        const double gy = (nodes[n[0]].y + nodes[n[1]].y + nodes[n[2]].y) / 3.0;
        const Centre* nearestCentre = nullptr;
        double nearest = std::numeric_limits<double>::infinity();
        for (const Centre& c : centres) {
            const double d = std::hypot(gx - c.at.x, gy - c.at.y);
            if (d < nearest) nearest = d, nearestCentre = &c;
        }
        const DataPoint* centre = &nearestCentre->at;
        double least = std::numeric_limits<double>::infinity(), farthest = 0.0, longest = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double d = std::hypot(nodes[n[i]].x - centre->x, nodes[n[i]].y - centre->y);
            least = std::min(least, d);
            farthest = std::max(farthest, d);
            const DataPoint& a = nodes[n[i]];
            const DataPoint& b = nodes[n[(i + 1) % 3]];
            longest = std::max(longest, std::hypot(a.x - b.x, a.y - b.y));
        }
        if (!(least > 0.0) || longest > kMaxRelativeSize * least || farthest > nearestCentre->reach) continue;

        LogPolarElement m;
        const double theta0 = std::atan2(nodes[n[0]].y - centre->y, nodes[n[0]].x - centre->x);
        for (int i = 0; i < 3; ++i) {
            const double dx = nodes[n[i]].x - centre->x, dy = nodes[n[i]].y - centre->y;
            m.w[i] = {0.5 * std::log(dx * dx + dy * dy), theta0 + wrapAngle(std::atan2(dy, dx) - theta0)};
        }
        const double x1 = m.w[0][0], y1 = m.w[0][1], x2 = m.w[1][0], y2 = m.w[1][1], x3 = m.w[2][0], y3 = m.w[2][1];
        // Signed, as in the plain assembly: the map keeps the orientation.
        m.area = 0.5 * (x2 * y3 + x1 * y2 + x3 * y1 - x2 * y1 - x3 * y2 - x1 * y3);
        const double b[3] = {(y2 - y3) / (2 * m.area), (y3 - y1) / (2 * m.area), (y1 - y2) / (2 * m.area)};
        const double c[3] = {(x3 - x2) / (2 * m.area), (x1 - x3) / (2 * m.area), (x2 - x1) / (2 * m.area)};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m.conduction[3 * i + j] = b[i] * b[j] + c[i] * c[j];
        for (const QuadraturePoint& q : kRule) {
            const double l[3] = {q.l1, q.l2, q.l3};
            const double xi = l[0] * x1 + l[1] * x2 + l[2] * x3;
            const double jacobian = std::exp(2.0 * xi);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) m.capacity[3 * i + j] += q.weight * m.area * l[i] * l[j] * jacobian;
        }
        out.indexOf[e - 1] = static_cast<int>(out.elements.size());
        out.elements.push_back(m);
    }
    return out;
}

double mappedEdgeLength(const LogPolarElement& element, int i, int j) {
    const double xa = element.w[i][0], xb = element.w[j][0];
    const double length = std::hypot(xb - xa, element.w[j][1] - element.w[i][1]);
    const double d = xb - xa;
    // The mean of e^ξ along the segment, (e^{ξb} − e^{ξa}) / (ξb − ξa).
    const double mean = std::fabs(d) < 1e-12 ? std::exp(0.5 * (xa + xb)) : (std::exp(xb) - std::exp(xa)) / d;
    return length * mean;
}

}  // namespace welltest
