/*
 * Expands the parameters of a study into its numbered list of cases, where values[j] of a case
 * belongs to parameters[j]. designCases() hands the work to one builder per kind of design. The
 * grid and the one-at-a-time design follow from the levels alone, while the Latin hypercube draws
 * from one stream started at the design's seed, so its order of draws is part of the result.
 */
#include "study/StudyDesign.h"

#include <cmath>

#include "study/RandomStream.h"
#include "study/StudyError.h"

namespace welltest::app {

namespace {

std::vector<StudyCase> grid(const std::vector<StudyParameter>& parameters) {
    // Counted in double, because the product of many level counts could overflow an integer before
    // it is compared with the limit.
    double count = 1.0;
    for (std::size_t j = 0; j < parameters.size(); ++j) {
        if (parameters[j].levels.empty())
            throw StudyError("parameters[" + std::to_string(j) + "]",
                             "a grid needs values or a range (a distribution has no levels to combine); give "
                             "values, or use a Latin hypercube");
        count *= static_cast<double>(parameters[j].levels.size());
    }
    if (count > kMaxStudyCases)
        throw StudyError("design", "the grid has " + std::to_string(static_cast<long long>(count)) +
                                       " cases, more than " + std::to_string(kMaxStudyCases));
    std::vector<StudyCase> cases;
    // The current level index of each parameter, together the reading of the odometer below.
    std::vector<std::size_t> at(parameters.size(), 0);
    for (int n = 1; n <= static_cast<int>(count); ++n) {
        StudyCase c;
        c.number = n;
        for (std::size_t j = 0; j < parameters.size(); ++j) c.values.push_back(parameters[j].levels[at[j]]);
        cases.push_back(std::move(c));
        // Two parameters with 2 and 3 levels run through 00, 01, 02, 10, 11, 12. A wheel that
        // wraps to 0 carries into the one before it.
        for (std::size_t j = parameters.size(); j-- > 0;) {  // odometer, last fastest
            if (++at[j] < parameters[j].levels.size()) break;
            at[j] = 0;
        }
    }
    return cases;
}

std::vector<StudyCase> oneAtATime(const std::vector<StudyParameter>& parameters) {
    StudyCase base;
    base.number = 1;
    for (const StudyParameter& p : parameters) base.values.push_back(p.base);
    std::vector<StudyCase> cases{base};
    for (std::size_t j = 0; j < parameters.size(); ++j) {
        const StudyParameter& p = parameters[j];
        std::vector<double> levels = p.levels;
        if (p.distribution) levels = {quantile(*p.distribution, 0.1), quantile(*p.distribution, 0.9)};
        for (double v : levels) {
            // The comparison is exact: a level that differs from the base by rounding becomes a
            // case of its own.
            if (v == p.base) continue;
            StudyCase c = base;
            // The base case is already in the list, so the first moved case gets number 2.
            c.number = static_cast<int>(cases.size()) + 1;
            c.values[j] = v;
            c.varied = static_cast<int>(j);
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

std::vector<StudyCase> latinHypercube(const std::vector<StudyParameter>& parameters, const StudyDesign& design) {
    const int n = design.samples;
    // The default of 0 samples is refused here, which also keeps the division by n below valid.
    if (n < 1 || n > kMaxStudyCases)
        throw StudyError("design.samples", "must be between 1 and " + std::to_string(kMaxStudyCases));
    std::vector<StudyCase> cases(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) cases[i].number = i + 1;
    RandomStream random(design.seed);
    // One parameter after another: its permutation of the strata, then its
    // points within them, so that a parameter's values do not depend on
    // the parameters after it.
    for (const StudyParameter& p : parameters) {
        const std::vector<int> stratum = randomPermutation(n, random);
        for (int i = 0; i < n; ++i) {
            // With n = 4, stratum 2 and a draw of 0.5, u = 0.625, inside that stratum's range 0.5
            // to 0.75.
            const double u = (stratum[i] + random.uniform()) / n;
            double v;
            if (p.distribution) {
                v = quantile(*p.distribution, u);
            } else {
                // Three levels and u = 0.625 give 1.875, so index 1. The cap on the next line
                // covers a product that reaches the number of levels.
                const auto k = static_cast<std::size_t>(u * static_cast<double>(p.levels.size()));
                v = p.levels[std::min(k, p.levels.size() - 1)];
            }
            cases[i].values.push_back(v);
        }
    }
    return cases;
}

}  // namespace

std::vector<StudyCase> designCases(const std::vector<StudyParameter>& parameters, const StudyDesign& design) {
    switch (design.kind) {
    case DesignKind::grid: return grid(parameters);
    case DesignKind::oneAtATime: return oneAtATime(parameters);
    case DesignKind::latinHypercube: return latinHypercube(parameters, design);
    }
    return {};
}

const char* designName(DesignKind kind) {
    switch (kind) {
    case DesignKind::grid: return "grid";
    case DesignKind::oneAtATime: return "oneAtATime";
    case DesignKind::latinHypercube: return "latinHypercube";
    }
    return "?";
}

}  // namespace welltest::app
