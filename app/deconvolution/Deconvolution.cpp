/*
 * Fits one unit-rate pressure response to a test with several flow periods, by superposition and
 * regularised least squares in Ceres. deconvolve lays nodes evenly in the logarithm of time, works
 * out beforehand where every elapsed time falls among them, and packs the unknowns into one vector
 * x. DeconvolutionCost turns x into residuals and their Jacobian. The trials of the weight λ share
 * that cost object and that vector: each sets λ, solves from where the previous trial ended and
 * stores a copy of its solution. One trial is then chosen by its misfit, and its copy supplies the
 * response, pressures and rates returned.
 */
#include "deconvolution/Deconvolution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include <Eigen/Dense>
#include <ceres/ceres.h>

#include "data/MeasuredTest.h"
#include "deconvolution/GaugeNoise.h"
#include "deconvolution/UnitResponse.h"
#include "model/ModelFile.h"
#include "output/NumberText.h"

namespace welltest::app {

namespace {

// What the fit varies, in one vector: g (N), then p_i when fitted, then
// the corrected rates.
struct Layout {
    // With 41 nodes, a fitted p_i and two corrected rates, p_i is at 41, the rates are at 42 and
    // 43, and size is 44. The Jacobian's columns follow the same order.
    int nodes = 0;
    int pressure = -1;             // index of p_i, or −1 when held
    std::vector<int> rateIndex;    // per period: index in x, or −1 when held
    int size = 0;
};

// The precomputed positions of every point's elapsed times since each rate
// change before it: point k has changes 0 … period_k − 1.
struct Positions {
    // Points in periods 1, 1, 2, 2 have 1, 1, 2 and 2 positions, so `first` is 0, 1, 2, 4 and `at`
    // holds six. The positions depend on the nodes and times alone, so one table serves every
    // evaluation.
    std::vector<std::size_t> first;  // per point, into `at`
    std::vector<NodePosition> at;
};

// The residual rows are, in this order, one per pressure point, one per interior node for the
// curvature, and one per corrected rate. Everything is scaled to be dimensionless. The object
// keeps references to the data, nodes, positions, layout and measured rates, so these must outlive
// it and stay unchanged during a solve.
class DeconvolutionCost : public ceres::CostFunction {
public:
    DeconvolutionCost(const DeconvolutionData& data, const std::vector<double>& z, const Positions& positions,
                      const Layout& layout, const std::vector<double>& measuredRates, double heldPressure,
                      double noise, double rateUncertainty, unsigned threads)
        : data_(data), z_(z), positions_(positions), layout_(layout), measured_(measuredRates),
          heldPressure_(heldPressure), inverseNoise_(1.0 / noise), rateUncertainty_(rateUncertainty),
          threads_(std::max(1u, threads)) {
        int corrected = 0;
        for (int i : layout.rateIndex) corrected += i >= 0;
        // Must agree with the rows Evaluate writes: 500 points, 41 nodes and 2 corrected rates
        // give 500 + 39 + 2 = 541.
        set_num_residuals(static_cast<int>(data.time.size()) + std::max(0, layout.nodes - 2) + corrected);
        mutable_parameter_block_sizes()->push_back(layout.size);
    }

    // Changes the curvature rows of later evaluations, so it is called between solves, never
    // during one.
    void setLambda(double lambda) { lambda_ = lambda; }

    bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
        const double* x = parameters[0];
        const int n = layout_.size, N = layout_.nodes;
        // Ceres passes null when it wants residuals alone; misfit does the same.
        double* J = jacobians && jacobians[0] ? jacobians[0] : nullptr;
        // The g values are logarithms, so 300 already stands for about 2e130. Returning false
        // tells Ceres that the step cannot be evaluated, before an exponential overflows.
        for (int i = 0; i < N; ++i)
            if (!std::isfinite(x[i]) || x[i] > 300.0) return false;
        const UnitResponse response(z_, x);
        const std::vector<double> q = rates(x);
        const double pi = layout_.pressure >= 0 ? x[layout_.pressure] : heldPressure_;
        const std::size_t M = data_.time.size();
        // The points in chunks side by side: each row depends on x alone.
        const std::size_t chunks = std::min<std::size_t>(threads_, std::max<std::size_t>(1, M / 2000));
        // Chars rather than bools: std::vector<bool> packs its flags into shared words, and
        // threads writing neighbouring flags would race. The chunks' residuals and Jacobian rows
        // do not overlap either.
        std::vector<char> ok(chunks, 1);
        const auto work = [&](std::size_t c) {
            ok[c] = points(M * c / chunks, M * (c + 1) / chunks, response, q, pi, residuals, J) ? 1 : 0;
        };
        if (chunks == 1) {
            work(0);
        } else {
            std::vector<std::thread> pool;
            for (std::size_t c = 1; c < chunks; ++c) pool.emplace_back(work, c);
            // The calling thread takes chunk 0 itself, so one thread fewer is started.
            work(0);
            for (std::thread& t : pool) t.join();
        }
        for (char c : ok)
            if (!c) return false;
        // Curvature: √(λ h) (g_{i−1} − 2 g_i + g_{i+1}) / h², whose squares
        // sum to λ ∫ g″² dz on even nodes.
        std::size_t r = M;
        if (N >= 3) {
            const double h = z_[1] - z_[0], w = std::sqrt(lambda_ * h) / (h * h);
            for (int i = 1; i + 1 < N; ++i, ++r) {
                residuals[r] = w * (x[i - 1] - 2.0 * x[i] + x[i + 1]);
                if (J) {
                    double* row = J + r * n;
                    std::fill(row, row + n, 0.0);
                    row[i - 1] = w;
                    row[i] = -2.0 * w;
                    row[i + 1] = w;
                }
            }
        }
        for (std::size_t j = 0; j < layout_.rateIndex.size(); ++j) {
            // The index is a column of x, while r counts rows; held rates have no row, so r
            // advances only for corrected ones.
            const int c = layout_.rateIndex[j];
            if (c < 0) continue;
            // The deviation allowed is a fraction of the measured rate: with an uncertainty of
            // 0.1, a rate of 50 fitted as 55 has a residual of 1. A corrected rate must not be 0,
            // which deconvolve ensures by correcting flowing periods only.
            const double scale = 1.0 / (rateUncertainty_ * std::abs(measured_[j]));
            residuals[r] = (x[c] - measured_[j]) * scale;
            if (J) {
                double* row = J + r * n;
                std::fill(row, row + n, 0.0);
                row[c] = scale;
            }
            ++r;
        }
        return true;
    }

    // Residuals (and Jacobian rows, when J) of points [begin, end).
    bool points(std::size_t begin, std::size_t end, const UnitResponse& response, const std::vector<double>& q, double pi,
                double* residuals, double* J) const {
        const int n = layout_.size;
        std::vector<double> u;
        for (std::size_t k = begin; k < end; ++k) {
            // The period is counted from 1, and equals the number of rate changes that act on the
            // point.
            const int P = data_.period[k];
            const NodePosition* at = &positions_.at[positions_.first[k]];
            double* row = J ? J + k * n : nullptr;
            if (row) std::fill(row, row + n, 0.0);
            // One element more than there are changes: the last stays 0 and stands for the change
            // that ends the point's own period, which has not happened yet. The rate derivatives
            // below read it.
            u.assign(P + 1, 0.0);
            double p = pi;
            for (int j = 0; j < P; ++j) {
                // Superposition: each change of rate adds its own response. Rates 100 then 0 give
                // steps of +100 and -100, and the pressure is p_i - 100 u[0] + 100 u[1].
                const double dq = q[j] - (j > 0 ? q[j - 1] : 0.0);
                // The factor is the derivative of the scaled residual with respect to u[j], so the
                // gradient over the nodes accumulates in the row while the value is found.
                u[j] = row ? response.addGradient(at[j], -dq * inverseNoise_, row) : response.value(at[j]);
                p -= dq * u[j];
            }
            residuals[k] = (p - data_.pressure[k]) * inverseNoise_;
            if (!std::isfinite(residuals[k])) return false;
            if (!row) continue;
            if (layout_.pressure >= 0) row[layout_.pressure] = inverseNoise_;
            // Rate j enters the step at its start and, with the opposite sign, the step at its
            // end, so the derivative of the pressure is u[j + 1] - u[j].
            for (int j = 0; j < P; ++j)
                if (layout_.rateIndex[j] >= 0) row[layout_.rateIndex[j]] = (u[j + 1] - u[j]) * inverseNoise_;
        }
        return true;
    }

