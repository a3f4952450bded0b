// Percentiles over the cases of a sampled study.
#pragma once

#include <vector>

#include "plot/EnvelopePlot.h"
#include "plot/LogLogPlot.h"

namespace welltest::app {

// The p-th percentile (0 … 100) of the finite values, linear between order
// statistics (the value at rank (n - 1)·p/100 of the sorted values); NaN
// when there are none. P10 is the value 10 % of the cases lie below.
double percentile(std::vector<double> values, double p);

// The 10th, 50th and 90th percentiles of the curves at common elapsed
// times, 20 per decade over the span every curve covers, each curve
// interpolated log-log; none when fewer than two curves cover a span.
LogLogEnvelope logLogEnvelope(const std::vector<LogLogCurve>& curves);

}  // namespace welltest::app
