// The frame every x-y figure draws first: a light grid (decades and
// sub-decades on a log axis), the black frame with its ticks and numbers,
// and the axis labels and title a little larger than the numbers.
#pragma once

#include <string>

class plstream;

namespace welltest::app {

enum class AxisScale { linear, log };

// Grid, then frame, in the window set by the caller's plwind.
void drawGridAndFrame(plstream& pls, AxisScale x, AxisScale y);

// The axis labels and the title at PLplot's label positions.
void labelFrame(plstream& pls, const std::string& xLabel, const std::string& yLabel, const std::string& title);

}  // namespace welltest::app
