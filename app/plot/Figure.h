// Pictures drawn once and written as PNG and SVG through PLplot's cairo
// devices.
#pragma once

#include <filesystem>
#include <functional>

class plstream;

namespace welltest::app {

// Indices of the colour map every figure uses.
namespace colour {
inline constexpr int background = 0, black = 1, red = 2, blue = 3, green = 4, orange = 5, purple = 6, grey = 7,
                     lightGrey = 8, brown = 9, cyan = 10, pink = 11, zoneFill = 12, ringFill = 13, barrierFill = 14,
                     olive = 15;
inline constexpr int count = 16;
// Colours for curves that must differ from each other (flow periods, wells).
int series(int i);
}  // namespace colour

struct FigureSize {
    int width = 1000;   // pixels
    int height = 750;
};

enum class FigureDevice { png, svg };

struct FigureFormats {
    bool png = true;
    bool svg = true;
};

// Draws the figure into stem.png and stem.svg (those of `formats`), with
// the figures' character height (TextMetrics.h) set. `draw` learns which
// device it draws on, so that a vector picture can leave out what only adds
// size. Throws std::runtime_error when a file cannot be written.
void writeFigure(const std::filesystem::path& stem, const FigureSize& size,
                 const std::function<void(plstream&, FigureDevice)>& draw, FigureFormats formats = {});
// The same for a figure drawn alike on both devices.
void writeFigure(const std::filesystem::path& stem, const FigureSize& size, const std::function<void(plstream&)>& draw,
                 FigureFormats formats = {});

}  // namespace welltest::app
