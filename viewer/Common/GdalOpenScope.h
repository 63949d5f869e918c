#pragma once
// The files one open of a user's file through GDAL may read, fixed before GDAL runs from the
// user's choice alone: the file itself and, for a raster, the names GDAL looks for beside it by
// convention (its overviews ".ovr", its mask ".msk", an ERDAS ".aux", each with the ".aux.xml"
// we write, a world file, a MapInfo ".tab", a ".prj"). While a scope lives on a thread:
//  - GDAL's drivers open as a dataset only the file itself, once for reading (opening for
//    update, which reading never does, GDAL reopens a file it has just written), and a
//    raster's overviews, mask and ".aux" beside it; any other name is refused before the
//    driver sees it, whatever it is: a path anywhere or beside the file, a pipe, a driver's connection
//    form ("MEM:::...", "GTIFF_DIR:...", "JPEG_SUBFILE:..."), an XML document. GDAL takes such
//    names from inside files (an "OVERVIEW_FILE" in a GeoTIFF's metadata tag, a JPEG 2000
//    file's GDAL box or an ".ovr"'s own tag, an ERDAS dependent file, a subdataset), so none
//    of them is ever opened;
//  - for a raster, GDAL's local file system opens, looks at and lists nothing else either
//    (Common/GdalFileSystems.h asks allowsFile and allowsFolder).
// Outside every scope a driver opens nothing by name: the program opens a user's file only
// through GdalInput::open, which holds a scope, and what GDAL opens of a dataset later, on
// whatever thread, is a name it read. Creating a dataset (Create, CreateCopy) opens no name,
// but where a driver reopens the file it made (HFA): its writer holds a scope of that file. A
// scope made inside another governs until it ends; the checks are the thread's own.
#include <QString>
#include <QStringList>

#include <memory>

class GdalOpenScope {
public:
    enum class Kind { Raster, Vector };

    // `path` exactly as it is handed to GDAL: GDAL forms the names beside it from that text.
    GdalOpenScope(const QString& path, Kind kind);
    ~GdalOpenScope();
    GdalOpenScope(const GdalOpenScope&) = delete;
    GdalOpenScope& operator=(const GdalOpenScope&) = delete;

    // The names GDAL asked for in this scope and was refused, each once, in order.
    QStringList refused() const;

    // Puts the check in front of every registered driver's open, where it is not yet; GDAL's
    // drivers registered and no other thread using them (GdalInput::registerDrivers).
    static void guardDrivers();
    // Whether every registered driver's open is checked.
    static bool driversGuarded();
    // Gives every driver its own open back, unchecked: GDAL as it is by itself, for a test that
    // shows what a file makes it do. GdalInput::registerDrivers puts the check back.
    static void unguardDrivers();

    // For the local file system, on the thread asking: whether `name` may be opened or looked
    // at; true outside a scope of a raster (the file system's own rules then hold alone). A
    // name refused is recorded.
    static bool allowsFile(const char* name);
    // Whether the folder `name` may be listed: the raster's own only, in a raster's scope.
    static bool allowsFolder(const char* name);

    // The names refused by any scope of the process since the last call, which clears them.
    // Any thread; for tests and the log.
    static QStringList takeRefusedEverywhere();

    struct State;

private:
    std::unique_ptr<State> m_state;
    State* m_outer = nullptr;
};
