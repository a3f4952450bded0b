/*
 * Converts between a reservoir's dimensional and dimensionless quantities and sums a well's
 * response over its rate schedule. The unit drawdowns turn elapsed hours into dimensionless time,
 * evaluate the well response there and scale the result back to pressure. Superposition takes such
 * a response as a callback and weights it by each change of rate.
 */
#include "analytical/RateSuperposition.h"

namespace welltest::analytic {

double diffusivity(const ReservoirParams& r, const UnitConstantValues& units) {
    return r.permeability / (units.diffusivity * r.viscosity * r.porosity * r.totalCompressibility);
}

double dimensionlessTime(const ReservoirParams& r, double t, double length, const UnitConstantValues& units) {
    return diffusivity(r, units) * t / (length * length);
}

double timeFromDimensionless(const ReservoirParams& r, double tD, double length, const UnitConstantValues& units) {
    return tD * length * length / diffusivity(r, units);
}

double pressureScale(const ReservoirParams& r, double rate, const UnitConstantValues& units) {
    return units.radialFlow * rate * r.viscosity * r.volumeFactor / (r.permeability * r.thickness);
}

double dimensionlessStorage(const ReservoirParams& r, double storage, double length, const UnitConstantValues& units) {
    return units.storage * storage /
           (units.diffusivity * r.porosity * r.totalCompressibility * r.thickness * length * length);
}

double unitDrawdown(const DimensionalCase& c, double dt) {
    // No time has elapsed since the step, so the response is zero and no inversion is attempted at
    // a dimensionless time of zero or less.
    if (dt <= 0.0) return 0.0;
    return pressureScale(c.reservoir, 1.0, c.units) *
           wellPressure(c.dimensionless, dimensionlessTime(c.reservoir, dt, c.length, c.units), c.inversion);
}

double unitDrawdownDerivative(const DimensionalCase& c, double dt) {
    if (dt <= 0.0) return 0.0;
    // Dimensionless time is proportional to dt, so a derivative in its logarithm needs the
    // pressure scale only.
    return pressureScale(c.reservoir, 1.0, c.units) *
           wellPressureDerivative(c.dimensionless, dimensionlessTime(c.reservoir, dt, c.length, c.units), c.inversion);
}

double superpose(const std::vector<RatePeriod>& periods, double t, const std::function<double(double)>& unitResponse) {
    return superposeBySteps(periods, t, [&unitResponse](double dt, double) { return unitResponse(dt); });
}

// Periods of 10 h at 50 and 10 h at 20 give, at t = 15, 50 g(15) − 30 g(5).
double superposeBySteps(const std::vector<RatePeriod>& periods, double t,
                        const std::function<double(double, double)>& unitResponse) {
    double start = 0.0, previousRate = 0.0, total = 0.0;
    // The pass beyond the last period adds the step down to zero rate.
    for (std::size_t i = 0; i <= periods.size(); ++i) {
        if (start >= t) break;
        const double rate = i < periods.size() ? periods[i].rate : 0.0;
        // Equal neighbouring rates cost no evaluation, and the callback never receives a zero
        // step.
        if (rate != previousRate) total += (rate - previousRate) * unitResponse(t - start, rate - previousRate);
        previousRate = rate;
        if (i < periods.size()) start += periods[i].duration;
    }
    return total;
}

}  // namespace welltest::analytic
