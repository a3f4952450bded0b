// Colours for the values of one quantity: PLplot's continuous colour map
// set to an even sequence from dark blue through green to yellow, the
// position of each value on it (linear or logarithmic), and the colour bar
// that reads it back.
#pragma once

#include <string>
#include <vector>

class plstream;

namespace welltest::app {

struct ColourScale {
    double low = 0.0;   // the values at the ends of the scale
    double high = 1.0;
    bool log = false;
    // Where v lies on the scale, 0 … 1.
    double position(double v) const;
};

// A scale over the values (positive values only on a log scale).
ColourScale colourScaleOf(const std::vector<double>& values, bool log);

// Sets the continuous colour map of the stream; pls.col1(scale.position(v))
// then draws in v's colour.
void useSequentialColours(plstream& pls);

// Draws the colour bar in the viewport (x0, x1, y0, y1), values on its
// right-hand side, `label` beside them. Leaves the viewport changed.
void drawColourBar(plstream& pls, const ColourScale& scale, const std::string& label, double x0, double x1, double y0,
                   double y1);

}  // namespace welltest::app
