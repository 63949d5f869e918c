#pragma once
// Stands in for the project panel as the conversion queue and the cloud files see it:
// records the conversions' ends and failures, progress, location changes and lost
// edits, and answers the cloud counts a test sets. GUI thread only.
#include "PointsConversion/IConversionHost.h"

#include <QStringList>

#include <functional>

class RecordingConversionHost : public IConversionHost {
public:
    void lasConverted(const QString& fileName) override { converted << fileName; }
    void changeLASProgress(const QString& progress, const QString& fileName) override;
    void changeDownloadProgress(const QString&, const QString&) override {}
    void conversionFailed(const QString& fileName, const QString& reason) override
    {
        failed << fileName + ": " + reason;
    }
    std::pair<int, int> getLoadedClouds() override { return clouds; }
    void cloudsLocationChanged() override { ++locationChanges; }
    int cacheEditsLost(const QString& fileName) override
    {
        editsLost << fileName;
        return lostPoints;
    }

    QStringList converted;
    QStringList progress; // "<file>: <progress>"
    QStringList failed; // "<file>: <reason>"
    QStringList editsLost;
    int lostPoints = 0; // what cacheEditsLost answers
    int locationChanges = 0;
    std::pair<int, int> clouds{0, 1};
    // Runs after a removal is recorded (the panel stops the file's conversion).
};
