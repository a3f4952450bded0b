// How wide and tall text comes out on the figures' cairo devices, so that a
// layout can be computed before anything is drawn. Cairo sets PLplot's text
// in the system's sans font (DejaVu Sans on Debian); the widths below are
// that font's advance widths.
#pragma once

#include <string_view>

namespace welltest::app {

// Every figure is drawn at this resolution (PLplot's page in pixels).
inline constexpr double kFigureDotsPerInch = 90.0;
// Character height of the figures' axis labels and tick numbers, in mm
// (PLplot's character height: about the height of a capital letter).
inline constexpr double kFigureCharHeightMm = 5.4;

inline constexpr double pixelsPerMm() { return kFigureDotsPerInch / 25.4; }

// Character height in pixels at `scale` times kFigureCharHeightMm.
inline double charHeightPixels(double scale) { return kFigureCharHeightMm * scale * pixelsPerMm(); }

// Width of a UTF-8 text in ems of the font. Characters the table does not
// know count as wide ones, so that estimates err on the generous side.
double textWidthEms(std::string_view utf8);

// Pixels of one em of the font set at PLplot character height `charHeightPx`.
double emPixels(double charHeightPx);

// Width in pixels of a text set at PLplot character height `charHeightPx`.
double textWidthPixels(std::string_view utf8, double charHeightPx);

}  // namespace welltest::app
