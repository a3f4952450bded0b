// What a specialised plot of a flow period shows (StraightLineFigure): the
// period's points on the line's axes, the fitted line and its ends, p*, and
// the results, as `welltest data` draws them into semilog-pP.png, horner-pP.png,
// sqrt-pP.png, quarter-root-pP.png and cartesian-pP.png, and as the studio
// serves them to its page.
//
//   semilog:   p against the superposition time X on a log axis (log10 e^X,
//              the equivalent Δt), the line from its range's start to p*
//              (a build-up's X at an infinite shut-in) or the last point;
//   Horner:    p against log10 (t_p + Δt)/Δt, decreasing to the right, the
//              line to Horner time 1 (p*);
//   √t, ¼-root, Cartesian: Δp against the superposition of √Δt, Δt^¼ or Δt,
//              the line from x = 0 (or its first point) to a fifth beyond
//              its range.
#pragma once

#include <string>
#include <vector>

#include "data/Interpretation.h"
#include "plot/StraightLinePlot.h"

namespace welltest::app {

// The period's points, titles and axis labels of a line's plot, before a
// line is fitted; not of the unit slope, which the log-log plot shows (first = last = 0, no line ends, no annotations).
StraightLineFigure straightLinePoints(LineKind kind, const PeriodResponse& response, const std::vector<FlowPeriod>& periods,
                                      const std::string& gaugeName, bool gas);

// The plot of a fitted line: its points, the line, p* and the results.
StraightLineFigure straightLineFigure(const PeriodResponse& response, const LineResult& line,
                                      const std::vector<FlowPeriod>& periods, const std::string& gaugeName, bool gas);

}  // namespace welltest::app
