#include "Common/GdalInput.h"

#include "Common/CrsDefinition.h"
#include "Common/LocalPath.h"
#include "Common/ErrorText.h"
#include "Common/GdalFileSystems.h"
#include "Common/GdalOpenScope.h"
#include "Common/GdalScopedDataset.h"
#include "Common/LogCategories.h"
#include "Common/ProjContext.h"
#include "Common/RegularFile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace GdalInput {

namespace {

struct Format {
    Kind kind;
    const char* suffix;
    QStringList drivers;
};

// The suffixes the raster dialog and the marker files offer. JPEG 2000 has several drivers,
// each of them reading only that format; GDAL skips the names it was built without.
const QList<Format>& formats()
{
    static const QStringList jpeg2000{"JP2OpenJPEG", "JP2ECW", "JP2KAK", "JP2Lura", "JPEG2000"};
    static const QList<Format> list{
        {Kind::Raster, "jpg", {"JPEG"}},
        {Kind::Raster, "jpeg", {"JPEG"}},
        {Kind::Raster, "jp2", jpeg2000},
        {Kind::Raster, "j2k", jpeg2000},
        {Kind::Raster, "tif", {"GTiff"}},
        {Kind::Raster, "tiff", {"GTiff"}},
        {Kind::Raster, "ecw", {"ECW"}},
        {Kind::Vector, "kml", {"KML", "LIBKML"}},
        {Kind::Vector, "shp", {"ESRI Shapefile"}},
    };
    return list;
}

// Besides the drivers of the suffixes: HFA reads the ".aux" files that carry overviews and
// statistics beside a raster; MEM and Memory are GDAL's in-memory datasets, which drivers and
// our own code create internally (no name opens them: Common/GdalOpenScope.h).
QSet<QString> keptDrivers()
{
    QSet<QString> kept{"HFA", "MEM", "Memory"};
    for (const Format& f : formats())
        for (const QString& d : f.drivers)
            kept.insert(d);
    return kept;
}

// GDAL-made overviews and masks hold blocks of some hundred kilobytes; a block of more than
// this (and more than the raster's own) is a claim of a few bytes that GDAL would allocate.
constexpr qint64 kMaxDerivedBlockBytes = qint64(64) << 20;

// The bytes GDAL allocates for one block of the band: a file that interleaves its bands by
// pixel is read a block of all of them at once.
qint64 blockBytes(GDALRasterBandH band)
{
    int cols = 0, rows = 0;
    GDALGetBlockSize(band, &cols, &rows);
    GDALDatasetH owner = GDALGetBandDataset(band);
    const int bands = owner ? std::max(1, GDALGetRasterCount(owner)) : 1;
    return qint64(std::max(cols, 1)) * qint64(std::max(rows, 1))
           * qint64(std::max(1, GDALGetDataTypeSizeBytes(GDALGetRasterDataType(band)))) * bands;
}

// The most one byte of a compressed block expands to: deflate's bound (1032:1). A file of a
// few hundred bytes cannot hold a block of gigabytes in any of the formats read here.
constexpr qint64 kMaxExpansion = 1032;

// Why the blocks of an opened raster (its own, and those of the overviews and masks from
// files beside it, or named by them) must not be read, naming the raster; empty when they
// may. GDAL allocates a block whole before it reads a byte of it.
QString oversizedBlocks(GDALDatasetH ds, const QString& path, qint64 fileBytes)
{
    const qint64 ownLimit = std::max(kMaxDerivedBlockBytes, fileBytes > kMaxDerivedBlockBytes / kMaxExpansion
                                                                ? std::numeric_limits<qint64>::max() / 2
                                                                : fileBytes * kMaxExpansion);
    for (int b = 1; b <= GDALGetRasterCount(ds); ++b) {
        GDALRasterBandH band = GDALGetRasterBand(ds, b);
        auto refusal = [&](const char* what, qint64 bytes) {
            return QStringLiteral("%1: its %2 blocks of %3 MB, more than such files hold; it is not read")
                .arg(path, QLatin1String(what))
                .arg(bytes >> 20);
        };
        if (blockBytes(band) > ownLimit)
            return refusal("image claims", blockBytes(band));
        const qint64 limit = std::max(kMaxDerivedBlockBytes, blockBytes(band));
        for (int i = 0; i < GDALGetOverviewCount(band); ++i)
            if (GDALRasterBandH overview = GDALGetOverview(band, i); overview && blockBytes(overview) > limit)
                return refusal("overviews claim", blockBytes(overview));
        if (GDALGetMaskFlags(band) & GMF_ALL_VALID)
            continue;
        if (GDALRasterBandH mask = GDALGetMaskBand(band); mask && blockBytes(mask) > limit)
            return refusal("mask claims", blockBytes(mask));
    }
    return {};
}

// Whether every overview of the raster gives its first pixel: GDAL opens the files that hold an
// overview's pixels (an ERDAS ".aux"'s spill file) only when a block of it is first read.
bool overviewsRead(GDALDatasetH ds)
{
    for (int b = 1; b <= GDALGetRasterCount(ds); ++b) {
        GDALRasterBandH band = GDALGetRasterBand(ds, b);
        for (int i = 0; i < GDALGetOverviewCount(band); ++i) {
            GDALRasterBandH overview = GDALGetOverview(band, i);
            double value = 0;
            if (!overview || GDALRasterIO(overview, GF_Read, 0, 0, 1, 1, &value, 1, 1, GDT_Float64, 0, 0) != CE_None)
                return false;
        }
    }
    return true;
}

} // namespace

