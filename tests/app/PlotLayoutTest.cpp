// The plots' layouts, computed before anything is drawn: the legend covers
// no data, no label runs into another, signs stay visible, and the mesh
// pictures frame what matters near a well and name only what they draw.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "mesh/MeshedModel.h"
#include "model/ModelFile.h"
#include "plot/HistoryPlot.h"
#include "plot/LogLogPlot.h"
#include "plot/MeshPlot.h"
#include "plot/TextMetrics.h"

using namespace welltest::app;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

bool inside(Point p, const PixelBox& b, double margin) {
    return p.x > b.x0 - margin && p.x < b.x1 + margin && p.y > b.y0 - margin && p.y < b.y1 + margin;
}

// Every drawn point of the curves, and every pixel along the Δp lines, in
// page pixels of the layout; points the frame clips are left out.
std::vector<Point> drawnPixels(const LogLogLayout& L, const std::vector<LogLogCurve>& curves, bool lines) {
    auto px = [&](double t, double v) {
        const double fx = (std::log10(t) - L.xDecades.low) / (L.xDecades.high - L.xDecades.low);
        const double fy = (std::log10(std::fabs(v)) - L.yDecades.low) / (L.yDecades.high - L.yDecades.low);
        return Point{L.frame.x0 + fx * L.frame.width(), L.frame.y0 + fy * L.frame.height()};
    };
    std::vector<Point> out;
    auto keep = [&](Point p) {
        if (inside(p, L.frame, 0.0)) out.push_back(p);
    };
    for (const LogLogCurve& c : curves)
        for (std::size_t i = 0; i < c.elapsed.size(); ++i) {
            if (!lines && std::isfinite(c.derivative[i]) && c.derivative[i] != 0) keep(px(c.elapsed[i], c.derivative[i]));
            if (lines && i > 0 && c.change[i] * c.change[i - 1] > 0)
                for (int k = 0; k <= 20; ++k) {
                    const double f = k / 20.0;
                    keep(px(std::pow(c.elapsed[i - 1], 1 - f) * std::pow(c.elapsed[i], f),
                            std::pow(std::fabs(c.change[i - 1]), 1 - f) * std::pow(std::fabs(c.change[i]), f)));
                }
        }
    return out;
}

// Storage, a hump, radial flow at `plateau`, then the derivative falling
// away with slope `lateSlope` after `lateStart` h.
LogLogCurve wellCurve(const std::string& label, double plateau, double lateStart, double lateSlope, double end) {
    LogLogCurve c;
    c.label = label;
    for (double t = 0.001; t <= end; t *= 1.12) {
        const double d = t < 0.05 ? 20 * t : t < lateStart ? plateau * (1 + 3 * std::exp(-t / 0.1))
                                                            : plateau * std::pow(t / lateStart, lateSlope);
        c.elapsed.push_back(t);
        c.derivative.push_back(d);
        c.change.push_back(t < 0.05 ? 20 * t : 1.0 + plateau * std::log(t / 0.05));
    }
    return c;
}

// Rises from nothing once the pressure arrives, as at an observation well.
LogLogCurve observationCurve(const std::string& label, double arrival, double scale) {
    LogLogCurve c;
    c.label = label;
    for (double t = 1e-4; t <= 100; t *= 1.15) {
        const double e = std::exp(-arrival / t);
        c.elapsed.push_back(t);
        c.change.push_back(scale * e * std::log1p(t));
        c.derivative.push_back(scale * e * (arrival / t + 0.3));
    }
    return c;
}

