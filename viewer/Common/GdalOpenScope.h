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
// A name beside the raster is one of its files only where it is: a link that leads out of
// the raster's folder is neither looked at nor opened (the user's own file may be a link).
// What GDAL makes for itself while it reads (an in-memory JPEG file of a tile it reads
// reduced, the sparse file that places such a tile) is GDAL's own: a driver may open a file of
// "/vsimem/" (or "/vsisparse/" over one) only when it came into being while the set was on
// this thread and was there neither when that began nor in another set's hands; a name the set
// refused once stays refused. So a name a file holds never reaches GDAL's scratch: it was read
// before the scratch was made, or names a file that was there before.
// The set lives as long as the dataset it opened: GdalInput::open hands out the raster with
// its set (Common/GdalScopedDataset.h), and whichever thread reads through it puts the set on
// itself for the time of each call, so what GDAL loads later (spill files, overviews, masks)
// is held to the same set. Outside every scope a driver opens nothing by name. Creating a
// dataset (Create, CreateCopy) opens no name, but where a driver reopens the file it made
// (HFA): its writer holds a scope of that file. A scope made inside another governs until it
// ends; the checks are the thread's own.
#include <QString>
#include <QStringList>

#include <memory>

class GdalOpenScope {
public:
    enum class Kind { Raster, Vector };

    struct State;

    // `path` exactly as it is handed to GDAL: GDAL forms the names beside it from that text.
    GdalOpenScope(const QString& path, Kind kind);
    // The set of an open dataset, on this thread again for as long as this lives.
    explicit GdalOpenScope(std::shared_ptr<State> set);
    ~GdalOpenScope();
    GdalOpenScope(const GdalOpenScope&) = delete;
    GdalOpenScope& operator=(const GdalOpenScope&) = delete;

    // The names GDAL asked for in this scope's set and was refused, each once, in order.
    QStringList refused() const;
    // Lets a driver open the user's file once more: the program opens it again itself (not a
    // name GDAL read), after closing the dataset it opened.
    void letOpenAgain();
    // The set, for the dataset opened in this scope to carry.
    std::shared_ptr<State> set() const { return m_state; }

    // Puts `set` on this thread until the matching leave(), calls nested in the order made:
    // for a dataset that carries its set into each call made on it (GDAL's proxy datasets
    // take and give back their dataset so). Thread-safe: the state is the thread's own.
    static void enter(State* set);
    static void leave();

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
    // Whether the file `name`, which allowsFile let open and which is open as `fd`, may be
    // read: in a raster's scope, the user's own file anywhere, any other only in the raster's
    // folder after every link. A name refused is recorded.
    static bool allowsOpened(const char* name, int fd);
    // Whether `name` ("/vsimem/...") is GDAL's own scratch of the read under way on this
    // thread (see above); it is then the set's for as long as the set lives.
    static bool isScratch(const char* name);

    // The names refused by any scope of the process since the last call, which clears them,
    // the latest kRefusedKept of them. Any thread; for tests and the log.
    static QStringList takeRefusedEverywhere();
    static constexpr int kRefusedKept = 256; // a record for the log, not a history of the process

private:
    std::shared_ptr<State> m_state;
};
