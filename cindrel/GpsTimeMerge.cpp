#include "cindrel/GpsTimeMerge.h"

#include <cmath>

namespace {

constexpr double kWeekSeconds = 604800.0;
// Adjusted standard GPS time is the GPS epoch's seconds less 1e9; 1e9 is 1653 weeks and this.
constexpr double kBillionBeyondWeeks = 1e9 - 1653.0 * kWeekSeconds;

} // namespace

double weekSecondsOfStandardTime(double adjustedStandard)
{
    // fmod is exact, so the seconds keep the time's own precision (a microsecond at 3e8 s).
    double seconds = std::fmod(std::fmod(adjustedStandard, kWeekSeconds) + kBillionBeyondWeeks, kWeekSeconds);
    if (seconds < 0.0)
        seconds += kWeekSeconds;
    return seconds;
}

GpsTimeMerge GpsTimeMerge::of(const QStringList& inputs, const QStringList& standardTime, const QStringList& weekTime)
{
    GpsTimeMerge merge;
    merge.toWeekSeconds.assign(std::size_t(inputs.size()), false);
    merge.standard = !standardTime.isEmpty() && weekTime.isEmpty();
    if (standardTime.isEmpty() || weekTime.isEmpty())
        return merge;
    for (qsizetype i = 0; i < inputs.size(); ++i)
        merge.toWeekSeconds[std::size_t(i)] = standardTime.contains(inputs.at(i));
    merge.note = QStringLiteral("the inputs count GPS time in two ways (adjusted standard GPS time: %1; seconds of the "
                                "GPS week: %2); the week of %2 is not known, so the output declares GPS week time and "
                                "the times of %1 are written as seconds of their week (the week itself is not kept)")
                     .arg(standardTime.join(QStringLiteral(", ")), weekTime.join(QStringLiteral(", ")));
    return merge;
}