void registerDrivers()
{
    // Not once per process: shutDown destroys GDAL's driver manager, its configuration and
    // its file systems, and a use after it registers again.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    // PROJ's default context set up before GDAL makes its contexts from it: they look for a
    // plain grid name in PROJ's data directories only, never in the working directory.
    (void)loadProj();
    if (GDALGetDriverByName("GTiff") && !GDALGetDriverByName("VRT") && GdalFileSystems::guarded()
        && GdalOpenScope::driversGuarded())
        return;
    GDALAllRegister();
    const QSet<QString> kept = keptDrivers();
    QStringList dropped;
    for (int i = GDALGetDriverCount() - 1; i >= 0; --i) {
        GDALDriverH driver = GDALGetDriver(i);
        const QString name = QString::fromUtf8(GDALGetDriverShortName(driver));
        if (kept.contains(name))
            continue;
        dropped << name;
        GDALDeregisterDriver(driver);
        GDALDestroyDriver(driver);
    }
    // A later GDALAllRegister in this process (a library's, a test's) skips them again.
    // OGR_SKIP is split at commas only, so names with spaces stay whole.
    const QString skipped = QString::fromUtf8(CPLGetConfigOption("OGR_SKIP", ""));
    if (!dropped.isEmpty())
        CPLSetConfigOption("OGR_SKIP", (skipped.isEmpty() ? dropped : QStringList{skipped} + dropped)
                                           .join(',').toUtf8().constData());
    // A driver opens by name only what the open under way may read (Common/GdalOpenScope.h):
    // the in-memory driver's "MEM:::" addresses and every other connection form included.
    GdalOpenScope::guardDrivers();
    // Whatever a file names, GDAL opens it through its file systems: no network, no archive,
    // no standard stream, and locally regular files only, opened without waiting.
    GdalFileSystems::guard();
    // GDAL's own PROJ contexts: no network whatever PROJ_NETWORK or proj.ini say. (The files
    // their definitions name are refused with the sidecars that carry them.)
    CPLSetConfigOption("PROJ_NETWORK", "OFF");
    OSRSetPROJEnableNetwork(FALSE);
}

void shutDown()
{
    GDALDestroyDriverManager();
}

QStringList drivers(const QString& path, Kind kind)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const Format& f : formats())
        if (f.kind == kind && suffix == QLatin1String(f.suffix))
            return f.drivers;
    return {};
}

