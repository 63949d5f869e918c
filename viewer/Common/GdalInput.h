#pragma once
// Opening a user's raster or vector file through GDAL. A file's bytes must not choose how it
// is read: GDAL tries every driver it has, and some of them (the virtual formats above all)
// read other files or fetch URLs that the file names. So a file is opened only with the
// drivers of the format its suffix names, and only when it is a regular file on disk: never a
// GDAL virtual path ("/vsicurl/...", "/vsizip/..."), a pipe or a device. Any thread: GDAL's
// error state is per thread.
// The driver list binds only the named file: GDAL opens the files beside it (".ovr", ".msk",
// ".aux", ".aux.xml", world files) with every driver it has, and would open the names files
// carry too. So the process keeps only the drivers of the formats read and written here
// (registerDrivers); what one open may read is fixed before GDAL runs, from the path alone, and
// no driver opens any other name, nor any name outside such an open (Common/GdalOpenScope.h);
// and GDAL's file systems open no URL and no standard stream, and locally only regular files,
// without waiting in the open (Common/GdalFileSystems.h).
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// As gdal.h declares it, so that this header needs no GDAL headers.
typedef void* GDALDatasetH;

namespace GdalInput {

enum class Kind { Raster, Vector };

// Registers GDAL's drivers, then removes every driver but those of the formats below, HFA
// (".aux" overviews) and the in-memory ones, puts the open's set in front of every driver's
// open (Common/GdalOpenScope.h) and guards GDAL's file systems; does nothing
// when that is so already (again after shutDown, which undoes both). In place of
// GDALAllRegister, before any other use of GDAL; open() calls it. Any thread, but the first
// call (and the first after shutDown) before any other thread uses GDAL.
void registerDrivers();

// Closes GDAL at the program's end: its datasets, drivers, options and file systems (and so the
// guard of registerDrivers). Last, once nothing uses GDAL any more: a part still using it would
// read freed datasets, unguarded. GUI thread, after the main window is gone.
void shutDown();

// GDAL's short names of the drivers that may read a file of this name (by its suffix, case
// ignored); empty when the suffix names no format we read.
QStringList drivers(const QString& path, Kind kind);

// Why this path must not be opened as a user's file of this kind, naming it; empty when it
// may be.
QString refusal(const QString& path, Kind kind);

// The file opened read-only (`extraFlags` are further GDAL_OF_* flags) with only the drivers
// of its suffix; null when refused or unreadable, with `why` (when given) naming the file and
// the reason. GDAL reads only the file's own set (Common/GdalOpenScope.h) while it opens it and,
// for a raster, for as long as it is open, on every thread that reads it: the raster handed
// out carries its set (Common/GdalScopedDataset.h). A name it asked for outside the set while
// it opened is said in a warning line, naming the file, once for the raster however often it
// is opened. A raster whose own blocks claim more than its bytes can hold (past 64 MB), or
// whose overviews or mask claim blocks larger than such files hold (and than its own), is
// refused too: GDAL would allocate what a few bytes claim. So is one whose ".aux.xml" is
// larger than any such file (Common/GdalFileSystems.h), or whose own coordinate system, or
// its ".aux"'s or overviews', makes PROJ ask for a file outside its data or an address, or
// cannot be judged (Common/EmbeddedCrs.h). A system of its files that no system is built from
// is not read: the file opens without it, and `withoutSystem` (when given) says so, naming
// the file and the text; it is empty otherwise. A raster opened without its system must not be
// asked for it (GDALGetSpatialRef, GDALGetProjectionRef): GDAL would read it then.
// On the thread of the application's events, a raster is opened on a thread of its own while
// the events other than the user's input go on (judging its systems may take PROJ seconds);
// GDAL's messages are then said again on the caller's thread, so its handler and last error
// are as if it had opened it itself. The rasters opened there one after another while the
// user's input waits (one action of the user: the files of a dialog, of a project, of the
// command line) share kMaxHold of PROJ's work judging their systems (CPU time, never the
// clock: Common/CrsDefinition.h); past it, a raster whose systems are not all judged
// yet is refused (refusedForTime), and those refused are said once, when the events are
// handled again, through the hold's reporter.
GDALDatasetH open(const QString& path, Kind kind, unsigned extraFlags = 0, QString* why = nullptr,
                  QString* withoutSystem = nullptr);

// How much of PROJ's work (CPU time) the opens of one hold of the user's input may take judging
// their rasters' systems.
constexpr std::chrono::milliseconds kMaxHold{3000};

// Says, once a hold has ended, which rasters its bound refused (one text naming them all).
// Set by the window, where the user is told; unset, nothing is said. Thread of the events.
void setHoldReporter(std::function<void(const QString&)> reporter);

// Whether the open of `path` in the hold under way was refused by its bound. Thread of the
// events.
bool refusedForTime(const QString& path);

// While one lives, rasters the hold's bound refuses are not said at the hold's end: the caller
// shows why itself (the raster preview) or only looks (the check for overviews). Thread of the
// events.
class RefusalsSaidByCaller {
public:
    RefusalsSaidByCaller();
    ~RefusalsSaidByCaller();
    RefusalsSaidByCaller(const RefusalsSaidByCaller&) = delete;
    RefusalsSaidByCaller& operator=(const RefusalsSaidByCaller&) = delete;
};

} // namespace GdalInput
