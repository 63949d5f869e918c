#pragma once
// What the conversion jobs, their queue and the cloud files ask of the project panel: a
// file's conversion ended or failed, a job's progress on its entry, the
// panel's cloud counts, a cloud that moved between memory and disk and class edits lost with a
// damaged cache. Declared here so
// that this folder never includes a header from Main/ or ProjectManager/: the window
// implements it (forwarding to the panel) and hands it to the queue, which the services
// object builds. Messages for the user go through the notifier instead. Every call is
// made in the GUI thread.
#include <QString>

#include <utility>

class IConversionHost {
public:
    virtual ~IConversionHost() = default;

    // The end of a file's conversion: its cache is complete.
    virtual void lasConverted(const QString& fileName) = 0;
    // A job's progress shown on its entry (clouds, respectively server downloads; each
    // ignores names it does not list). No job removes a cloud from the project: one that
    // cannot be converted now stays, saying why (conversionFailed).
    virtual void changeLASProgress(const QString& progress, const QString& fileName) = 0;
    virtual void changeDownloadProgress(const QString& progress, const QString& fileName) = 0;
    // A file's conversion ended without its cache, for this reason: its entry (a cloud's or
    // a server download's) shows it failed instead of its last progress.
    virtual void conversionFailed(const QString& fileName, const QString& reason) = 0;
    // (clouds fully loaded, clouds in the panel's list).
    virtual std::pair<int, int> getLoadedClouds() = 0;
    // After a cloud moved between memory and disk.
    virtual void cloudsLocationChanged() = 0;
    // The cache of a cloud that held class edits not saved into its file is built again from
    // the file: those edits are gone, and so is every step of the edit history that acts on
    // this cloud; the cloud is no longer marked edited. Returns how many points' edits went
    // (0 when none were waiting to be saved).
    virtual int cacheEditsLost(const QString& fileName) = 0;
};
