/*
 * Brings measured pressures into the form the match works on, checks them, and converts them back
 * to the import's record. Reading leaves the parsing to loadMeasuredTest and settles only which
 * rate history sets the clock. Checking is a separate step, so data filled in by another caller
 * can go through the same tests.
 */
#include "match/MeasuredData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/MeasuredTest.h"
#include "model/ModelFile.h"

namespace welltest::app {

namespace {

// Seventeen significant digits bring a double back unchanged when the text is parsed; the longest
// such text, 24 characters, fits the buffer.
std::string exact(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

}  // namespace

MeasuredData readMeasuredData(const std::string& file, DataImportOptions options,
                              const std::vector<FlowPeriod>& modelPeriods) {
    const bool ownRates = !options.ratesFile.empty() || !options.durations.empty() || !options.rateList.empty();
    // Writes the model's periods as the comma lists the import options take: periods of 24 h at 50
    // and 48 h at 0 become "24,48" and "50,0". `options` is this function's own copy, so the
    // caller's stays as it was.
    if (!ownRates) {
        for (std::size_t i = 0; i < modelPeriods.size(); ++i) {
            options.durations += (i ? "," : "") + exact(modelPeriods[i].duration);
            options.rateList += (i ? "," : "") + exact(modelPeriods[i].rate);
        }
    }
    const MeasuredTest test = loadMeasuredTest(file, options);
    MeasuredData data;
    data.source = file;
    data.time = test.gauge.time;
    data.pressure = test.gauge.pressure;
    data.line = test.gauge.line;
    // Left empty otherwise, which tells the caller that the model's own periods stand.
    if (ownRates) data.periods = test.periods;
    data.notes = test.notes;
    for (const std::string& q : qualityLines(test.quality)) data.notes.push_back("data: " + q);
    data.notes.insert(data.notes.end(), test.gauge.report.warnings.begin(), test.gauge.report.warnings.end());
    return data;
}

void checkMatchableData(const MeasuredData& data, bool fit) {
    const std::string source = data.source.empty() ? std::string("the measured data") : data.source;
    // Comes first because the loop below indexes both series by the length of `time`.
    if (data.time.size() != data.pressure.size())
        throw ModelError(source, "holds " + std::to_string(data.time.size()) + " times and " +
                                     std::to_string(data.pressure.size()) + " pressures; give one pressure per time");
    if (data.time.size() < 3)
        throw ModelError(source, "holds " + std::to_string(data.time.size()) +
                                     " point(s); a match needs at least three measured pressures");
    for (std::size_t i = 0; i < data.time.size(); ++i) {
        const std::string at = "point " + std::to_string(i + 1);
        if (!std::isfinite(data.time[i]) || !std::isfinite(data.pressure[i]))
            throw ModelError(source, at + ": the time and the pressure must be finite numbers");
        if (i > 0 && !(data.time[i] > data.time[i - 1])) throw ModelError(source, at + ": the times must increase");
    }
    // Needs the loop above: the series is known to be non-empty and free of NaN, which would upset
    // the ordering. The comparison is exact, so the slightest change in pressure passes.
    const auto [low, high] = std::minmax_element(data.pressure.begin(), data.pressure.end());
    if (fit && *low == *high)
        throw ModelError(source, "the pressure is " + exact(*low) +
                                     " MPa at every point: flat data determine no parameter (is it the right column?)");
}

GaugeData gaugeData(const MeasuredData& data) {
    GaugeData g;
    g.file = data.source;
    g.time = data.time;
    g.pressure = data.pressure;
    g.line = data.line;
    // Numbers only the points that have no line yet; with `line` empty they run from 1 to the
    // number of points.
    for (std::size_t i = g.line.size(); i < data.time.size(); ++i) g.line.push_back(static_cast<int>(i) + 1);
    g.count.assign(data.time.size(), 1);
    return g;
}

}  // namespace welltest::app
