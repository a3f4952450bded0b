#include "match/MeasuredData.h"

#include <cstdio>

#include "data/MeasuredTest.h"

namespace welltest::app {

namespace {

std::string exact(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

}  // namespace

MeasuredData readMeasuredData(const std::string& file, DataImportOptions options,
                              const std::vector<FlowPeriod>& modelPeriods) {
    const bool ownRates = !options.ratesFile.empty() || !options.durations.empty() || !options.rateList.empty();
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
    if (ownRates) data.periods = test.periods;
    data.notes = test.notes;
    for (const std::string& q : qualityLines(test.quality)) data.notes.push_back("data: " + q);
    data.notes.insert(data.notes.end(), test.gauge.report.warnings.begin(), test.gauge.report.warnings.end());
    return data;
}

GaugeData gaugeData(const MeasuredData& data) {
    GaugeData g;
    g.file = data.source;
    g.time = data.time;
    g.pressure = data.pressure;
    g.line = data.line;
    for (std::size_t i = g.line.size(); i < data.time.size(); ++i) g.line.push_back(static_cast<int>(i) + 1);
    g.count.assign(data.time.size(), 1);
    return g;
}

}  // namespace welltest::app
