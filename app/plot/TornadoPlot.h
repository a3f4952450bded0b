// The tornado plot of a one-at-a-time study: for each parameter, the bar a
// collected figure sweeps as the parameter goes from its lowest to its
// highest value, the others at their base values; the widest bar on top.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace welltest::app {

struct TornadoBar {
    std::string parameter;
    double lowValue = 0.0;   // the parameter's lowest and highest values
    double highValue = 0.0;
    double atLow = 0.0;      // the figure there
    double atHigh = 0.0;
};

// Writes stem.png and stem.svg; the bars in the order given, the first on
// top, around the base case's value of the figure.
void plotTornado(const std::filesystem::path& stem, const std::string& title, const std::string& figure, double base,
                 const std::vector<TornadoBar>& bars);

}  // namespace welltest::app
