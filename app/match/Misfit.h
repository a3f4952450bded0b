// The misfit of a model against measured data, as the residual vector the
// least-squares fit minimises:
//
//   history term   r = √(w_h / N_h) · (p_model(t) − p_data(t))                    [MPa]
//   log-log term   r = √(w / N)     · Δp_max · ln(Δp_model(Δt) / Δp_data(Δt))      [MPa]
//                  r = √(w_d / N)   · Δp_max · ln(p′_model(Δt) / p′_data(Δt))      [MPa]
//
// Log-log differences are relative, as the eye reads a log-log plot, scaled
// by the period's largest data Δp so that every residual is in MPa; each
// term is divided by its number of points so that its weight is its share
// of the objective whatever the sampling. ½ Σ r² is the cost; with unit
// weights √(2·cost / Σw) is an RMS misfit in MPa.
//
// Which points enter is decided once, from the data and the model's time
// schedule (which does not depend on the free parameters), so that every
// forward run gives a residual vector of the same length.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <welltest/records.h>

#include "match/MatchSettings.h"
#include "match/MeasuredData.h"
#include "model/Model.h"

namespace welltest::app {

// The model's pressure at time t (h) from its history at the time nodes:
// linear in the logarithm of the time since the start of the flow period
// holding t, the variable the schedule's steps are even in.
double modelPressureAt(const std::vector<DataPoint>& history, const std::vector<FlowPeriod>& periods, double t);

// Log-log records (x Δt, y Δp, z derivative) at elapsed time dt,
// interpolated in log-log between the neighbouring records with positive
// values; `derivative` picks z over y. NaN where there are none.
double logLogValueAt(const std::vector<DataPoint>& records, double dt, bool derivative);

// Measured points per decade of elapsed time that the data's log-log
// records are taken at.
inline constexpr int kDataLogLogPerDecade = 20;

// The data's log-log records of flow period `period` (x Δt, y the signed Δp,
// z its Bourdet derivative with smoothing window `window`, as `welltest data`
// computes them), at the points nearest to kDataLogLogPerDecade log-spaced
// times a decade: a gauge's thousands of points would make the log-log
// term's residuals neither few nor independent, the derivative being
// smoothed over its window. None when the period has no point at or before
// its start or fewer than two in it.
std::optional<std::vector<DataPoint>> dataLogLog(const MeasuredData& data, const std::vector<FlowPeriod>& periods,
                                                 int period, double window);

// The model's log-log records of flow period `period` as `welltest run`
// reports them (signed changes, the five-point derivative, from the
// reported first time on), or none.
std::vector<DataPoint> modelLogLog(const std::vector<DataPoint>& history, const std::vector<FlowPeriod>& periods,
                                   int period, double firstTime);

struct MisfitSummary {
    double objectiveRms = 0.0;        // √(2·cost / Σw), MPa
    double historyRms = 0.0;          // MPa, over the history points (NaN without a history term)
    double changeRms = 0.0;           // relative (0.01 = 1 %), log-log Δp (NaN without)
    double derivativeRms = 0.0;       // relative, log-log derivative (NaN without)
};

class Misfit {
public:
    // `periods` are the flow periods the well's log-log data are taken
    // against, `timeNodes` the model's time nodes (0 first), `firstTime`
    // the first time it reports: data closer than that to the start of
    // their period are left out, as they fall in the start-up of the time
    // stepping after a change of rate. Throws
    // ModelError for data outside every flow period, a term without data
    // points in its range, a log-log period the model does not have or
    // without data at its start. `notes` gets what was left out and why.
    Misfit(const MeasuredData& data, const std::vector<FlowPeriod>& periods, const std::vector<double>& timeNodes,
           double firstTime, const MatchSettings& settings, std::vector<std::string>& notes);

    std::size_t size() const { return historyIndex_.size() + logLogCount_; }
    int historyPoints() const { return static_cast<int>(historyIndex_.size()); }
    int logLogPoints() const { return static_cast<int>(logLogCount_); }
    double totalWeight() const;

    // The residuals of a model run: the matched well's pressure at the time
    // nodes.
    std::vector<double> residuals(const std::vector<DataPoint>& modelHistory) const;
    MisfitSummary summary(const std::vector<DataPoint>& modelHistory) const;
    // The history term's points unweighted: their times (h) and model − data
    // (MPa), for judging the fit against the gauge's scatter.
    void historyResiduals(const std::vector<DataPoint>& modelHistory, std::vector<double>& time,
                          std::vector<double>& residual) const;

    const std::vector<int>& logLogPeriods() const { return settings_.logLog.periods; }
    const std::vector<FlowPeriod>& periods() const { return periods_; }
    // The latest time of test the compared data reach (h).
    double latestTime() const { return latestTime_; }
    double firstTime() const { return firstTime_; }

private:
    struct Period {
        int number = 0;
        double scale = 0.0;                 // the largest |Δp| of the data in the period
        std::vector<DataPoint> data;        // the data's log-log records
        std::vector<std::size_t> change;    // records compared by Δp
        std::vector<std::size_t> derivative;  // and by derivative
    };
    MatchSettings settings_;
    std::vector<FlowPeriod> periods_;
    std::vector<double> time_, pressure_;
    std::vector<std::size_t> historyIndex_;
    std::vector<Period> logLog_;
    std::size_t logLogCount_ = 0, changeCount_ = 0, derivativeCount_ = 0;
    double latestTime_ = 0.0;
    double firstTime_ = 0.0;
};

}  // namespace welltest::app
