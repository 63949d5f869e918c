// Drives the raster tiles without OpenGL over a generated RGB GeoTIFF of side x side pixels
// (one-metre pixels), once without and once with overviews: in a 1920 x 1080 top view, a
// scripted jump to each level from -2 to +6 followed by pans of a third of the view, the
// tile provider asks, the feed paints on its thread through ImageFile, and the painted
// tiles come back. Printed per file: tiles per second through the feed, the median and
// worst time from a jump to the centre tile, and beside them the reference measured in
// the same run: the same tile windows at the same sizes read by one GDALDatasetRasterIO
// each, one after the other, on a thread of its own.
//
// Both readers fill GDAL's block cache (up to 5 % of the memory) with blocks of memory the
// process takes fresh, and a fresh page costs a page fault (about 30 us each on some
// virtual machines: the first reader of a 20000-pixel file can spend seconds on them).
// Whether freed memory stays with the process for the next reader depends on how the
// allocator happens to trim its heaps, so a reader that comes second may or may not find
// it warm. The comparison is therefore made twice on equal terms:
//  - fresh: each reader in a process of its own (this program run with --feed or
//    --reference), where all the memory its reads take is fresh; twice each, in the order
//    feed, reference, reference, feed, since a process that starts right after another
//    ended may find its pages cheaper (the comparison is over the two runs of each);
//  - warm: the allocator keeps what is freed; after a first reading that touches the
//    memory (not compared), the two readers take turns at going first, over four rounds
//    whose median ratio is the comparison (one round of the file with overviews lasts
//    a fraction of a second, so a single one is at the mercy of the machine's load).
// Each line shows the page faults taken while measuring.
// Usage (Release build): bench_raster_tiles [side in pixels, default 20000] [directory]
#include "BenchMeasures.h"
#include "BenchScratch.h"
#include "Common/GdalOpenScope.h"
#include "Rasters/ImageFile.h"
#include "Rasters/TileProvider.h"
#include "Rasters/TileTexturePool.h"
#include "Settings/ViewerState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <gdal.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

namespace {

constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
constexpr int kPans = 4;
constexpr int kWarmRounds = 4;

long minorPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// What is freed stays in the process: no heap is trimmed or unmapped, and no block is given
// its own mapping, so that a reader finds memory an earlier one touched.
void keepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
}

// A tiled RGB GeoTIFF with a pattern (so that no block reads as empty), top-left at (0, side).
bool writeRaster(const QString& path, int side, bool overviews)
{
    GDALAllRegister();
    const char* options[] = {"TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256", "BIGTIFF=IF_SAFER", nullptr};
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.toUtf8().constData(), side, side, 3, GDT_Byte,
                                 const_cast<char**>(options));
    if (!ds)
        return false;
    double t[6] = {0.0, 1.0, 0.0, double(side), 0.0, -1.0};
    GDALSetGeoTransform(ds, t);
    const int rows = 256;
    std::vector<unsigned char> strip(size_t(side) * rows * 3);
    for (int y0 = 0; y0 < side; y0 += rows) {
        const int h = std::min(rows, side - y0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < side; ++x) {
                unsigned char* p = strip.data() + (size_t(y) * side + x) * 3;
                p[0] = static_cast<unsigned char>(x >> 4);
                p[1] = static_cast<unsigned char>((y0 + y) >> 4);
                p[2] = static_cast<unsigned char>((x ^ (y0 + y)) >> 3);
            }
        if (GDALDatasetRasterIO(ds, GF_Write, 0, y0, side, h, strip.data(), side, h, GDT_Byte, 3, nullptr, 3,
                                size_t(side) * 3, 1)
            != CE_None) {
            GDALClose(ds);
            return false;
        }
    }
    if (overviews) {
        int levels[] = {2, 4, 8, 16, 32, 64};
        if (GDALBuildOverviews(ds, "NEAREST", 6, levels, 0, nullptr, nullptr, nullptr) != CE_None) {
            GDALClose(ds);
            return false;
        }
    }
    GDALClose(ds);
    return true;
}

