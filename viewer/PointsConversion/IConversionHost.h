#pragma once
// What the conversion jobs and their queue ask of the main window and the project panel.
// Declared here so that this folder never includes a header from Main/ or ProjectManager/:
// the window implements it (forwarding the panel's part) and hands itself to the queue
// (CloudConvertManager::setHost). Every call is made in the GUI thread; with no host the
// calls are skipped.
#include "Common/BaseClass.h"

#include <QString>

#include <utility>

class IConversionHost {
public:
    virtual ~IConversionHost() = default;

    // Main window: the error box ("Error message" with the text as informative text), the
    // end of a file's conversion, a status-bar line, and the low-disk-space box.
    virtual void errorString(const QString& text) = 0;
    virtual void lasConverted(const QString& fileName) = 0;
    virtual void statusInfo(const QString& text, MessageLevel level) = 0;
    virtual void showInsufficientSpaceWindowWarning() = 0;

    // Project panel: a job's progress shown on its entry (clouds, respectively server
    // downloads; each ignores names it does not list), and the removal of a cloud, which
    // in turn stops the file's conversion.
    virtual void changeLASProgress(const QString& progress, const QString& fileName) = 0;
    virtual void changeDownloadProgress(const QString& progress, const QString& fileName) = 0;
    virtual void deleteCloud(const QString& fileName) = 0;
    // (clouds fully loaded, clouds in the panel's list).
    virtual std::pair<int, int> getLoadedClouds() = 0;
    // After a cloud moved between memory and disk.
    virtual void cloudsLocationChanged() = 0;
};