TEST(LogLogLayout, LegendCoversNoDataPoint) {
    struct Case {
        const char* name;
        std::vector<LogLogCurve> curves;
        bool inside;
    };
    // A curve through every corner of the frame leaves no room inside.
    LogLogCurve everywhere;
    everywhere.label = "period 1: rate 80 m³/d";
    for (double t = 1e-3; t <= 1e3; t *= 1.05) {
        const double phase = std::log10(t) + 3;  // 0 … 6
        everywhere.elapsed.push_back(t);
        everywhere.change.push_back(std::pow(10.0, 2.0 * std::sin(1.6 * phase)));
        everywhere.derivative.push_back(std::pow(10.0, -2.0 * std::sin(1.6 * phase)));
    }
    const std::vector<Case> cases = {
        {"late derivative falling below 0.01 MPa into the lower right corner",
         {wellCurve("period 1: rate 60 m³/d", 0.13, 30, -1.0, 1000)}, true},
        {"drawdown and build-up overlaid", {wellCurve("period 1: rate 80 m³/d", 0.3, 1e9, 0, 1000),
                                            wellCurve("period 2: shut-in", 0.3, 100, -1.5, 1000)}, true},
        {"observation well, two periods", {observationCurve("period 1: rate 100 m³/d", 2.0, 0.3),
                                           observationCurve("period 2: shut-in", 3.0, 0.25)}, true},
        {"data in every corner", {everywhere}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogLogPlotOptions options;
        options.references.push_back({"radial flow, reservoir k = 50 mD: 0.2 MPa", 0.0, 1.0, 0.2});
        const LogLogLayout L = logLogLayout(c.curves, options);
        const PixelBox& box = L.placement.box;
        ASSERT_GT(box.width(), 0.0);
        EXPECT_EQ(L.placement.inside, c.inside);
        for (Point p : drawnPixels(L, c.curves, false)) ASSERT_FALSE(inside(p, box, L.symbolRadiusPx)) << p.x << " " << p.y;
        for (Point p : drawnPixels(L, c.curves, true)) ASSERT_FALSE(inside(p, box, 0.0)) << p.x << " " << p.y;
        // The box holds its text, and stays on the page.
        EXPECT_GE(box.x0, 0.0);
        EXPECT_GE(box.y0, 0.0);
        EXPECT_LE(box.x1, L.page.width);
        EXPECT_LE(box.y1, L.page.height);
        for (const LegendEntry& e : L.legend.entries)
            EXPECT_LT(textWidthPixels(e.text, charHeightPixels(L.legend.textScale)), box.width()) << e.text;
        if (!c.inside) {
            // Below the frame, which keeps its size on a taller page.
            EXPECT_LE(box.y1, L.frame.y0 - 3.0 * charHeightPixels(1.0));
            EXPECT_DOUBLE_EQ(L.frame.width(), 830.0);
            EXPECT_DOUBLE_EQ(L.frame.height(), 600.0);
            EXPECT_GT(L.page.height, 750);
        }
    }
}

TEST(LogLogLayout, NegativeValuesKeepTheirSignAndDrawNoCusp) {
    // An observation well after the shut-in: its pressure keeps falling
    // (Δp < 0) before it recovers (Δp > 0); the derivative changes sign too.
    LogLogCurve c;
    c.label = "period 2: shut-in";
    for (double t = 0.01; t <= 100; t *= 1.2) {
        c.elapsed.push_back(t);
        c.change.push_back(0.01 * std::log(t / 5.0));
        c.derivative.push_back(t < 2 ? -0.01 * (2 - t) : 0.01 * (t - 2) / t);
    }
    c.derivative.back() = NAN;  // the last record has none
    const LogLogLayout L = logLogLayout({c});

    // Δp is drawn in pieces of one sign: nothing joins the last negative
    // point to the first positive one (the dive to zero and back).
    ASSERT_EQ(L.changeLines.size(), 2u);
    EXPECT_TRUE(L.changeLines[0].negative);
    EXPECT_FALSE(L.changeLines[1].negative);
    EXPECT_LT(L.changeLines[0].points.back().x, std::log10(5.0));
    EXPECT_GT(L.changeLines[1].points.front().x, std::log10(5.0));
    std::size_t changePoints = 0, symbols = 0, negativeSymbols = 0;
    for (const auto& piece : L.changeLines) changePoints += piece.points.size();
    for (const auto& piece : L.derivativeSymbols) {
        symbols += piece.points.size();
        if (piece.negative) negativeSymbols += piece.points.size();
    }
    EXPECT_EQ(changePoints, c.elapsed.size());  // Δp = 0 happens at no sample
    EXPECT_EQ(symbols, c.elapsed.size() - 1);   // the last record has no derivative
    std::size_t negative = 0;
    for (double d : c.derivative) negative += d < 0;
    EXPECT_EQ(negativeSymbols, negative);
    // And the legend says what the marks of negative values mean.
    int negativeEntries = 0;
    for (const LegendEntry& e : L.legend.entries) negativeEntries += e.text.find("negative") != std::string::npos;
    EXPECT_EQ(negativeEntries, 2);
}

TEST(LogLogLayout, AxisSaysWhatThePressureChangeIs) {
    const std::vector<LogLogCurve> curves = {wellCurve("period 1: rate 50000 Sm³/d", 0.1, 1e9, 0, 100)};
    EXPECT_EQ(logLogLayout(curves, {PressureChange::pressure, {}}).yLabel, "Δp and derivative (MPa)");
    EXPECT_NE(logLogLayout(curves, {PressureChange::gasPressure, {}}).yLabel.find("gas pressure"), std::string::npos);
    EXPECT_NE(logLogLayout(curves, {PressureChange::pseudoPressureEquivalent, {}}).yLabel.find(
                  "pseudo-pressure-equivalent"),
              std::string::npos);
}

TEST(HistoryLayout, LegendAndLabelsCoverNothing) {
    struct Case {
        const char* name;
        std::vector<WellSeries> wells;
        std::string rateUnit;
        std::string rateLabel;
    };
    // A fractured well: the pressure falls from the upper left to the lower right corner.
    WellSeries fractured{"F1", {}, {}, {{1000, 20}}};
    for (double t = 0; t <= 1000; t += 5) {
        fractured.time.push_back(t);
        fractured.pressure.push_back(25.0 - 0.6 * std::log1p(t));
    }
    // A gas well: 50000 Sm³/d, then a build-up back to the top.
    WellSeries gas{"G1", {}, {}, {{48, 50000}, {96, 0}}};
    for (double t = 0; t <= 144; t += 0.5) {
        gas.time.push_back(t);
        gas.pressure.push_back(t <= 48 ? 30 - 0.2 * std::log1p(10 * t) : 30 - 1.2 * std::exp(-(t - 48)));
    }
    WellSeries producer{"W1", {}, {}, {{72, 100}, {72, 0}}}, observer{"OBS", {}, {}, {{144, 0}}};
    for (double t = 0; t <= 144; t += 1) {
        producer.time.push_back(t);
        producer.pressure.push_back(t <= 72 ? 24 + 0.1 * (72 - t) / 72 : 29.5);
        observer.time.push_back(t);
        observer.pressure.push_back(30 - 0.5 * std::exp(-std::fabs(t - 75) / 40));
    }
    const std::vector<Case> cases = {
        {"fractured well", {fractured}, "m³/d", "rate (m³/d)"},
        {"gas well", {gas}, "Sm³/d", "rate (10³ Sm³/d)"},
        {"producer and observation well", {producer, observer}, "m³/d", "rate (m³/d)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryLayout L = historyLayout(c.wells, c.rateUnit);
        EXPECT_EQ(L.rateLabel, c.rateLabel);
        const PixelBox& box = L.placement.box;
        const PixelBox& f = L.pressureFrame;
        for (const WellSeries& w : c.wells)
            for (std::size_t i = 0; i < w.time.size(); ++i) {
                const Point p{f.x0 + (w.time[i] - L.time.low) / (L.time.high - L.time.low) * f.width(),
                              f.y0 + (w.pressure[i] - L.pressure.low) / (L.pressure.high - L.pressure.low) * f.height()};
                ASSERT_FALSE(inside(p, box, 1.0)) << w.name << " at " << w.time[i] << " h";
            }
        // The y labels clear the widest tick number, and neither reaches
        // beyond its own frame's height (into the other frame's label).
        const double ch = charHeightPixels(1.0);
        const double labelInner = (L.yLabelOffsetChars - 0.5 * L.yLabelScale) * ch;
        for (const LinearTicks* t : {&L.pressureTicks, &L.rateTicks}) {
            ASSERT_GE(t->values.size(), 2u);
            for (double v : t->values) EXPECT_LT(textWidthPixels(t->label(v), ch) + 0.5 * ch, labelInner) << t->label(v);
        }
        EXPECT_LE(textWidthPixels(L.rateLabel, ch * L.yLabelScale), L.rateFrame.height());
        EXPECT_LE(textWidthPixels(L.pressureLabel, ch * L.yLabelScale), L.pressureFrame.height());
        EXPECT_LT(L.rateFrame.y1, L.pressureFrame.y0);
    }
}

// A model and its mesh, small enough to mesh in a moment.
struct Meshed {
    explicit Meshed(const json& extra, const json& wells) : model(parseModel(modelText(extra, wells))), m(meshModel(model)) {}
    static std::string modelText(const json& extra, const json& wells) {
        json j = {{"reservoir",
                   {{"initialPressure", 30}, {"permeability", 10}, {"thickness", 10}, {"viscosity", 1},
                    {"volumeFactor", 1}, {"porosity", 0.2}, {"totalCompressibility", 0.001}}},
                  {"wells", wells},
                  {"boundary", {{"shape", "polygon"}, {"points", {{-600, -600}, {600, -600}, {600, 600}, {-600, 600}}}}},
                  {"mesh", {{"farSize", 200}}}};
        for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
        return j.dump();
    }
    // The legend's entries; on the way, no mesh node in view lies under its box.
    std::vector<std::string> legend(const Window& w) const {
        const MeshLayout L = meshLayout(model, m.geometry, m.data, w);
        for (Point p : m.data.nodes) {
            if (!w.contains(p)) continue;
            const Point px{L.frame.x0 + (p.x - w.lower.x) / w.side() * L.frame.width(),
                           L.frame.y0 + (p.y - w.lower.y) / w.side() * L.frame.height()};
            EXPECT_FALSE(inside(px, L.placement.box, 0.0)) << "node at " << p.x << ", " << p.y;
        }
        std::vector<std::string> t;
        for (const LegendEntry& e : L.legend.entries) t.push_back(e.text);
        return t;
    }
    Model model;
    MeshedModel m;
};

bool has(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
}

TEST(MeshPicture, NearWellWindowShowsTheNearestFeatureAndNamesOnlyWhatIsDrawn) {
    const json flow = {{{"duration", 10}, {"rate", 10}}};
    {
        SCOPED_TRACE("a fault 60 m from a well with skin");
        const Meshed f({{"barriers", {{{"name", "fault"}, {"start", {-300, 60}}, {"end", {300, 60}}}}}},
                       {{{"name", "W1"}, {"location", {0, 0}}, {"skin", 2}, {"flowPeriods", flow}}});
        const Window w = wellWindow(f.model, f.m.geometry, 0);
        EXPECT_TRUE(w.contains({0, 61}));  // the fault, both its faces
        EXPECT_LT(w.side(), 300.0);        // and not the whole model
        const auto texts = f.legend(w);
        EXPECT_TRUE(has(texts, "barrier"));
        EXPECT_TRUE(has(texts, "well"));  // a marker: the wellbore is under a pixel here
        for (const char* absent : {"fracture", "wellbore", "damaged ring (skin)", "no-flow boundary"})
            EXPECT_FALSE(has(texts, absent)) << absent;
        // The wellbore and its damaged ring get a close-up of their own.
        const auto close = wellboreWindow(f.model, f.m.geometry, 0);
        ASSERT_TRUE(close.has_value());
        EXPECT_EQ(f.legend(*close), (std::vector<std::string>{"wellbore", "damaged ring (skin)"}));
    }
    {
        SCOPED_TRACE("nothing near the well");
        const Meshed f(json::object(), {{{"name", "W1"}, {"location", {0, 0}}, {"flowPeriods", flow}}});
        const Window w = wellWindow(f.model, f.m.geometry, 0);
        EXPECT_NEAR(w.side(), 2 * 12 * 0.1, 1e-9);  // the wellbore close-up; the boundary is for mesh.png
        EXPECT_FALSE(wellboreWindow(f.model, f.m.geometry, 0).has_value());
        EXPECT_EQ(f.legend(w), (std::vector<std::string>{"wellbore"}));
        EXPECT_EQ(f.legend(modelWindow(f.m.geometry)), (std::vector<std::string>{"no-flow boundary", "well"}));
    }
    {
        SCOPED_TRACE("a fractured well near a natural fracture");
        const Meshed f({{"conductiveSegments", {{{"name", "nf"}, {"start", {150, -100}}, {"end", {150, 100}}, {"conductivity", 500}}}}},
                       {{{"name", "F1"}, {"type", "fractured"}, {"location", {0, 0}},
                         {"fracture", {{"halfLength", 50}, {"azimuth", 90}, {"conductivity", 100}}}, {"flowPeriods", flow}}});
        const Window w = wellWindow(f.model, f.m.geometry, 0);
        EXPECT_TRUE(w.contains({150, 0}) && w.contains({-50, 0}));
        const auto texts = f.legend(w);
        EXPECT_TRUE(has(texts, "fracture"));
        EXPECT_TRUE(has(texts, "conductive segment"));
        EXPECT_FALSE(has(texts, "barrier"));
    }
}

// A structured mesh of n × n nodes on the unit square, two triangles per cell.
MeshData gridMesh(int n) {
    MeshData mesh;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) mesh.nodes.push_back({100.0 * i / (n - 1), 100.0 * j / (n - 1)});
    auto node = [n](int i, int j) { return j * n + i + 1; };
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            mesh.triangles.push_back({node(i, j), node(i + 1, j), node(i + 1, j + 1)});
            mesh.triangles.push_back({node(i, j), node(i + 1, j + 1), node(i, j + 1)});
            mesh.subdomains.push_back(1);
            mesh.subdomains.push_back(1);
        }
    return mesh;
}

TEST(MeshPicture, SvgStaysSmallAndLeavesTheLinesOfALargeMeshToThePng) {
    const fs::path dir = fs::temp_directory_path() / ("welltest-meshsvg-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Model model;
    Geometry g;
    g.subdomains.resize(1);
    const Window w{{-2, -2}, {102, 102}};
    for (const auto& [n, lines] : {std::pair{100, true}, std::pair{150, false}}) {
        SCOPED_TRACE(n);
        const MeshData mesh = gridMesh(n);
        const MeshPicture p = plotMesh(dir / "mesh", "Mesh", model, g, mesh, w);
        EXPECT_EQ(p.nodesInWindow, n * n);
        EXPECT_EQ(p.svgMeshLines, lines);
        const auto svg = fs::file_size(dir / "mesh.svg"), png = fs::file_size(dir / "mesh.png");
        // About 3 n² edges: well under 40 bytes each once joined into polylines.
        if (lines) EXPECT_LT(svg, 40u * 3 * n * n);
        else EXPECT_LT(svg, 100000u);
        EXPECT_GT(png, 100000u);  // the PNG has them
    }
    fs::remove_all(dir);
}

}  // namespace