struct Step {
    SDoubleRect range;
    double pixelSize;
    bool jump; // a new level or place: the centre tile is timed
};

// Per level a jump to a place of the raster, then pans eastwards by a third of the view.
std::vector<Step> script(int side)
{
    std::vector<Step> steps;
    for (int ov = -2; ov <= 6; ++ov) {
        const double v = std::ldexp(1.0, ov);
        const double w = kViewWidth * v, h = kViewHeight * v;
        // Places spread over the raster so that each level reads new parts of the file.
        const double cx = side * (0.2 + 0.07 * (ov + 2)) , cy = side * (0.3 + 0.05 * (ov + 2));
        for (int p = 0; p <= kPans; ++p) {
            const double x = cx + p * w / 3;
            steps.push_back({SDoubleRect{x - w / 2, cy - h / 2, x + w / 2, cy + h / 2}, v, p == 0});
        }
    }
    return steps;
}

struct Figures {
    int tiles = 0;
    double seconds = 0;
    long pageFaults = 0; // of the whole process while measuring
    std::vector<double> centreMs;

    double rate() const { return tiles / seconds; }
};

// The tiles of a step's batch that overlap the raster: those that come back painted.
int overlapping(const QList<TileCoords>& batch, int side)
{
    int n = 0;
    for (const TileCoords& tc : batch) {
        const SDoubleRect r = Tile::rectOf(tc.ov, tc.x, tc.y);
        n += r.m_XMax > 0 && r.m_YMax > 0 && r.m_XMin < side && r.m_YMin < side ? 1 : 0;
    }
    return n;
}

Figures runFeed(const QString& path, int side, std::vector<TileCoords>& asked)
{
    QSharedPointer<ImageFile> image(new ImageFile(path));
    QString err;
    if (image->Open(path, err) != tvSuccess) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        std::exit(1);
    }
    TileTexturePool pool;
    TileProvider provider(pool);
    provider.attachRasterProvider(image);
    int arrived = 0;
    TileCoords centre;
    QElapsedTimer sinceJump;
    double centreMs = -1;
    QObject::connect(&provider.feed(), &TileFeed::tilePixelsLoaded, &provider,
                     [&](int, int, int ov, int x, int y, ImagePtr pixels) {
                         ++arrived;
                         // As the raster layer does once the pixels are in a texture.
                         provider.recyclePixels(std::move(pixels));
                         if (centreMs < 0 && ov == centre.ov && x == centre.x && y == centre.y)
                             centreMs = double(sinceJump.nsecsElapsed()) / 1e6;
                     });
    QList<TileCoords> batch;
    QObject::connect(&provider, &TileProvider::newTilesToLoad, &provider,
                     [&](QList<TileCoords> tiles, CVector2d, int) { batch = tiles; });
    Figures f;
    const long faults = minorPageFaults();
    QElapsedTimer total;
    total.start();
    for (const Step& s : script(side)) {
        batch.clear();
        arrived = 0;
        centreMs = -1;
        const double t = Tile::width * s.pixelSize;
        centre = TileCoords(1, 0, int(std::lround(std::log2(s.pixelSize))),
                            int(std::floor((s.range.m_XMin + s.range.m_XMax) / 2 / t)),
                            int(std::floor((s.range.m_YMin + s.range.m_YMax) / 2 / t)));
        sinceJump.start();
        provider.getTilesToDraw(1, s.range, s.pixelSize);
        const int expected = overlapping(batch, side);
        for (const TileCoords& tc : batch)
            asked.push_back(tc);
        while (arrived < expected)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // sleeps until the feed answers
        f.tiles += arrived;
        if (s.jump && centreMs >= 0)
            f.centreMs.push_back(centreMs);
    }
    f.seconds = double(total.nsecsElapsed()) / 1e9;
    f.pageFaults = minorPageFaults() - faults;
    provider.stopBackgroundThreads();
    return f;
}

