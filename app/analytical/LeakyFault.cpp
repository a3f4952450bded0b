#include "analytical/LeakyFault.h"

#include <cmath>

#include <boost/math/quadrature/gauss_kronrod.hpp>

namespace welltest::analytic {

real scaledLeakyFaultReflection(const LeakyFault& fault, real k) {
    const real twoDk = 2.0L * fault.distance * k, c = fault.conductance;
    // Beyond τ_max the integrand is below e^{−60} of its start.
    const real tauMax = std::acosh(1.0L + 60.0L / twoDk);
    const auto integrand = [&](real tau) {
        const real ck = k * std::cosh(tau);
        // e^{−2dk cosh τ} = e^{−2dk} e^{−2dk (cosh τ − 1)}, the first factor outside.
        return ck / (ck + 2.0L * c) * std::exp(-twoDk * (std::cosh(tau) - 1.0L));
    };
    const real integral = boost::math::quadrature::gauss_kronrod<real, 31>::integrate(integrand, 0.0L, tauMax, 12, 1e-13L);
    return std::exp(-2.0L * k * (fault.distance - 1.0L)) * integral;
}

}  // namespace welltest::analytic
