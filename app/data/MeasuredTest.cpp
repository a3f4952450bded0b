#include "data/MeasuredTest.h"

#include <cmath>

#include "data/DelimitedText.h"
#include "data/Editing.h"
#include "data/FlowPeriodLists.h"
#include "data/TimeColumn.h"
#include "model/ModelFile.h"
#include "output/NumberText.h"

namespace welltest::app {

// The result has one entry more than there are periods: period a (from 1) runs from entry a − 1 to
// entry a. Durations of 10 and 5 h give 0, 10, 15; an empty list gives just 0.
std::vector<double> periodEnds(const std::vector<FlowPeriod>& periods) {
    std::vector<double> ends{0.0};
    double end = 0.0;
    for (const FlowPeriod& p : periods) {
        end += p.duration;
        ends.push_back(end);
    }
    return ends;
}

namespace {

// Positive when `to` is the later stamp. The stamps are subtracted as integers, so only their
// difference is converted to a double.
double hoursBetween(std::int64_t from, std::int64_t to) { return static_cast<double>(to - from) / kMicrosecondsPerHour; }

// Stamps with a UTC offset are placed in UTC, stamps without one on their
// own clock: the two cannot be put side by side without knowing the zone.
void refuseMixedZones(bool gaugeZoned, bool otherZoned, const std::string& gaugeFile, const std::string& other,
                      const std::string& otherWhat) {
    if (gaugeZoned == otherZoned) return;
    const std::string with = gaugeZoned ? gaugeFile : other, without = gaugeZoned ? other : gaugeFile;
    throw ModelError(otherWhat, "the date-times of " + with + " carry UTC offsets and those of " + without +
                                    " do not, so the two clocks may be hours apart: write " + without +
                                    "'s date-times with their offset (+02:00, or Z for UTC)");
}

// --cut A,B in hours from time 0, or as two date-times of the gauge's
// clock ("2024-03-12T10:00:00,2024-03-12T10:30:00"; ISO, or the gauge's own
// format).
std::pair<double, double> cutRangeHours(const MeasuredTest& test, const std::string& cut) {
    const auto comma = cut.find(',');
    if (comma == std::string::npos || !looksLikeDate(cut.substr(0, comma))) return parseRange(cut, "--cut");
    if (!test.zeroStamp)
        throw ModelError("--cut", cut + " gives date-times, but the gauge's times are hours: give hours from time 0");
    const auto hours = [&](const std::string& text) {
        const TimeInstant t = parseTimeInstant(text, test.gauge.dateFormat, "--cut", test.gauge.datePattern);
        if (!t.stamp) throw ModelError("--cut", "give two date-times or two numbers of hours (got " + inQuotes(cut) + ")");
        if (stampHasZone(text) != test.gauge.zoned)
            throw ModelError("--cut", inQuotes(text) + (test.gauge.zoned ? " has no UTC offset, as the gauge's stamps have"
                                                                         : " has a UTC offset, as the gauge's stamps have not"));
        return hoursBetween(*test.zeroStamp, *t.stamp);
    };
    const double from = hours(cut.substr(0, comma)), to = hours(cut.substr(comma + 1));
    if (!(from < to)) throw ModelError("--cut", "the first time must be before the second (got " + cut + ")");
    return {from, to};
}

// Readings that share the time of a rate change (a clock without seconds
// writes the first minute of flow with the change's own stamp) are not
// averaged across it: the first is the pressure at the change, the others
// came after it at times the clock does not tell, and are left out.
void splitReadingsAtRateChanges(MeasuredTest& test) {
    GaugeData& g = test.gauge;
    if (g.firstReading.size() != g.size()) return;
    const std::vector<double> ends = periodEnds(test.periods);
    int left = 0, changes = 0;
    for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
        for (std::size_t i = 0; i < g.size(); ++i) {
            // Readings that agree (a block exported twice) average to themselves.
            if (std::fabs(g.time[i] - ends[k]) > 1e-7 || g.count[i] < 2 || g.pressure[i] == g.firstReading[i]) continue;
            left += g.count[i] - 1;
            ++changes;
            g.pressure[i] = g.firstReading[i];
            g.count[i] = 1;
        }
    }
    g.firstReading.clear();  // the edits that follow keep no first readings
    if (changes == 0) return;
    g.report.duplicatesAveraged -= left;
    test.notes.push_back(std::to_string(left) + " reading(s) stamped with the time of a rate change were left out: the first "
                         "reading at that time is the pressure at the change, the others came after it at times the "
                         "stamps do not resolve" + std::string(g.wholeMinutes ? " (the stamps are whole minutes: the "
                                                                                "clock's resolution is coarser than the "
                                                                                "first minute of each period)"
                                                                              : ""));
}

}  // namespace