QString refusal(const QString& path, Kind kind)
{
    // GDAL reads any path that opens so through its virtual file systems, whatever the disk holds.
    if (path.startsWith(QLatin1String("/vsi"), Qt::CaseInsensitive))
        return QStringLiteral("%1: a GDAL virtual path is not opened").arg(path);
    const QFileInfo info(path);
    if (!LocalPath::exists(path))
        return LocalPath::missingText(path);
    if (isPresentButNotAFile(path))
        return notARegularFileText(path);
    if (info.suffix().compare(QLatin1String("vrt"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("%1: a GDAL virtual dataset is not opened: it reads the files and addresses it names")
            .arg(path);
    if (drivers(path, kind).isEmpty())
        return QStringLiteral("%1: the suffix \"%2\" names no %3 format that is read")
            .arg(path, info.suffix(), kind == Kind::Raster ? QStringLiteral("raster") : QStringLiteral("vector"));
    return {};
}

namespace {

// Whether the refusal of `named` for the raster `path` is yet to be said: a raster is opened
// once for its extent and again for each thread that draws or reads it, and GDAL asks for the
// same names each time. The latest kSaidKept pairs are kept: a record of what was said, not a
// history of the process.
bool firstSaying(const QString& path, const QString& named)
{
    constexpr size_t kSaidKept = 512;
    static std::mutex mutex;
    static std::deque<QString> said;
    const QString key = path + QChar(0) + named;
    const std::lock_guard lock(mutex);
    if (std::find(said.begin(), said.end(), key) != said.end())
        return false;
    said.push_back(key);
    if (said.size() > kSaidKept)
        said.pop_front();
    return true;
}

// The open itself, on the calling thread.
GDALDatasetH openHere(const QString& path, Kind kind, unsigned extraFlags, QString* why, QString* withoutSystem)
{
    const QString refused = refusal(path, kind);
    if (!refused.isEmpty()) {
        if (why)
            *why = refused;
        return nullptr;
    }
    registerDrivers();
    QList<QByteArray> names;
    for (const QString& d : drivers(path, kind))
        names << d.toUtf8();
    std::vector<const char*> allowed;
    for (const QByteArray& n : names)
        allowed.push_back(n.constData());
    allowed.push_back(nullptr);
    const unsigned flags = (kind == Kind::Raster ? GDAL_OF_RASTER : GDAL_OF_VECTOR) | GDAL_OF_READONLY | extraFlags;
    CPLErrorReset();
    (void)GdalFileSystems::takeSidecarRefusal();
    (void)GdalFileSystems::takeSystemLeftOut();
    // What this open may read is fixed now, before GDAL reads a byte: the probes below, which
    // make GDAL open what it opens only when asked, run inside it too.
    const QByteArray name = LocalPath::toBytes(path); // GDAL opens a name by its bytes
    GdalOpenScope scope(path, kind == Kind::Raster ? GdalOpenScope::Kind::Raster : GdalOpenScope::Kind::Vector);
    GDALDatasetH ds = GDALOpenEx(name.constData(), flags, allowed.data(), nullptr, nullptr);
    QString oversized, overviewsElsewhere;
    if (ds) {
        // The files a driver reads only when asked (sidecars, overviews, masks and the files
        // they name), read now, so that a refused one names this file. A raster's own system
        // is not asked for: GDAL reads a GeoTIFF's keys only then (its sidecar with the
        // transform), and nothing here needs it.
        if (kind == Kind::Raster) {
            double transform[6];
            (void)GDALGetGeoTransform(ds, transform);
            oversized = oversizedBlocks(ds, path, QFileInfo(path).size());
        } else {
            for (int i = 0; i < GDALDatasetGetLayerCount(ds); ++i)
                (void)OGR_L_GetSpatialRef(GDALDatasetGetLayer(ds, i));
        }
    }
    if (ds && kind == Kind::Raster && oversized.isEmpty()) {
        // Overviews whose pixels are in a file outside the set (an ERDAS ".aux" naming its spill
        // file elsewhere) are read from nowhere: the raster is opened again without overviews,
        // and drawn from its own pixels at every size. (Their blocks' sizes were judged above.)
        const qsizetype refusedBefore = scope.refused().size();
        CPLPushErrorHandler(CPLQuietErrorHandler);
        const bool read = overviewsRead(ds);
        CPLPopErrorHandler();
        CPLErrorReset();
        if (const QStringList refusedNow = scope.refused(); !read && refusedNow.size() > refusedBefore) {
            GDALClose(ds);
            scope.letOpenAgain();
            const char* const withoutOverviews[] = {"OVERVIEW_LEVEL=NONE", nullptr};
            ds = GDALOpenEx(name.constData(), flags, allowed.data(), withoutOverviews, nullptr);
            overviewsElsewhere = refusedNow.mid(refusedBefore).join(QStringLiteral("\", \""));
        }
    }
    const QFileInfo own(path);
    for (const QString& named : scope.refused()) {
        // Names beside the raster under its own name are not said: GDAL looks there for files
        // of the set's own files by its conventions (an ".aux"'s overviews), at every open.
        const QFileInfo beside(named);
        if (beside.path() == own.path() && beside.fileName().startsWith(own.fileName()))
            continue;
        if (!firstSaying(path, named))
            continue;
        qCWarning(lcCore).noquote() << QStringLiteral("%1: GDAL was not let open \"%2\": only the file and the files "
                                                      "beside it of its own name are read")
                                           .arg(path, named);
    }
    if (ds && !overviewsElsewhere.isEmpty() && firstSaying(path, QStringLiteral("overviews")))
        qCWarning(lcCore).noquote() << QStringLiteral("%1: its overviews are not read: their pixels are in \"%2\", "
                                                      "not a file of its own; it is drawn from its own pixels")
                                           .arg(path, overviewsElsewhere);
    // The file itself too: a coordinate system inside it names a file that PROJ would open.
    if (const QString refused = GdalFileSystems::takeSidecarRefusal(); !refused.isEmpty()) {
        if (ds)
            GDALClose(ds);
        if (why)
            *why = QStringLiteral("%1: not opened: %2").arg(path, refused);
        return nullptr;
    }
    const QString leftOut = GdalFileSystems::takeSystemLeftOut();
    if (!ds && !leftOut.isEmpty()) {
        // The file itself was left out for its system.
        if (why)
            *why = QStringLiteral("%1: not opened: %2").arg(path, leftOut);
        return nullptr;
    }
    if (!ds) {
        if (why) {
            const QString message = QString::fromUtf8(CPLGetLastErrorMsg());
            *why = QStringLiteral("%1: not a file of the %2 format%3")
                       .arg(path, drivers(path, kind).first(),
                            message.isEmpty() ? QString() : QStringLiteral(" (") + message + ')');
        }
        return nullptr;
    }
    if (!oversized.isEmpty()) {
        GDALClose(ds);
        if (why)
            *why = oversized;
        return nullptr;
    }
    if (withoutSystem)
        *withoutSystem = leftOut.isEmpty() ? QString()
                                           : QStringLiteral("%1: opened without its coordinate system: %2").arg(path, leftOut);
    // A raster is read long after it opened, on other threads, and GDAL loads some of its files
    // only then: it carries its set along.
    return kind == Kind::Raster ? GdalScopedDataset::wrap(ds, scope.set()) : ds;
}

// What GDAL said on another thread, said again on the caller's: its handler and its last error
// are per thread.
struct Said {
    CPLErr level;
    CPLErrorNum number;
    std::string message;
};

void CPL_STDCALL keep(CPLErr level, CPLErrorNum number, const char* message)
{
    static_cast<std::vector<Said>*>(CPLGetErrorHandlerUserData())->push_back({level, number, message ? message : ""});
}

// The opens on the thread of the events while the user's input waits, one after another: they
// share one bound of the time they take. Thread of the events only.
struct Hold {
    std::shared_ptr<CrsDefinition::TimeBudget> budget; // null while no hold is under way
    QStringList refused;                               // by the bound, to be said
    QSet<QString> refusedAll;                          // by the bound, said or not
    int opens = 0;                                     // under way, one inside another's events
    bool endPosted = false;
};

Hold& hold()
{
    static Hold h;
    return h;
}

std::function<void(const QString&)>& reporter()
{
    static std::function<void(const QString&)> r;
    return r;
}

int& callerSays()
{
    static int depth = 0;
    return depth;
}

// Runs when the events are handled again: outside every open, the hold is over.
void endHold()
{
    Hold& h = hold();
    h.endPosted = false;
    if (h.opens > 0)
        return; // the open under way asks again when it ends
    const QStringList refused = h.refused;
    h = Hold{};
    if (!refused.isEmpty() && reporter())
        reporter()(QStringLiteral("%1 not opened: their coordinate systems were not all judged within %2 s of "
                                  "PROJ's work, what the files opened together may take while they hold the window; "
                                  "opening them again goes on with the judging: %3")
                       .arg(refused.size() == 1 ? QStringLiteral("A raster was") : QStringLiteral("%1 rasters were").arg(refused.size()))
                       .arg(double(kMaxHold.count()) / 1000.0)
                       .arg(refused.join(QStringLiteral(", "))));
}

void postEndOfHold(QObject* app)
{
    Hold& h = hold();
    if (h.endPosted)
        return;
    h.endPosted = true;
    QMetaObject::invokeMethod(app, &endHold, Qt::QueuedConnection);
}

} // namespace

void setHoldReporter(std::function<void(const QString&)> r)
{
    reporter() = std::move(r);
}

bool refusedForTime(const QString& path)
{
    return hold().refusedAll.contains(path);
}

RefusalsSaidByCaller::RefusalsSaidByCaller()
{
    ++callerSays();
}

RefusalsSaidByCaller::~RefusalsSaidByCaller()
{
    --callerSays();
}

GDALDatasetH open(const QString& path, Kind kind, unsigned extraFlags, QString* why, QString* withoutSystem)
{
    QCoreApplication* const app = QCoreApplication::instance();
    if (kind != Kind::Raster || !app || QThread::currentThread() != app->thread())
        return openHere(path, kind, extraFlags, why, withoutSystem);
    // On the thread of the application's events (the window's), a raster is opened on a thread
    // of its own, and the events go on meanwhile, but for the user's input: judging its
    // systems may take PROJ seconds, and the window paints and answers all the while.
    Hold& h = hold();
    if (!h.budget)
        h.budget = std::make_shared<CrsDefinition::TimeBudget>(kMaxHold);
    const std::shared_ptr<CrsDefinition::TimeBudget> budget = h.budget;
    const int refusedBefore = budget->refusals();
    ++h.opens;
    std::vector<Said> said;
    QString whyThere, withoutThere;
    std::promise<GDALDatasetH> opened;
    std::future<GDALDatasetH> result = opened.get_future();
    QEventLoop loop;
    // A thread of the open's own, not a pool's: a pool busy with conversions would keep the
    // raster waiting, or send it back to this thread.
    std::thread opener([&] {
        const CrsDefinition::BudgetInUse shared(budget.get());
        CPLPushErrorHandlerEx(keep, &said);
        GDALDatasetH ds = nullptr;
        try {
            ds = openHere(path, kind, extraFlags, &whyThere, &withoutThere);
        } catch (const std::exception& e) {
            whyThere = QStringLiteral("%1: not opened: %2").arg(path, userErrorText(e, path));
        }
        CPLPopErrorHandler();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        opened.set_value(ds);
    });
    if (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop may also end because the application is leaving: the open is waited for.
    GDALDatasetH ds = result.get();
    opener.join();
    --h.opens;
    if (!ds && budget->refusals() > refusedBefore && h.budget == budget) {
        h.refusedAll.insert(path);
        if (callerSays() == 0 && !h.refused.contains(path))
            h.refused << path;
    }
    postEndOfHold(app);
    CPLErrorReset();
    for (const Said& s : said)
        CPLError(s.level, s.number, "%s", s.message.c_str());
    if (why)
        *why = whyThere;
    if (withoutSystem)
        *withoutSystem = withoutThere;
    return ds;
}

} // namespace GdalInput