    // The measured rates with the corrected ones put in their place, so held and shut-in periods
    // keep their measured values.
    std::vector<double> rates(const double* x) const {
        std::vector<double> q = measured_;
        for (std::size_t j = 0; j < q.size(); ++j)
            if (layout_.rateIndex[j] >= 0) q[j] = x[layout_.rateIndex[j]];
        return q;
    }

    // The reconstructed pressures and their rms misfit (MPa).
    double misfit(const std::vector<double>& x, std::vector<double>* fitted) const {
        // The vector has room for every row because Evaluate writes them all, but the sum takes
        // the first M alone: the penalty and rate rows are no part of the misfit.
        std::vector<double> residuals(num_residuals());
        const double* p = x.data();
        Evaluate(&p, residuals.data(), nullptr);
        double sum = 0.0;
        const std::size_t M = data_.time.size();
        if (fitted) fitted->resize(M);
        for (std::size_t k = 0; k < M; ++k) {
            sum += residuals[k] * residuals[k];
            // Undoes the scaling: at a noise of 0.001 MPa, a residual of 2 is a fitted pressure
            // 0.002 MPa above the measured one.
            if (fitted) (*fitted)[k] = data_.pressure[k] + residuals[k] / inverseNoise_;
        }
        return std::sqrt(sum / static_cast<double>(M)) / inverseNoise_;
    }

private:
    const DeconvolutionData& data_;
    const std::vector<double>& z_;
    const Positions& positions_;
    const Layout& layout_;
    const std::vector<double>& measured_;
    double heldPressure_, inverseNoise_, rateUncertainty_;
    unsigned threads_;
    double lambda_ = 1.0;
};

// The penalty's integral of the squared curvature without the factor λ, so trials with different
// weights can be compared. It reads the nodes' part of x only and relies on their even spacing.
double roughnessOf(const std::vector<double>& z, const std::vector<double>& x) {
    if (z.size() < 3) return 0.0;
    const double h = z[1] - z[0];
    double sum = 0.0;
    for (std::size_t i = 1; i + 1 < z.size(); ++i) {
        const double c = (x[i - 1] - 2.0 * x[i] + x[i + 1]) / (h * h);
        sum += c * c * h;
    }
    return sum;
}

// Levenberg–Marquardt on the normal equations (the Jacobian is points ×
// nodes, dense; the penalty keeps JᵀJ well conditioned); returns the
// iterations taken.
int solve(ceres::Problem& problem) {
    ceres::Solver::Options options;
    options.minimizer_type = ceres::TRUST_REGION;
    options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    options.linear_solver_type = ceres::DENSE_NORMAL_CHOLESKY;
    options.max_num_iterations = 200;
    options.function_tolerance = 1e-10;
    options.gradient_tolerance = 1e-14;
    options.parameter_tolerance = 1e-12;
    options.logging_type = ceres::SILENT;
    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    return static_cast<int>(summary.iterations.size());
}

}  // namespace

// The nodes and g must be filled, as deconvolve leaves them. The interpolation is set up again at
// every call, so evaluating many times is cheaper through a single UnitResponse.
double Deconvolution::unitChange(double t) const {
    const UnitResponse r(nodes, g.data());
    return r.value(locate(nodes, t));
}

