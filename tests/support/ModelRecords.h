// Small builders for the library's records, so tests state only what matters.
#pragma once

#include <initializer_list>
#include <vector>

#include <welltest/records.h>

namespace welltest::testing {

inline DataPoint point(double x, double y) {
    DataPoint p;
    p.x = x;
    p.y = y;
    return p;
}

// A reservoir of 10 mD, 10 m, 1 mPa·s, B = 1, φ = 0.2, ct = 0.001 /MPa,
// 30 MPa, isotropic.
inline ReservoirParams typicalReservoir() {
    ReservoirParams r;
    r.initialPressure = 30.0;
    r.permeability = 10.0;
    r.thickness = 10.0;
    r.viscosity = 1.0;
    r.volumeFactor = 1.0;
    r.porosity = 0.2;
    r.totalCompressibility = 0.001;
    r.anisotropyRatio = 1.0;
    return r;
}

struct Period { double duration, rate; };

inline void setPeriods(WellRecord& well, std::initializer_list<Period> periods) {
    well.periodCount = 0;
    for (const Period& p : periods) {
        well.periodDurations[well.periodCount] = p.duration;
        well.periodRates[well.periodCount] = p.rate;
        ++well.periodCount;
    }
}

inline WellRecord verticalWell(double x, double y, double radius,
                               std::initializer_list<Period> periods = {}) {
    WellRecord well;
    well.type = 0;
    well.centre = point(x, y);
    well.radius = radius;
    setPeriods(well, periods);
    return well;
}

inline SegmentFeature segment(double x0, double y0, double x1, double y1, double length,
                              double conductivity = 0.0, double storativity = 0.0) {
    SegmentFeature s;
    s.start = point(x0, y0);
    s.end = point(x1, y1);
    s.length = length;
    s.conductivity = conductivity;
    s.storativity = storativity;
    return s;
}

inline EdgeRecord edge(double x0, double y0, double x1, double y1, int condition = 1) {
    EdgeRecord e;
    e.start = point(x0, y0);
    e.end = point(x1, y1);
    e.condition = condition;
    return e;
}

// The thirteen arguments of a solver entry, owned, with a no-flow circle of
// the given radius as the default boundary.
struct SolverCase {
    int stepsPerDecade = 10;
    double firstTime = 0.001;
    ReservoirParams reservoir = typicalReservoir();
    std::vector<WellRecord> wells;
    std::vector<ZoneRecord> zones;
    std::vector<SegmentFeature> barriers;
    std::vector<SegmentFeature> segments;
    OuterBoundary boundary;
    std::vector<TimeSlice> timeSlices;
    int progressStep = 0;
    int timeNodeCount = -1;
};

}  // namespace welltest::testing
