/*
 * Turns numbers and ranges into message text, and throws ModelError when a value, or a combination
 * of values, is out of bounds. checkRange and checkRangeInUnits judge one number and return it for
 * use, the latter converted to metric. checkModelLimits then works on a filled Model, whose
 * lengths are in metres whatever the file's units, and converts back only to word a message.
 * Nothing is kept between calls, and the first limit broken ends the check.
 */
#include "model/ModelLimits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "model/GasValidity.h"
#include "model/ModelFile.h"
#include "model/TimeNodes.h"
#include "output/NumberText.h"

namespace welltest::app {

std::string numberText(double v) {
    if (!std::isfinite(v)) return shortest(v);
    // Plain digits where they read easily, powers of ten beyond.
    const double a = std::fabs(v);
    // The notation is chosen here because to_chars, left to itself, takes the shorter one and
    // would show 100000 as 1e+05. Zero needs its own test, as it lies below 1e-4.
    const bool plain = a == 0.0 || (a >= 1e-4 && a < 1e7);
    char buf[64];
    // Passing no precision is what makes to_chars give the shortest digits that read back as v. It
    // writes no terminator, so the string has to end at r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, plain ? std::chars_format::fixed : std::chars_format::scientific);
    return std::string(buf, r.ptr);
}

std::string approxText(double v, double bound) {
    char buf[40];
    // Each try is read back and compared with the bound as a reader would see it. For 0.99999
    // against 1, four digits give "1", no longer below the bound, so five are used. A v equal to
    // the bound must also read back as equal; where 16 digits do not manage that, numberText gives
    // it in full.
    for (int digits = 4; digits < 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        const double shown = std::strtod(buf, nullptr);
        if ((shown < bound) == (v < bound) && (shown > bound) == (v > bound)) return buf;
    }
    return numberText(v);
}

std::string rangeText(const ValueRange& r) {
    // With one open end both words change, so that the closed end is spelled out too: "above 0 and
    // at most 5", "at least 0 and below 5". "between" is kept for two closed ends.
    const std::string lowWord = r.lowOpen ? "above " : r.highOpen ? "at least " : "between ";
    const std::string highWord = r.highOpen ? " and below " : r.lowOpen ? " and at most " : " and ";
    std::string text = lowWord + numberText(r.low) + highWord + numberText(r.high);
    if (*r.unit) text += std::string(" ") + r.unit;
    return text;
}

double checkRange(double v, const ValueRange& r, const std::string& path) {
    const bool above = r.lowOpen ? v > r.low : v >= r.low;
    const bool below = r.highOpen ? v < r.high : v <= r.high;
    // Negating the whole test refuses NaN as well, since NaN fails both comparisons; testing for v
    // < low or v > high would let it through.
    if (!(above && below)) throw ModelError(path, "must be " + rangeText(r) + " (got " + numberText(v) + ")");
    return v;
}

namespace {

// Relative rounding of a conversion there and back.
constexpr double kConversionRounding = 1e-12;

// The nearest number of `digits` significant digits on the inner side of a
// bound: above it for a low bound, below it for a high one.
double roundedInwards(double v, bool low, int digits = 5) {
    // Zero has no leading digit to count from: its log10 is minus infinity.
    if (v == 0.0 || !std::isfinite(v)) return v;
    // One unit of the last digit kept. 100 m is about 328.084 ft: step is 0.01 and steps about
    // 32808.4, so a low bound becomes 328.09 and a high one 328.08. Negative bounds also move
    // inwards, because ceil and floor follow the number line and not the magnitude.
    const double step = std::pow(10.0, std::floor(std::log10(std::fabs(v))) - (digits - 1));
    const double steps = v / step;
    const double nearest = std::round(steps);
    // Rounding in pow and the division can turn a bound of few digits into a hair over 50000
    // steps; ceil would then shift it by a whole step, so a near-integer is taken as that integer.
    const double n = std::fabs(steps - nearest) < 1e-9 * std::fabs(steps) ? nearest : low ? std::ceil(steps) : std::floor(steps);
    char text[40];
    // Going through text yields the double closest to the short decimal, so numberText prints
    // 328.09 without the residue of the multiplication.
    std::snprintf(text, sizeof text, "%.*g", digits, n * step);
    return std::strtod(text, nullptr);
}

}  // namespace

ValueRange rangeInUnits(const ValueRange& range, UnitSystem units) {
    if (units == UnitSystem::metric) return range;
    const auto unit = rangeUnitOf(range.unit);
    if (!unit) return range;
    ValueRange out = range;
    // Each end is rounded as the end it was, which relies on the conversion keeping the order of
    // low and high. Open ends stay open through the copy.
    out.low = roundedInwards(fromMetric(range.low, unit->quantity, units), true);
    out.high = roundedInwards(fromMetric(range.high, unit->quantity, units), false);
    out.unit = unit->fieldUnit;
    return out;
}

double checkRangeInUnits(double v, const ValueRange& range, UnitSystem units, const std::string& path) {
    if (units == UnitSystem::metric) return checkRange(v, range, path);
    const auto unit = rangeUnitOf(range.unit);
    const double metric = unit ? toMetric(v, unit->quantity, units) : v;
    // A closed bound written in field units, as summary.json writes it back
    // (0.01 m as 0.03280839895013123 ft), may convert to a hair outside it.
    const double low = range.lowOpen ? range.low : range.low - kConversionRounding * std::fabs(range.low);
    // The slack is relative, so a closed bound of 0 gets none. Open ends get none either: their
    // bound itself must stay refused.
    const double high = range.highOpen ? range.high : range.high + kConversionRounding * std::fabs(range.high);
    const bool above = range.lowOpen ? metric > low : metric >= low;
    const bool below = range.highOpen ? metric < high : metric <= high;
    if (!(above && below))
        throw ModelError(path, "must be " + rangeText(rangeInUnits(range, units)) + " (got " + numberText(v) + ")");
    // Not clamped: a value accepted through the slack is returned a hair outside the closed bound.
    return metric;
}

namespace {

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

double distanceToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // Position of the nearest point along the segment, 0 at a and 1 at b; the clamp makes points
    // beyond an end measure to that end. A segment of zero length counts as the point a, which
    // avoids dividing by zero.
    const double t = length2 > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return distance(p, {a.x + t * dx, a.y + t * dy});
}

std::string indexed(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

void checkVertexCount(const Model& m) {
    std::size_t vertices = m.boundary.points.size();
    for (const Zone& z : m.zones) vertices += z.polygon.size();
    // A barrier counts four corners whatever its form. One barrier and one segment inside a
    // four-point boundary make 4 + 4 + 2 = 10, before any wells.
    vertices += 4 * m.barriers.size() + 2 * m.segments.size();
    for (const Well& w : m.wells) vertices += w.path.size() + 3 * w.fractures.size() + (w.kind == WellKind::fractured ? 2 : 0);
    if (vertices > limits::maxVertices)
        throw ModelError("", "the model has " + std::to_string(vertices) +
                                 " vertices (boundary, zone polygons, barrier strips, segments, fractures); each becomes a "
                                 "mesh node, and at most " + std::to_string(limits::maxVertices) + " are allowed");
}

// Every flow period needs a time node inside it, or its log-log data are
// one point: the first node comes before the end of the shortest period.
void checkFirstTime(const Model& m) {
    const double first = reportedFirstTime(m);
    double shortest = std::numeric_limits<double>::infinity();
    std::string where;
    for (std::size_t i = 0; i < m.wells.size(); ++i)
        for (std::size_t p = 0; p < m.wells[i].flowPeriods.size(); ++p)
            if (m.wells[i].flowPeriods[p].duration < shortest) {
                // The strict comparison keeps the first of several equally short periods, so the
                // message names the earliest in file order.
                shortest = m.wells[i].flowPeriods[p].duration;
                where = indexed(indexed("wells", i) + ".flowPeriods", p);
            }
    // Equality is refused too, as a node exactly at the end is not inside the period. Without any
    // flow period, shortest stays infinite and a finite first time passes.
    if (first >= shortest)
        throw ModelError("schedule.firstTime", "puts the first time reported at " + numberText(first) +
                                                   " h, not before the end of the shortest flow period (" + where + ", " +
                                                   numberText(shortest) + " h), which would have no result inside it; "
                                                   "lower schedule.firstTime");
}

// Needed although each field has its own range: 1e7 mD·m over 0.01 mD and 50 m are each allowed,
// yet give 1e7 / 0.5 = 2e7. The caller must pass a positive permeability and length. The length is
// the half-length for a well's fracture and the full length for a segment.
void checkDimensionlessConductivity(double conductivity, double length, double permeability, const std::string& path) {
    const double f = conductivity / (permeability * length);
    if (f > limits::maxDimensionlessConductivity)
        throw ModelError(path, "gives a dimensionless conductivity C/(k·L) of " + approxText(f, limits::maxDimensionlessConductivity) + ", above " +
                                   numberText(limits::maxDimensionlessConductivity) +
                                   ": from about 300 on a fracture already acts as infinitely conductive, and the "
                                   "contrast beyond costs the linear solve its precision; lower it");
}

// A length for a message, in the model's units.
std::string lengthText(double metres, double boundMetres, UnitSystem units) {
    // The bound is converted as well, so the digits are chosen in the unit shown: 0.99999 m
    // against 1 m reads 3.2808 ft, below the 3.28084 ft it is compared with.
    return approxText(fromMetric(metres, Quantity::length, units), fromMetric(boundMetres, Quantity::length, units)) + " " +
           unitName(Quantity::length, units);
}

std::string shortestLengthText(UnitSystem units) {
    return units == UnitSystem::metric ? numberText(limits::minFeatureLength) + " m"
                                       : approxText(fromMetric(limits::minFeatureLength, Quantity::length, units), 0.0) + " " +
                                             unitName(Quantity::length, units);
}

void checkConductivities(const Model& m) {
    const double k = m.reservoir.permeability;
    for (std::size_t i = 0; i < m.wells.size(); ++i) {
        const Well& w = m.wells[i];
        const std::string path = indexed("wells", i);
        if (w.kind == WellKind::fractured)
            checkDimensionlessConductivity(w.fracture.conductivity, w.fracture.halfLength, k, path + ".fracture.conductivity");
        for (std::size_t f = 0; f < w.fractures.size(); ++f)
            checkDimensionlessConductivity(w.fractures[f].conductivity, w.fractures[f].halfLength, k,
                                           indexed(path + ".fractures", f) + ".conductivity");
    }
    for (std::size_t s = 0; s < m.segments.size(); ++s) {
        const ConductiveSegment& seg = m.segments[s];
        const double length = distance(seg.start, seg.end);
        const std::string path = indexed("conductiveSegments", s);
        // Comes before the conductivity check, which divides by this length; coinciding ends would
        // make it zero.
        if (length < limits::minFeatureLength)
            throw ModelError(path + ".end", "lies " + lengthText(length, limits::minFeatureLength, m.units) +
                                                " from start; a conductive segment must be at least " +
                                                shortestLengthText(m.units) + " long");
        checkDimensionlessConductivity(seg.conductivity, length, k, path + ".conductivity");
    }
}

// A barrier is a strip of its width around its trace; one whose strip lies
// inside another's would leave no sub-domain of its own.
void checkBarriers(const Model& m) {
    for (std::size_t i = 0; i < m.barriers.size(); ++i) {
        const Barrier& b = m.barriers[i];
        const double length = distance(b.start, b.end);
        const std::string path = indexed("barriers", i);
        if (length < limits::minFeatureLength)
            throw ModelError(path + ".end", "lies " + lengthText(length, limits::minFeatureLength, m.units) +
                                                " from start; a barrier must be at least " + shortestLengthText(m.units) + " long");
        // Applies to strips alone; for other forms the minimum length above is the only demand on
        // the trace.
        if (b.form == FaultForm::strip && length <= b.width)
            throw ModelError(path, "is " + lengthText(length, b.width, m.units) + " long and " +
                                       (m.units == UnitSystem::metric ? numberText(b.width) + " m"
                                                                      : lengthText(b.width, 0.0, m.units)) +
                                       " wide; a fault trace must be longer than its width");
    }
    // A fault line's "strip" is the snapping distance of the geometry.
    const auto along = [&](const Barrier& inner, const Barrier& outer) {
        const double half = outer.form == FaultForm::strip ? 0.5 * outer.width : limits::minVertexSpacing;
        // Testing both ends is enough: the points within a given distance of a segment form a
        // convex region, so the trace between them lies inside too. With a 10 m wide strip from
        // (0, 0) to (100, 0), a trace from (20, 3) to (60, 3) is 3 m away at both ends, within 5
        // m, and is refused. A fault that crosses the strip and ends outside it passes.
        return distanceToSegment(inner.start, outer.start, outer.end) <= half &&
               distanceToSegment(inner.end, outer.start, outer.end) <= half;
    };
    for (std::size_t i = 0; i < m.barriers.size(); ++i)
        for (std::size_t j = i + 1; j < m.barriers.size(); ++j) {
            // Both directions are tried because a short trace can lie inside a long one but not
            // the reverse; the enclosed barrier is the one named. For exact duplicates this first
            // test decides, and the later entry is named.
            if (along(m.barriers[j], m.barriers[i]))
                throw ModelError(indexed("barriers", j), "lies along " + indexed("barriers", i) +
                                                             ", inside its strip; give each fault once");
            if (along(m.barriers[i], m.barriers[j]))
                throw ModelError(indexed("barriers", i), "lies along " + indexed("barriers", j) +
                                                             ", inside its strip; give each fault once");
        }
}

}  // namespace

// The order decides which message a model with several problems gets. Single fields should have
// passed their own ranges already: the conductivity check divides by the permeability without
// testing it.
void checkModelLimits(const Model& m) {
    checkVertexCount(m);
    checkFirstTime(m);
    if (m.fluid.gas)
        checkGasValidity(m.fluid.composition, m.fluid.temperatureC, m.reservoir.initialPressure,
                         {"fluid.composition", "fluid.temperature", "reservoir.initialPressure"});
    checkConductivities(m);
    checkBarriers(m);
}

}  // namespace welltest::app
