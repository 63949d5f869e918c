#pragma once
// Every PROJ context of this program is made here, set up the one way, whatever the
// environment or PROJ's own proj.ini say:
//  - PROJ's network is off, and its requests would be refused anyway: no definition makes
//    it fetch a grid or an init file from an address;
//  - PROJ opens files only inside its data directories (its own, and those this program
//    gives it, setProjDataDirectory), read-only, the one way outside files are opened
//    (fileio/InputFile: without waiting, regular files only). A definition naming an init
//    file, a grid or a model elsewhere (a FIFO, "/proc/self/fd/0", a file of the user's
//    folder) fails as a missing file.
// PROJ's default context is set up likewise when the library is loaded, so that contexts
// other libraries make from it (GDAL's) have no network either; their files are closed by
// refusing such definitions before GDAL reads them (Common/CrsDefinition.h).
//
// PROJ with what it links (a database, TIFF, HTTP with TLS...) is some forty shared
// libraries: it is loaded by the first context asked for, never by a program that converts
// no coordinates. In a program that links PROJ anyway the loaded library is found again.
#include <QString>

#include <memory>

struct pj_ctx;

using ProjContextPtr = std::shared_ptr<pj_ctx>;

// A new context, set up as above; null when PROJ cannot be loaded, with `why` (when given)
// saying so. Thread-safe; the context then belongs to one thread.
ProjContextPtr makeProjContext(QString* why = nullptr);

// PROJ looks for its data in `dir` first, then in its own directories; the files in `dir`
// are PROJ's data from then on, for every context. The thread that owns `ctx`.
void setProjDataDirectory(pj_ctx* ctx, const QString& dir);
