/*
 * Runs a drawing callback once per requested format, each time on a new PLplot stream with the
 * shared palette and character height. Callbacks therefore start from the same state every time,
 * must set anything else themselves, and should not count on being called just once. A file that
 * is absent or empty afterwards ends in an exception, and formats still to come are then not
 * written.
 */
#include "plot/Figure.h"

#include <stdexcept>
#include <system_error>

#include <plplot/plstream.h>

#include "plot/TextMetrics.h"

namespace welltest::app {

namespace colour {
int series(int i) {
    // Repeats after ten: series 10 is blue again, like series 0. i must not be negative.
    static const int order[] = {blue, red, green, orange, purple, cyan, brown, pink, olive, black};
    return order[i % 10];
}
}  // namespace colour

namespace {

void setPalette(plstream& pls) {
    // Column k of the three tables is the colour with index k in Figure.h, so index 3, blue, is
    // 31, 119, 180. A new colour needs an entry in each table and a higher count.
    static const PLINT r[colour::count] = {255, 0, 215, 31, 44, 255, 148, 127, 210, 140, 23, 227, 205, 253, 90, 188};
    static const PLINT g[colour::count] = {255, 0, 40, 119, 160, 127, 103, 127, 210, 86, 190, 119, 225, 208, 90, 189};
    static const PLINT b[colour::count] = {255, 0, 40, 180, 44, 14, 189, 127, 210, 75, 207, 194, 245, 162, 90, 34};
    pls.scmap0(r, g, b, colour::count);
}

}  // namespace

void writeFigure(const std::filesystem::path& stem, const FigureSize& size,
                 const std::function<void(plstream&, FigureDevice)>& draw, FigureFormats formats) {
    for (FigureDevice device : {FigureDevice::png, FigureDevice::svg}) {
        if (!(device == FigureDevice::png ? formats.png : formats.svg)) continue;
        std::filesystem::path file = stem;
        file += device == FigureDevice::png ? ".png" : ".svg";
        {
            plstream pls;
            // Device, file name and page size have to be set before init opens the output; the
            // character height is set after it.
            pls.sdev(device == FigureDevice::png ? "pngcairo" : "svgcairo");
            pls.sfnam(file.c_str());
            pls.spage(kFigureDotsPerInch, kFigureDotsPerInch, size.width, size.height, 0, 0);
            setPalette(pls);
            pls.init();
            pls.fontld(1);
            pls.schr(kFigureCharHeightMm, 1.0);
            draw(pls, device);
        }  // the stream's end writes the file
        // Checked only after the block above has destroyed the stream, since until then the file
        // may be incomplete. The error code keeps these queries from throwing their own exception.
        std::error_code ec;
        if (!std::filesystem::exists(file, ec) || std::filesystem::file_size(file, ec) == 0)
            throw std::runtime_error("could not write the picture " + file.string());
    }
}

void writeFigure(const std::filesystem::path& stem, const FigureSize& size, const std::function<void(plstream&)>& draw,
                 FigureFormats formats) {
    writeFigure(stem, size, [&draw](plstream& pls, FigureDevice) { draw(pls); }, formats);
}

}  // namespace welltest::app
