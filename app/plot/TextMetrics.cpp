#include "plot/TextMetrics.h"

#include <cstdint>

namespace welltest::app {

namespace {

// DejaVu Sans advance widths of U+0020 … U+007E, in 1/2048 em.
constexpr std::uint16_t kAsciiAdvance[95] = {
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,  690,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690,  690,  1716, 1716, 1716, 1087,
    2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604,  604,  1343, 1141, 1767, 1532, 1612,
    1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799,  690,  799,  1716, 1024,
    1024, 1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,  1186, 569,  1995, 1298, 1253,
    1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212, 1075, 1303, 690,  1303, 1716};

// The few other characters the figures use.
struct Advance {
    char32_t code;
    std::uint16_t width;
};
constexpr Advance kOtherAdvance[] = {
    {U'Δ', 1401}, {U'²', 821},  {U'³', 821},  {U'¹', 821},  {U'⁰', 821},  {U'⁴', 821},  {U'⁵', 821},
    {U'⁶', 821},  {U'⁷', 821},  {U'⁸', 821},  {U'⁹', 821},  {U'⁻', 1081}, {U'·', 651},  {U'°', 1024},
    {U'×', 1716}, {U'−', 1716}, {U'≥', 1716}, {U'≤', 1716}, {U'±', 1716}, {U'½', 1985}, {U'¼', 1985},
    {U'○', 1787}, {U'△', 1575}, {U'▽', 1575}, {U'□', 1935}, {U'●', 1787}, {U'μ', 1300}, {U'η', 1300}};

// Advance of a character this table does not know: as wide as "M" and more.
constexpr std::uint16_t kUnknownAdvance = 2048;

// Cairo sets PLplot's character height h (mm) in a font whose em is this
// many times h; measured from the glyph positions of an SVG page.
constexpr double kEmPerCharHeight = 1.0596;

std::uint16_t advanceOf(char32_t c) {
    if (c >= 0x20 && c <= 0x7e) return kAsciiAdvance[c - 0x20];
    for (const Advance& a : kOtherAdvance)
        if (a.code == c) return a.width;
    return kUnknownAdvance;
}

}  // namespace

double textWidthEms(std::string_view s) {
    double units = 0.0;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t c = b;
        int extra = 0;
        if (b >= 0xf0) c = b & 0x07, extra = 3;
        else if (b >= 0xe0) c = b & 0x0f, extra = 2;
        else if (b >= 0xc0) c = b & 0x1f, extra = 1;
        ++i;
        for (; extra > 0 && i < s.size(); --extra, ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3f);
        units += advanceOf(c);
    }
    return units / 2048.0;
}

double emPixels(double charHeightPx) { return kEmPerCharHeight * charHeightPx; }

double textWidthPixels(std::string_view s, double charHeightPx) { return textWidthEms(s) * emPixels(charHeightPx); }

}  // namespace welltest::app
