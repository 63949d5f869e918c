#pragma once
// How one LAS output holds the GPS times of its inputs, which count them in one of two ways: as
// adjusted standard GPS time (seconds since the GPS epoch, less a billion) or as seconds of the
// GPS week, a header bit saying which for all of a file's points. Inputs of one kind: their times
// are copied and the output declares that kind. Inputs of both: no input tells the week its week
// times lie in (a LAS header holds only the day the file was made), so those cannot be given as
// standard time, but every standard time can be given as seconds of its week: the output declares
// GPS week time and the standard times are written so, which is true of every point. Plain
// values, any thread.
#include <QString>
#include <QStringList>

#include <vector>

struct GpsTimeMerge {
    bool standard = false; // the output declares adjusted standard GPS time
    // Per input of the output, in order: its times are written as seconds of their GPS week.
    std::vector<bool> toWeekSeconds;
    QString note; // what is said of the times; empty where they are copied as their kind

    // For the output of `inputs`, of which `standardTime` and `weekTime` are those whose points
    // carry times of that kind.
    static GpsTimeMerge of(const QStringList& inputs, const QStringList& standardTime, const QStringList& weekTime);
};

// The seconds of its GPS week (0 to 604800) of an adjusted standard GPS time.
double weekSecondsOfStandardTime(double adjustedStandard);