// The same windows at the same sizes, one GDALDatasetRasterIO each, on this thread.
Figures readReference(const QString& path, int side, const std::vector<TileCoords>& asked)
{
    GDALAllRegister();
    // The program's drivers open a name only inside an open of that file.
    const GdalOpenScope own(path, GdalOpenScope::Kind::Raster);
    GDALDatasetH ds = GDALOpen(path.toUtf8().constData(), GA_ReadOnly);
    if (!ds) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    std::vector<unsigned char> buffer(size_t(Tile::width) * Tile::height * 4);
    Figures f;
    const long faults = minorPageFaults();
    QElapsedTimer total;
    total.start();
    for (const TileCoords& tc : asked) {
        const SDoubleRect r = Tile::rectOf(tc.ov, tc.x, tc.y);
        const double x0 = std::max(r.m_XMin, 0.0), x1 = std::min(r.m_XMax, double(side));
        const double y0 = std::max(r.m_YMin, 0.0), y1 = std::min(r.m_YMax, double(side));
        if (x1 <= x0 || y1 <= y0)
            continue;
        const double p = Tile::pixelSizeOf(tc.ov);
        const int bw = std::max(1, int(std::lround((x1 - x0) / p)));
        const int bh = std::max(1, int(std::lround((y1 - y0) / p)));
        const int c0 = int(std::floor(x0)), r0 = int(std::floor(side - y1));
        const int cw = std::max(1, int(std::ceil(x1)) - c0), rh = std::max(1, int(std::ceil(side - y0)) - r0);
        if (GDALDatasetRasterIO(ds, GF_Read, c0, r0, cw, rh, buffer.data(), bw, bh, GDT_Byte, 3, nullptr, 4,
                                size_t(bw) * 4, 1)
            != CE_None) {
            std::fprintf(stderr, "reading %s failed: %s\n", qPrintable(path), CPLGetLastErrorMsg());
            std::exit(1);
        }
        ++f.tiles;
    }
    f.seconds = double(total.nsecsElapsed()) / 1e9;
    f.pageFaults = minorPageFaults() - faults;
    GDALClose(ds);
    return f;
}

// The reference on a thread of its own, as the feed paints on its own.
Figures runReference(const QString& path, int side, const std::vector<TileCoords>& asked)
{
    Figures f;
    std::thread reader([&] { f = readReference(path, side, asked); });
    reader.join();
    return f;
}

// The tiles asked for, one "level x y" a line, for the reference in a process of its own.
bool writeTiles(const QString& path, const std::vector<TileCoords>& tiles)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const TileCoords& tc : tiles)
        out << tc.ov << ' ' << tc.x << ' ' << tc.y << '\n';
    return true;
}

std::vector<TileCoords> readTiles(const QString& path)
{
    std::vector<TileCoords> tiles;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return tiles;
    QTextStream in(&file);
    int ov = 0, x = 0, y = 0;
    while (true) {
        in >> ov >> x >> y;
        if (in.status() != QTextStream::Ok)
            break;
        tiles.emplace_back(1, 0, ov, x, y);
    }
    return tiles;
}

// One reader in a fresh process: this program run with --feed or --reference, its figures
// read from its output ("tiles seconds page-faults"). The feed's run writes the tiles it
// asked for to tilesPath, the reference's reads them.
Figures runFresh(const char* reader, const QString& raster, int side, const QString& tilesPath)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(reader), raster, QString::number(side), tilesPath});
    Figures f;
    if (!child.waitForFinished(-1) || child.exitCode() != 0
        || std::sscanf(child.readAllStandardOutput().constData(), "%d %lf %ld", &f.tiles, &f.seconds, &f.pageFaults)
               != 3) {
        std::fprintf(stderr, "the %s run in a process of its own failed\n", reader);
        std::exit(1);
    }
    return f;
}

void printComparison(const char* what, const Figures& feed, const Figures& reference)
{
    std::printf("  %s: feed %d tiles in %.2f s, %.0f tiles/s (%ld page faults); reference %.0f tiles/s (%ld page "
                "faults): %.0f %%\n",
                what, feed.tiles, feed.seconds, feed.rate(), feed.pageFaults, reference.rate(), reference.pageFaults,
                100.0 * feed.rate() / reference.rate());
    if (!feed.centreMs.empty())
        std::printf("  %s: centre tile after a jump: median %.1f ms, worst %.1f ms over %zu levels\n", what,
                    benchmeasures::median(feed.centreMs), *std::max_element(feed.centreMs.begin(), feed.centreMs.end()),
                    feed.centreMs.size());
}

} // namespace

