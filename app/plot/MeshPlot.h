// The mesh with the model's features drawn on it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "geometry/GeometryBuilder.h"
#include "mesh/MeshData.h"
#include "plot/ColourScale.h"
#include "plot/Figure.h"
#include "plot/LegendPlacement.h"
#include "plot/MeshWindows.h"
#include "plot/PlotAxes.h"
#include "plot/SubdomainOutlines.h"

namespace welltest::app {

// Above this many mesh nodes in its window, a mesh picture's SVG shows the
// features and sub-domains without the mesh lines (the PNG has them): the
// lines of a large mesh make an SVG of many megabytes that draws slowly.
inline constexpr int kSvgMeshLineNodeLimit = 20000;

// The picture as it is drawn.
struct MeshLayout {
    FigureSize page;
    PixelBox frame;
    Window window;
    LinearTicks xTicks, yTicks;
    double yLabelOffsetChars = 0.0;
    // Mesh edges inside the window, joined into polylines; edges shorter
    // than half a pixel are merged into their neighbours.
    std::vector<std::vector<Point>> meshLines;
    // Zones, damaged rings and barriers, filled by their outlines.
    std::vector<OutlineLoop> fills;
    int nodesInWindow = 0;
    bool svgMeshLines = true;
    Legend legend;  // what is drawn in the window, and nothing else
    LegendPlacement placement;
};

// fills: the sub-domains other than the reservoir filled (and in the
// legend); a field picture, which colours every triangle, leaves them out.
MeshLayout meshLayout(const Model& model, const Geometry& geometry, const MeshData& mesh, const Window& window,
                      bool fills = true);

// What a written mesh picture holds.
struct MeshPicture {
    int nodesInWindow = 0;
    bool svgMeshLines = true;  // false: the SVG has the features only
};

// A value per mesh node (in the order of MeshData::nodes) shown as colour
// in place of the mesh lines and the sub-domain fills: each triangle filled
// in the colour of the mean of its three nodes, a colour bar beside.
struct MeshField {
    std::vector<double> values;
    ColourScale scale;
    std::string label;  // of the colour bar, with the unit
};

// Writes stem.png and stem.svg (those of `formats`); with a field, the
// field's colours under the features.
MeshPicture plotMesh(const std::filesystem::path& stem, const std::string& title, const Model& model,
                     const Geometry& geometry, const MeshData& mesh, const Window& window,
                     const MeshField* field = nullptr, FigureFormats formats = {});

}  // namespace welltest::app
