#pragma once
// Opens the files named on the command line, in order, by the kind of their suffix: point
// clouds, raster images, KML or Shapefile markers, missions and .qvp projects; a file of
// another kind (a GDAL virtual dataset, a sidecar .xml) is skipped, said in the status line
// with the reason. A relative name is made absolute against the
// current directory, then a trailing ".sgc" is cut. The kinds come from the data file
// factory that the services object installs. GUI thread only.
#include "Common/BaseClass.h"

#include <QString>
#include <QStringList>

// Where the files go: the main window, which hands them to the project panel and the
// subsystems of markers, missions and rasters.
class IStartupFileTarget {
public:
    virtual ~IStartupFileTarget() = default;
    // `warnError` is one flag for the whole command line: the panel may clear it so that
    // later files do not repeat a warning. index and count place the cloud among the files.
    virtual void openCloud(const QString& path, bool& warnError, int index, int count) = 0;
    virtual void openImage(const QString& path, bool warnError) = 0;
    virtual void openMarkersFile(const QString& path) = 0;
    virtual void openMissionFile(const QString& path) = 0;
    // False when the project could not be loaded.
    virtual bool openProject(const QString& path) = 0;
    // An information box (a project that could not be loaded).
    virtual void information(const QString& title, const QString& text) = 0;
    // A line of the status bar (a file that is not opened, and why).
    virtual void showStatus(const QString& text, MessageLevel level) = 0;
};

class StartupFiles {
public:
    // What could not be opened, one line a file naming it and the reason (a file that is not
    // there, a project that could not be loaded); the targets report the rest themselves.
    static QStringList open(const QStringList& files, IStartupFileTarget& target);

    // A name given relative is relative to the directory current when it is given: made
    // absolute then, once. A cloud's cache is named after its path, the project panel knows a
    // file by it (the same file opened later from a dialog or a project is one entry), and a
    // name kept in a project or the configuration must not move with the directory a later
    // start happens in. Empty stays empty.
    static QString absoluteName(const QString& given);

    // Why a file of a kind the command line does not open is left, naming it.
    static QString notOpenedText(const QString& path);
};
