#pragma once
// Every PROJ context of this program is made here, set up the one way, whatever the
// environment or PROJ's own proj.ini say:
//  - PROJ's network is off, and its requests would be refused anyway: no definition makes
//    it fetch a grid or an init file from an address;
//  - PROJ opens files only inside its data directories (its own, and those this program
//    gives it, setProjDataDirectory), read-only, the one way outside files are opened
//    (fileio/InputFile: without waiting, regular files only). A definition naming an init
//    file, a grid or a model elsewhere (a FIFO, "/proc/self/fd/0", a file of the user's
//    folder) fails as a missing file;
//  - a plain name ("@null", "us_noaa_conus.tif", "proj.db") is looked for in those
//    directories only, never in the working directory, where PROJ would try it last.
// PROJ's default context is set up likewise when the library is loaded, so that the contexts
// other libraries make from it (GDAL's) have no network and look for plain names in PROJ's
// directories only. Their file access stays PROJ's own (a new context does not take the
// default one's, and GDAL offers no hook to set it), so the door is what reaches GDAL: no
// sidecar's system at all (Common/PamSidecar.h), and a file's own texts judged whole as the
// library that reads them cuts them, a system among them read only when a watched context of
// ours builds one from it (Common/CrsDefinition.h).
//
// PROJ with what it links (a database, TIFF, HTTP with TLS...) is some forty shared
// libraries: it is loaded by the first context asked for, never by a program that converts
// no coordinates. In a program that links PROJ anyway (through GDAL) the loaded library is
// found again, and its default context is the one GDAL copies.
#include <QString>
#include <QStringList>

#include <memory>

struct pj_ctx;

using ProjContextPtr = std::shared_ptr<pj_ctx>;

// A new context, set up as above; null when PROJ cannot be loaded, with `why` (when given)
// saying so. Thread-safe; the context then belongs to one thread.
ProjContextPtr makeProjContext(QString* why = nullptr);

// What a watched context was asked for outside PROJ's data: the files it would have opened
// or looked at (a name relative to the working directory as PROJ gave it) and the addresses
// it would have fetched, in the order asked, each once. Belongs to the thread of its context.
struct ProjRequests {
    QStringList outside;
};

// A context set up as above that also notes in `requests` (which must outlive it) every file
// outside PROJ's data directories, or with `addresses` every address, that PROJ asks for
// while it builds systems and operations; none is opened or fetched. With `addresses` its
// network is on, answered by a refusal, so that an address shows as what was asked rather
// than as PROJ's own refusal (the addresses PROJ makes up itself for a plain name it lacks
// are not noted); PROJ then puts off opening grids, so files are watched with it off.
// Thread-safe as makeProjContext.
ProjContextPtr makeWatchedProjContext(ProjRequests& requests, bool addresses, QString* why = nullptr);

// Whether PROJ can be loaded, and so set up (loading it sets its default context up; GDAL's
// contexts made afterwards copy it): call before any reader starts to use GDAL. Thread-safe.
bool loadProj(QString* why = nullptr);

// PROJ looks for its data in `dir` first, then in its own directories; the files in `dir`
// are PROJ's data from then on, for every context. The thread that owns `ctx`.
void setProjDataDirectory(pj_ctx* ctx, const QString& dir);