void applyEdits(MeasuredTest& test, const EditOptions& edits) {
    GaugeData& g = test.gauge;
    if (edits.timeShift != 0.0) {
        if (!std::isfinite(edits.timeShift) || std::fabs(edits.timeShift) > kLongestPeriod)
            throw ModelError("--time-shift", "must be a finite number of hours (got " + shortest(edits.timeShift) + ")");
        test.edits.push_back(shiftTimes(g, edits.timeShift));
    }
    // The findings describe the record as read (edits made again later, a
    // cut's gap among them, are no findings); spikes are dropped from the
    // series as it is now.
    if (!test.quality.assessed) test.quality = findDataQuality(g, test.periods);
    if (edits.dropOutliers) {
        EditRecord e{"outliers dropped", "", static_cast<int>(g.size()), 0};
        DataQuality now = findDataQuality(g, test.periods);
        dropOutliers(g, now);
        test.quality.outliersDropped += now.outliersDropped;
        e.detail = std::to_string(now.outliersDropped) + " spike(s)";
        e.pointsAfter = static_cast<int>(g.size());
        test.edits.push_back(e);
        if (g.size() < 2) throw ModelError("--drop-outliers", "leaves fewer than two points");
    }
    for (const std::string& cut : edits.cuts) {
        const auto [from, to] = cutRangeHours(test, cut);
        test.edits.push_back(cutRange(g, from, to));
        if (test.edits.back().pointsAfter == test.edits.back().pointsBefore)
            g.report.warnings.push_back("--cut " + cut + " removed no point");
        if (g.size() < 2) throw ModelError("--cut", cut + " leaves fewer than two points");
    }
    if (edits.decimatePerDecade == kAutomaticDecimation) {
        // A dense record is averaged for the analysis; the count is said.
        if (g.size() > kDenseRecord) {
            test.edits.push_back(decimate(g, test.periods, kDenseBinsPerDecade));
            test.edits.back().detail += ", by default for a dense record (--decimate 0 keeps every point)";
        }
    } else if (edits.decimatePerDecade != 0) {
        if (edits.decimatePerDecade < 1 || edits.decimatePerDecade > 1000)
            throw ModelError("--decimate", "must be 1 to 1000 bins per decade (got " + std::to_string(edits.decimatePerDecade) + ")");
        test.edits.push_back(decimate(g, test.periods, edits.decimatePerDecade));
    }
}

std::vector<std::string> pointsOutsideNotes(const MeasuredTest& test) {
    // The limits match periodResponse, which takes points after a period's start up to and
    // including its end. With periods of 10 and 5 h a point at 15 h is analysed and one at 15.1 h
    // is counted as after; a point at exactly 0 h counts as before.
    const double end = periodEnds(test.periods).back();
    std::size_t after = 0, before = 0;
    for (double t : test.gauge.time) {
        after += t > end;
        before += t <= 0.0;
    }
    std::vector<std::string> notes;
    if (after > 0)
        notes.push_back(std::to_string(after) + " point(s) after the end of the last period (" + shortest(end) +
                        " h) are not analysed");
    if (before > 0) notes.push_back(std::to_string(before) + " point(s) at or before time 0 are the static time before the test");
    return notes;
}