int main(int argc, char** argv)
{
    keepFreedMemory();
    QCoreApplication app(argc, argv);
    if (argc == 5 && (std::strcmp(argv[1], "--feed") == 0 || std::strcmp(argv[1], "--reference") == 0)) {
        const QString raster = QString::fromLocal8Bit(argv[2]), tilesPath = QString::fromLocal8Bit(argv[4]);
        const int side = std::atoi(argv[3]);
        Figures f;
        if (argv[1][2] == 'f') {
            appstate.coordInfo.SetOrigin(0, 0, 0);
            std::vector<TileCoords> asked;
            f = runFeed(raster, side, asked);
            if (!writeTiles(tilesPath, asked)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(tilesPath));
                return 1;
            }
        } else {
            f = runReference(raster, side, readTiles(tilesPath));
        }
        std::printf("%d %.9f %ld\n", f.tiles, f.seconds, f.pageFaults);
        return 0;
    }
    const int side = argc > 1 ? std::atoi(argv[1]) : 20000;
    const auto scratchFolder = benchScratch(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString(), "bench_raster_XXXXXX");
    const QTemporaryDir& scratch = *scratchFolder;
    appstate.coordInfo.SetOrigin(0, 0, 0);
    for (bool overviews : {false, true}) {
        const QString path = scratch.filePath(overviews ? "with-overviews.tif" : "plain.tif");
        QElapsedTimer made;
        made.start();
        if (!writeRaster(path, side, overviews)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%d x %d RGB GeoTIFF %s overviews: written in %.1f s\n", side, side,
                    overviews ? "with" : "without", double(made.elapsed()) / 1000);
        // Fresh: each reader in a process of its own.
        const QString tilesPath = scratch.filePath(QStringLiteral("tiles.txt"));
        Figures freshFeed = runFresh("--feed", path, side, tilesPath);
        Figures freshReference = runFresh("--reference", path, side, tilesPath);
        printComparison("fresh, feed first", freshFeed, freshReference);
        const Figures secondReference = runFresh("--reference", path, side, tilesPath);
        const Figures secondFeed = runFresh("--feed", path, side, tilesPath);
        printComparison("fresh, reference first", secondFeed, secondReference);
        for (auto [sum, one] : {std::pair{&freshFeed, &secondFeed}, std::pair{&freshReference, &secondReference}}) {
            sum->tiles += one->tiles;
            sum->seconds += one->seconds;
            sum->pageFaults += one->pageFaults;
        }
        std::printf("  fresh: the feed at %.0f %% of the reference (over both runs of each)\n",
                    100.0 * freshFeed.rate() / freshReference.rate());
        // Warm: the memory the readers take was touched by an earlier one in this process;
        // they take turns at going first.
        const std::vector<TileCoords> asked = readTiles(tilesPath);
        const Figures first = runReference(path, side, asked);
        std::printf("  first reading in this process (not compared): %.0f tiles/s (%ld page faults)\n", first.rate(),
                    first.pageFaults);
        std::vector<double> ratios;
        for (int round = 0; round < kWarmRounds; ++round) {
            Figures feed, reference;
            std::vector<TileCoords> again;
            const bool feedFirst = round % 2 == 0;
            if (feedFirst) {
                feed = runFeed(path, side, again);
                reference = runReference(path, side, asked);
            } else {
                reference = runReference(path, side, asked);
                feed = runFeed(path, side, again);
            }
            printComparison(feedFirst ? "warm, feed first" : "warm, reference first", feed, reference);
            ratios.push_back(feed.rate() / reference.rate());
        }
        std::printf("  warm: the feed at %.0f %% of the reference (median of %d rounds)\n", 100.0 * benchmeasures::median(ratios),
                    kWarmRounds);
        QFile::remove(tilesPath);
        QFile::remove(path);
    }
    return 0;
}