double Deconvolution::unitDerivative(double t) const {
    const UnitResponse r(nodes, g.data());
    return r.derivative(locate(nodes, t));
}

double Deconvolution::firstTime() const { return std::exp(nodes.front()); }

Deconvolution deconvolve(const DeconvolutionData& data, const DeconvolutionSettings& s) {
    const std::vector<FlowPeriod>& periods = data.periods;
    const int count = static_cast<int>(periods.size());
    // All checks on the settings that need no data come first, so a bad option is reported before
    // any costly work. The negated comparisons also refuse NaN.
    if (count < 2) throw ModelError("rates", "a deconvolution needs two flow periods or more");
    if (data.time.empty()) throw ModelError("", "no pressures to fit");
    if (s.regularisation && !(std::isfinite(*s.regularisation) && *s.regularisation > 0.0))
        throw ModelError("--regularisation", "must be auto or a finite number above 0 (got " +
                                                 significant(*s.regularisation) + ")");
    if (s.noise && !(std::isfinite(*s.noise) && *s.noise > 0.0))
        throw ModelError("noise", "must be a finite number above 0 MPa (got " + significant(*s.noise) + ")");
    if (!(s.nodesPerLogCycle >= 2.0 && s.nodesPerLogCycle <= 40.0))
        throw ModelError("--nodes-per-cycle", "must be between 2 and 40 (got " + significant(s.nodesPerLogCycle) + ")");
    if (s.initialPressure && !std::isfinite(*s.initialPressure))
        throw ModelError("--initial-pressure", "must be a finite number");

    Deconvolution d;
    d.notes = data.notes;
    const std::vector<double> starts = periodEnds(periods);  // starts[j]: period j + 1 begins
    for (const FlowPeriod& p : periods) d.measuredRates.push_back(p.rate);

    // Nodes from the shortest elapsed time after a point's own rate change
    // (at least a second: no gauge resolves less) to the last point.
    const std::size_t M = data.time.size();
    double shortest = INFINITY;
    for (std::size_t k = 0; k < M; ++k) {
        // Time since the point's own period began. The period number must be at least 1 for the
        // index to hold.
        const double e = data.time[k] - starts[data.period[k] - 1];
        shortest = std::min(shortest, e);
        d.longestFitted = std::max(d.longestFitted, e);
    }
    shortest = std::max(shortest, 1.0 / 3600.0);
    // The last time is taken as the largest, so the points must be in order of time.
    const double z0 = std::log(shortest), z1 = std::log(data.time.back());
    const double spacing = std::log(10.0) / s.nodesPerLogCycle;
    // From 0.01 h to 100 h at 10 nodes per cycle there are 40 intervals and so 41 nodes. The 1e-9
    // keeps a rounding error in the quotient from adding another; at least four nodes are made
    // however short the span.
    const int N = std::max(4, static_cast<int>(std::ceil((z1 - z0) / spacing - 1e-9)) + 1);
    for (int i = 0; i < N; ++i) d.nodes.push_back(z0 + (z1 - z0) * i / (N - 1));
    d.end = data.time.back();

    Positions positions;
    for (std::size_t k = 0; k < M; ++k) {
        positions.first.push_back(positions.at.size());
        // The floor keeps a point that lies exactly on a rate change at a positive elapsed time,
        // as the positions are on a logarithmic scale.
        for (int j = 0; j < data.period[k]; ++j)
            positions.at.push_back(locate(d.nodes, std::max(data.time[k] - starts[j], 1e-12)));
    }

    // Which rates the fit corrects: none, or every flowing one but the
    // reference (by default the longest flowing period).
    Layout layout;
    layout.nodes = N;
    layout.size = N;
    // The index is taken before size grows, so p_i lands right after the nodes.
    if (!s.initialPressure) layout.pressure = layout.size++;
    layout.rateIndex.assign(count, -1);
    if (s.rateErrors) {
        // One rate is held because multiplying all rates by a factor and dividing the response by
        // it gives the same pressures; the reference fixes that scale. Zero asks for the automatic
        // choice, where the first of equally long periods wins. If none flows it stays 0 and the
        // range check refuses it.
        int reference = s.referencePeriod;
        if (reference == 0) {
            for (int j = 0; j < count; ++j)
                if (periods[j].rate != 0.0 && (reference == 0 || periods[j].duration > periods[reference - 1].duration))
                    reference = j + 1;
        }
        if (reference < 1 || reference > count)
            throw ModelError("--reference-period", "must be a flow period from 1 to " + std::to_string(count) + " (got " +
                                                       std::to_string(reference) + ")");
        if (periods[reference - 1].rate == 0.0)
            throw ModelError("--reference-period", "period " + std::to_string(reference) +
                                                       " is shut in; the reference must be a flowing period");
        d.referencePeriod = reference;
        for (int j = 0; j < count; ++j)
            if (periods[j].rate != 0.0 && j + 1 != reference) layout.rateIndex[j] = layout.size++;
        // The size has not grown beyond the nodes and p_i, so no rate was made an unknown.
        if (layout.size == N + (layout.pressure >= 0))
            d.notes.push_back("no rate to correct: the reference period " + std::to_string(reference) +
                              " is the only flowing one");
    }
    for (int j = 0; j < count; ++j) d.rateCorrected.push_back(layout.rateIndex[j] >= 0);

    // The gauge noise.
    if (s.noise) {
        d.noise = *s.noise;
        d.noiseSource = "given";
    } else {
        const NoiseEstimate e = estimateGaugeNoise(data.time, data.pressure, data.period, starts);
        d.noise = e.deviation;
        d.noiseSource = "estimated from " + std::to_string(e.triples) + " second differences of the pressures";
        // Covers zero, as from pressures that repeat exactly, and NaN. A positive number is needed
        // because the cost divides by the noise.
        if (!(d.noise > 0.0)) {
            d.noise = 1e-5;
            d.noiseSource = "not determined (quantised or too few pressures): taken as 1e-5 MPa";
            d.warnings.push_back("the gauge noise could not be estimated from the data; taken as 1e-5 MPa: give "
                                 "the weight (--regularisation) rather than rely on the automatic choice");
        }
    }

    // Starting point: p_i the highest pressure of a producing test (the
    // lowest of an injection), g flat at the level that spreads the
    // pressure range over the test's log cycles.
    std::vector<double> x(layout.size, 0.0);
    const auto [low, high] = std::minmax_element(data.pressure.begin(), data.pressure.end());
    double largestRate = 0.0;
    for (const FlowPeriod& p : periods) largestRate = std::max(largestRate, std::abs(p.rate));
    // A range of 5 MPa, a largest rate of 100 and 0.01 to 100 h give 5 / (100 × 10.21) = 0.0049,
    // so g starts at -5.32. The floor of ten noises keeps the logarithm finite when the pressures
    // hardly vary.
    const double level = std::max(*high - *low, 10.0 * d.noise) / (largestRate * (z1 - z0 + 1.0));
    std::fill(x.begin(), x.begin() + N, std::log(level));
    const bool producing = periods.front().rate > 0.0;
    const double heldPressure = s.initialPressure ? *s.initialPressure : 0.0;
    if (layout.pressure >= 0) x[layout.pressure] = producing ? *high : *low;
    for (int j = 0; j < count; ++j)
        if (layout.rateIndex[j] >= 0) x[layout.rateIndex[j]] = periods[j].rate;

    // hardware_concurrency may return 0 when the count is unknown; the cost raises that to one
    // thread.
    const unsigned threads = s.threads > 0 ? static_cast<unsigned>(s.threads) : std::min(4u, std::thread::hardware_concurrency());
    DeconvolutionCost cost(data, d.nodes, positions, layout, d.measuredRates, heldPressure, d.noise, s.rateUncertainty,
                           threads);
    ceres::Problem::Options problemOptions;
    // The cost is a local variable here, so Ceres must not delete it. The trials also need it to
    // change λ between solves.
    problemOptions.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
    ceres::Problem problem(problemOptions);
    // Ceres works on x's own storage and leaves the solution there, so x must not be resized while
    // the problem is in use. The null loss function means plain squares.
    problem.AddResidualBlock(&cost, nullptr, x.data());

    struct Solved {
        RegularisationTrial trial;
        std::vector<double> x;
    };
    std::vector<Solved> solved;
    // x is not reset between trials: each starts from the previous solution, which is close when λ
    // changes by a decade. The copy in `solved` is what survives the next trial.
    const auto trial = [&](double lambda) {
        cost.setLambda(lambda);
        Solved t;
        t.trial.lambda = lambda;
        t.trial.iterations = solve(problem);
        t.trial.rms = cost.misfit(x, nullptr);
        t.trial.roughness = roughnessOf(d.nodes, x);
        t.x = x;
        solved.push_back(t);
        return t.trial.rms;
    };

    std::size_t chosen = 0;
    if (s.regularisation) {
        trial(*s.regularisation);
        d.lambdaChoice = "given";
    } else {
        // Descending scan by decades, from a weight that keeps the
        // response nearly straight down to where the misfit stops falling:
        // there the fit is limited by the noise alone, and its residual
        // σ̂ = rms √(M / (M − n)) is the noise of this realisation, more
        // exact than the second differences' (whose few per cent of
        // scatter would let a weight chosen against them bias the
        // response where the data constrain it least). With the noise
        // given, the scan stops where the misfit reaches it.
        const double scale = static_cast<double>(M);
        double lambda = 1e2 * scale;
        trial(lambda);
        while (lambda > 1e-6 * scale) {
            // Copied as a number, since the push_back in the next trial may move the elements of
            // `solved`.
            const double previous = solved.back().trial.rms;
            if (s.noise && previous <= d.noise) break;
            lambda /= 10.0;
            // Stops when a decade less of weight lowers the misfit by under 0.05 per cent. The
            // size test demands two decades first, as a start on a plateau of very stiff fits
            // would look the same.
            if (trial(lambda) > 0.9995 * previous && solved.size() > 2) break;
        }
        double least = INFINITY;
        for (const Solved& t : solved) least = std::min(least, t.trial.rms);
        // With 1000 points and 44 unknowns the factor is √(1000 / 956) = 1.023. The lower limit of
        // 1 keeps the root real when there are as many unknowns as points.
        const double residualNoise = least * std::sqrt(scale / std::max(1.0, scale - layout.size));
        const double target = s.noise ? d.noise : residualNoise;
        if (!s.noise) {
            d.residualNoise = residualNoise;
            if (residualNoise > 1.5 * d.noise)
                d.warnings.push_back("the reconstructed pressure misses the data by " + significant(least, 3) +
                                     " MPa rms at best, against a gauge noise of " + significant(d.noise, 3) +
                                     " MPa: the rates, the initial pressure or the periods are not consistent with "
                                     "one response (try --rate-errors, --free-initial-pressure, or fewer --periods)");
        }
        // The bracket: the largest weight within the target and the next
        // larger, bisected in ln λ.
        const auto largestWithin = [&](double limit) {
            std::size_t best = solved.size();
            for (std::size_t i = 0; i < solved.size(); ++i)
                if (solved[i].trial.rms <= limit &&
                    (best == solved.size() || solved[i].trial.lambda > solved[best].trial.lambda))
                    best = i;
            return best;
        };
        std::size_t within = largestWithin(target);
        // Concerns a given noise: otherwise the target is the least misfit times a factor of at
        // least 1, which the trial of least misfit meets.
        if (within == solved.size()) {
            within = largestWithin(least);  // a given noise below what the fit reaches
            d.warnings.push_back("the misfit never reached the given noise " + significant(d.noise, 3) + " MPa (least " +
                                 significant(least, 3) + " MPa): the weight is the one of the least misfit");
        } else if (within != 0) {
            double below = solved[within].trial.lambda, above = 10.0 * below;
            for (int i = 0; i < 4; ++i) {  // to a factor 10^(1/16) = 1.15 in λ
                // The geometric mean halves the bracket in ln λ: between 1 and 10 it is 3.16.
                // `below` stays within the target and `above` outside it.
                const double middle = std::sqrt(above * below);
                if (trial(middle) <= target) below = middle;
                else above = middle;
            }
            // Searched again because the bisection has added trials, some perhaps within the
            // target at a larger weight.
            within = largestWithin(target);
        }
        chosen = within;
        d.lambdaChoice = s.noise ? "discrepancy principle: the largest weight whose rms misfit is within the given noise"
                                 : "discrepancy principle: the largest weight whose rms misfit is within the residual "
                                   "noise of the least-regularised fit";
    }
    // A reference into `solved` is fine from here on, as no further trial is added.
    const Solved& best = solved[chosen];
    x = best.x;
    for (const Solved& t : solved) d.trials.push_back(t.trial);
    d.lambda = best.trial.lambda;
    d.roughness = best.trial.roughness;
    d.rms = cost.misfit(x, &d.fitted);
    d.g.assign(x.begin(), x.begin() + N);
    d.initialPressureFitted = layout.pressure >= 0;
    d.initialPressure = d.initialPressureFitted ? x[layout.pressure] : heldPressure;
    d.rates = cost.rates(x.data());

    // Standard deviations of p_i and the corrected rates from the
    // curvature of the objective at the solution, (JᵀJ)⁻¹ with the
    // penalty's rows in J, scaled by the misfit reached: what the data
    // and the smoothness together determine.
    {
        std::vector<double> residuals(cost.num_residuals()), jacobian(static_cast<std::size_t>(cost.num_residuals()) * layout.size);
        const double* p = x.data();
        double* J = jacobian.data();
        cost.Evaluate(&p, residuals.data(), &J);
        const Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> Jm(
            jacobian.data(), cost.num_residuals(), layout.size);
        const Eigen::MatrixXd H = Jm.transpose() * Jm;
        const Eigen::MatrixXd C = H.ldlt().solve(Eigen::MatrixXd::Identity(layout.size, layout.size));
        // The rows of J are in units of the noise assumed. A misfit of 0.002 MPa against a noise
        // of 0.001 gives a scale of 4, and so deviations twice as large.
        const double scale = std::pow(d.rms / d.noise, 2);
        // Rounding can leave a tiny negative number on the diagonal, which the root must not see.
        const auto deviation = [&](int i) { return std::sqrt(std::max(0.0, C(i, i) * scale)); };
        if (layout.pressure >= 0) d.initialPressureDeviation = deviation(layout.pressure);
        // Held rates keep a deviation of 0.
        d.rateDeviations.assign(count, 0.0);
        for (int j = 0; j < count; ++j)
            if (layout.rateIndex[j] >= 0) d.rateDeviations[j] = deviation(layout.rateIndex[j]);
    }
    // The negated comparison also warns when the deviation came out as NaN.
    if (d.initialPressureFitted && !(d.initialPressureDeviation < 0.01))
        d.warnings.push_back("the fitted initial pressure " + significant(d.initialPressure, 6) + " MPa is poorly determined (± " +
                             significant(d.initialPressureDeviation, 2) +
                             " MPa, one standard deviation): the periods fitted do not fix it (build-ups alone seldom "
                             "do); give it (--initial-pressure), or fit a drawdown too");
    // With a longest fitted stretch of 40 h in a test of 100 h, no single period shows the
    // response from 40 to 100 h directly.
    if (d.longestFitted < 0.5 * data.time.back())
        d.notes.push_back("from " + significant(d.longestFitted, 3) + " h (the longest fitted period's duration) to " +
                          significant(data.time.back(), 3) +
                          " h the response rests on the superposition of the periods alone: compare it with other "
                          "--periods before reading a boundary into it");
    return d;
}

}  // namespace welltest::app