MeasuredTest loadMeasuredTest(const std::string& gaugeFile, const DataImportOptions& o) {
    requireRateSource(o);
    MeasuredTest test;
    test.gauge = readGauge(gaugeFile, o.gauge);
    GaugeData& g = test.gauge;
    // A --time-zero stamp is read as the gauge's stamps are.
    const DateFormat dateFormat = g.origin ? g.dateFormat : dateFormatNamed(o.gauge.dateFormat).value_or(DateFormat::detect);

    // Where period 1 begins, in hours on the gauge's clock.
    double zero = 0.0;
    if (!o.ratesFile.empty()) {
        // The decimal comma and the date format are the same for both files
        // unless the rate file's own are given.
        RateImportOptions ro = o.rates;
        if (!o.rateDecimal.empty() && o.rateDecimal != "point" && o.rateDecimal != "comma")
            throw ModelError("--rate-decimal", "must be point or comma (got " + inQuotes(o.rateDecimal) + ")");
        const bool asGauge = o.rateDecimal.empty() && !ro.decimalComma;
        ro.decimalComma = o.rateDecimal == "comma" || ro.decimalComma || (o.rateDecimal.empty() && o.gauge.decimalComma);
        // A rate file's own day numbers are found by its header.
        if (ro.dateFormat == "detect" && o.gauge.dateFormat != "serial") ro.dateFormat = o.gauge.dateFormat;
        RateHistory h;
        try {
            h = readRateHistory(o.ratesFile, ro);
        } catch (const ModelError& e) {
            // A decimal-comma gauge beside a rate file of decimal points and
            // commas between the fields (two programs wrote them).
            if (!(asGauge && ro.decimalComma)) throw;
            RateImportOptions point = ro;
            point.decimalComma = false;
            try {
                h = readRateHistory(o.ratesFile, point);
            } catch (const ModelError&) {
                throw ModelError(e.path(), std::string(e.what()).substr(e.path().empty() ? 0 : e.path().size() + 2) +
                                               " (read with the gauge's decimal comma; a rate file of its own layout "
                                               "takes --rate-decimal point and --rate-delimiter)");
            }
            test.notes.push_back(o.ratesFile + " is read with a decimal point: the gauge's decimal comma does not fit it "
                                 "(--rate-decimal comma says otherwise)");
        }
        double offset = 0.0;  // the rate file's hour 0 on the gauge's clock
        if (h.origin) {
            if (!g.origin)
                throw ModelError(o.ratesFile, "gives date-times but " + gaugeFile +
                                                  " gives hours from a start: both need date-times, or both hours on one clock");
            if (!o.timeZero.empty())
                throw ModelError("--time-zero", "the date-times of the rate file place the test; leave --time-zero out");
            refuseMixedZones(g.zoned, h.zoned, gaugeFile, o.ratesFile, o.ratesFile);
            offset = hoursBetween(*g.origin, *h.origin);
        } else if (!o.timeZero.empty()) {
            const TimeInstant z = parseTimeInstant(o.timeZero, dateFormat, "--time-zero", g.datePattern);
            if (z.stamp && !g.origin)
                throw ModelError("--time-zero", "is a date-time but the gauge's times are hours from a start: give hours");
            if (z.stamp) refuseMixedZones(g.zoned, stampHasZone(o.timeZero), gaugeFile, "--time-zero", "--time-zero");
            offset = z.stamp ? hoursBetween(*g.origin, *z.stamp) : z.hours;
        } else if (g.origin) {
            throw ModelError(o.ratesFile, "gives hours but " + gaugeFile +
                                              " gives date-times: give the date-time of the rate file's hour 0 with --time-zero");
        }
        // Without an end row, the last rate lasts to the gauge's last point.
        const RateSchedule s = rateSchedule(h, g.time.back() - offset + 1e-6);
        test.periods = s.periods;
        test.periodKinds = s.kinds;
        zero = s.zero + offset;
        test.zeroSource = "the first rate of " + o.ratesFile + " (line " + std::to_string(s.zeroLine) + ")";
        test.rateSource = o.ratesFile;
        test.notes.insert(test.notes.end(), s.notes.begin(), s.notes.end());
        test.rateHistory = std::move(h);
    } else {
        test.periods = flowPeriodsFromLists(o.durations, o.rateList);
        if (!o.listRateUnit.empty()) {
            const auto unit = rateUnitNamed(o.listRateUnit);
            if (!unit) throw ModelError("--rates", "unknown rate unit " + inQuotes(o.listRateUnit));
            for (FlowPeriod& p : test.periods) p.rate *= unit->toCubicMetresPerDay;
        }
        test.rateSource = "--durations/--rates";
        if (!o.timeZero.empty()) {
            const TimeInstant z = parseTimeInstant(o.timeZero, dateFormat, "--time-zero", g.datePattern);
            if (z.stamp && !g.origin)
                throw ModelError("--time-zero", "is a date-time but the gauge's times are hours from a start: give hours");
            if (z.stamp) refuseMixedZones(g.zoned, stampHasZone(o.timeZero), gaugeFile, "--time-zero", "--time-zero");
            zero = z.stamp ? hoursBetween(*g.origin, *z.stamp) : z.hours;
            test.zeroSource = "--time-zero";
        } else {
            test.zeroSource = g.origin ? "the first time stamp of " + gaugeFile : "hour 0 of " + gaugeFile;
        }
    }
    if (zero != 0.0)
        for (double& t : g.time) t -= zero;
    if (g.origin) {
        g.origin = *g.origin + static_cast<std::int64_t>(std::llround(zero * kMicrosecondsPerHour));
        test.zeroStamp = g.origin;
    }
    splitReadingsAtRateChanges(test);

    applyEdits(test, o.edits);
    const std::vector<std::string> outside = pointsOutsideNotes(test);
    test.notes.insert(test.notes.end(), outside.begin(), outside.end());
    return test;
}

}  // namespace welltest::app
