// Raster histograms of images whose pixels are not all in the file: a few hundred bytes of TIFF
// may claim billions of pixels in strips or tiles that hold nothing, and a JPEG's header may
// claim rows past the end of its data. Such a count ends promptly, with every claimed pixel of
// a TIFF in the value GDAL fills its empty blocks with and only the rows a JPEG holds, or
// refuses the file naming it; a sparse GeoTIFF that GDAL wrote itself counts exactly as its
// pixels read.
#include "Histograms/Files/RasterHistogramCounter.h"

#include "Olvenmark/HistogramBuilder.h"

#include "viewer/Rasters/TestRasters.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// ---- TIFFs as a hostile file writes them ----

constexpr quint32 kAtTail = 0xFFFFFFFFu; // a value standing for the offset of the bytes after the directory

struct Tag {
    quint16 tag;
    quint16 type; // 2 ASCII, 3 SHORT, 4 LONG
    std::vector<quint32> values;
};

// A little-endian TIFF of one directory holding `tags` (in ascending order), the values that
// do not fit an entry after it, then `tail`.
QByteArray tiffBytes(const std::vector<Tag>& tags, const QByteArray& tail)
{
    const auto le16 = [](QByteArray& out, quint16 v) {
        const quint16 x = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&x), 2);
    };
    const auto le32 = [](QByteArray& out, quint32 v) {
        const quint32 x = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&x), 4);
    };
    const quint32 directorySize = 2 + 12 * quint32(tags.size()) + 4;
    QByteArray arrays;
    std::vector<QByteArray> payloads;
    for (const Tag& t : tags) {
        QByteArray p;
        for (quint32 v : t.values) {
            if (t.type == 2)
                p.append(char(v));
            else if (t.type == 3)
                le16(p, quint16(v));
            else
                le32(p, v);
        }
        payloads.push_back(p);
        if (p.size() > 4)
            arrays += p + QByteArray(p.size() % 2, '\0');
    }
    const quint32 tailAt = 8 + directorySize + quint32(arrays.size());
    QByteArray out("II*\0", 4);
    le32(out, 8);
    le16(out, quint16(tags.size()));
    quint32 arrayAt = 8 + directorySize;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        QByteArray p = payloads[i];
        if (t.type == 4 && t.values.size() == 1 && t.values[0] == kAtTail) {
            p.clear();
            le32(p, tailAt);
        }
        le16(out, t.tag);
        le16(out, t.type);
        le32(out, quint32(t.values.size()));
        if (p.size() <= 4) {
            out += p + QByteArray(4 - p.size(), '\0');
        } else {
            le32(out, arrayAt);
            arrayAt += quint32(p.size() + p.size() % 2);
        }
    }
    le32(out, 0);
    return out + arrays + tail;
}

struct Claim {
    quint32 cols, rows;
    quint16 samples = 3;
    quint16 planar = 1;        // 1 pixels interleaved, 2 a plane per band
    quint32 rowsPerStrip = 0;  // 0: one strip covering everything
    quint32 tile = 0;          // square tiles of this size instead of strips
    QByteArray stripData;      // what the first strip or tile holds; none: offset and length 0
    const char* noData = nullptr;
};

QByteArray claimBytes(const Claim& c)
{
    const quint32 offset = c.stripData.isEmpty() ? 0 : kAtTail;
    const quint32 length = quint32(c.stripData.size());
    std::vector<Tag> tags{{256, 4, {c.cols}},
                          {257, 4, {c.rows}},
                          {258, 3, std::vector<quint32>(c.samples, 8)},
                          {259, 3, {1}},
                          {262, 3, {c.samples >= 3 ? 2u : 1u}}};
    if (!c.tile)
        tags.push_back({273, 4, {offset}});
    tags.push_back({277, 3, {c.samples}});
    if (!c.tile) {
        tags.push_back({278, 4, {c.rowsPerStrip ? c.rowsPerStrip : c.rows}});
        tags.push_back({279, 4, {length}});
    }
    tags.push_back({284, 3, {c.planar}});
    if (c.tile) {
        tags.push_back({322, 4, {c.tile}});
        tags.push_back({323, 4, {c.tile}});
        tags.push_back({324, 4, {offset}});
        tags.push_back({325, 4, {length}});
    }
    if (c.noData) {
        std::vector<quint32> text;
        for (const char* p = c.noData; *p; ++p)
            text.push_back(quint32(quint8(*p)));
        text.push_back(0);
        tags.push_back({42113, 2, text});
    }
    return tiffBytes(tags, c.stripData);
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// The count of the file, opened here, with a stop flag that a watchdog sets after a minute: a
// count that would take many minutes fails the test (no result) instead of holding it.
// `decoded` tells whether any block of it went through GDAL's block cache.
std::optional<SRasterHistogramCount> countWithinAMinute(const QString& path, bool* decoded = nullptr,
                                                       const char* driver = "GTiff")
{
    testrasters::registerDrivers();
    const char* const drivers[] = {driver, nullptr};
    // The program's drivers open a file by name only inside an open of that file.
    GDALDatasetH ds = [&] {
        const GdalOpenScope own(path, GdalOpenScope::Kind::Raster);
        return GDALOpenEx(path.toUtf8().constData(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    }();
    if (!ds)
        throw RasterOpenError("GDAL cannot open " + path.toStdString());
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(60), [&] { return finished; }))
            stop = true;
    });
    const auto finish = [&] {
        {
            const std::lock_guard lock(mutex);
            finished = true;
        }
        done.notify_one();
        watchdog.join();
        GDALClose(ds);
    };
    const GIntBig cachedBefore = GDALGetCacheUsed64();
    try {
        auto counted = RasterHistogramCounter::countDataset(ds, path, &stop);
        if (decoded)
            *decoded = GDALGetCacheUsed64() > cachedBefore;
        finish();
        return counted;
    } catch (...) {
        finish();
        throw;
    }
}

// The histograms hold counts of the file's type: more than INT_MAX pixels of a value show as INT_MAX.
int shown(quint64 pixels)
{
    return int(std::min<quint64>(pixels, INT_MAX));
}

struct HostileCase {
    const char* name;
    Claim claim;
    double fill;          // the value the claimed pixels count as
    quint64 unreadable;   // pixels in rows GDAL cannot read, which are skipped
    const char* refusal;  // or the reason the count gives up, after the file's name
};

TEST(MissingPixelsHistogram, TinyFilesClaimingBillionsOfPixelsCountPromptlyOrAreRefused)
{
    QTemporaryDir dir;
    const std::vector<HostileCase> cases{
        {"sparse strips, a plane per band", {65296, 50176, 3, 2, 1, 0, {}, nullptr}, 0, 0, nullptr},
        {"one empty strip covering the claim", {65296, 50176, 3, 1, 0, 0, {}, nullptr}, 0, 0, nullptr},
        {"sparse strips with a nodata value", {16144, 50176, 3, 1, 16, 0, {}, "9"}, 9, 0, nullptr},
        {"sparse tiles", {16144, 50176, 3, 1, 0, 64, {}, nullptr}, 0, 0, nullptr},
        {"a grey row of 2^31-1 pixels", {2147483647u, 1, 1, 1, 0, 0, {}, nullptr}, 0, 0, nullptr},
        // GDAL reads the strip row by row: the first row is short of bytes, the others are
        // past the end of the file.
        {"one strip holding 100 bytes of its 2.4 GB", {16144, 50176, 3, 1, 0, 0, QByteArray(100, '\x05'), nullptr},
         0, 16144, nullptr},
        // Too tall for GDAL to tell its rows apart: every read fails, and the count gives up.
        {"one empty strip 2^31-1 rows tall", {65296, 2147483647u, 3, 1, 0, 0, {}, nullptr}, 0, 0,
         "1000 rows could not be read"},
        // GDAL would clear a block of 2 GB for it before its read fails.
        {"a strip of 64 bytes holding a row of 2^31-1 pixels", {2147483647u, 1, 1, 1, 0, 0, QByteArray(64, '\x05'), nullptr},
         0, 0, "bytes cannot hold a block of 2147483647 x 1 pixels"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = claimBytes(c.claim);
        EXPECT_LT(bytes.size(), 400);
        const QString path = writeFile(dir, QString("Łódź %1.tif").arg(c.name), bytes);
        if (c.refusal) {
            try {
                (void)countWithinAMinute(path);
                ADD_FAILURE() << "counted";
            } catch (const RasterOpenError& e) {
                ADD_FAILURE() << "GDAL opens it: " << e.what();
            } catch (const std::runtime_error& e) {
                const QString what = QString::fromUtf8(e.what());
                EXPECT_TRUE(what.contains(path + ": ") && what.contains(c.refusal)) << e.what();
            }
            continue;
        }
        bool decoded = true;
        const auto counted = countWithinAMinute(path, &decoded);
        ASSERT_TRUE(counted) << "the count did not end within a minute";
        if (!c.unreadable) {
            EXPECT_FALSE(decoded) << "blocks the file does not hold were decoded";
        }
        const Histogram expected{{c.fill, shown(quint64(c.claim.cols) * c.claim.rows - c.unreadable)}};
        EXPECT_EQ(counted->histograms.keys(), (QStringList{"Blue", "Green", "Red"}));
        for (const QString& name : counted->histograms.keys())
            EXPECT_EQ(counted->histograms[name], expected) << name.toStdString();
    }

    // The histogram program has no stop flag: its count ends all the same, and so does the
    // program itself.
    const QString strips = writeFile(dir, "strips.tif", claimBytes(cases.front().claim));
    EXPECT_EQ(HistogramBuilder::compute(strips, std::nullopt).value("Red"), (Histogram{{0.0, INT_MAX}}));
    QFile request(dir.filePath("Olvenmark0.xml"));
    ASSERT_TRUE(request.open(QIODevice::WriteOnly));
    request.write(QString("<!DOCTYPE Olvenmark>\n<Olvenmark><File><FilePath>%1</FilePath><OutputFile>%2</OutputFile>"
                          "</File></Olvenmark>")
                      .arg(strips, dir.filePath("strips.hist"))
                      .toUtf8());
    request.close();
    QProcess program;
    program.start(QStringLiteral(OLVENMARK_PROGRAM), {request.fileName()});
    const bool ended = program.waitForFinished(60000);
    if (!ended)
        program.kill();
    ASSERT_TRUE(ended) << "the histogram program did not end within a minute";
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(HistogramBuilder::read(dir.filePath("strips.hist")).value("Blue"), (Histogram{{0.0, INT_MAX}}));
}

// ---- sparse GeoTIFFs as GDAL writes them ----

// Every pixel of every counted band (of its first `rowLimit` rows) read through GDAL and
// counted as bytes: what the count must give. Bands 1..3 are red, green and blue; a single band
// is grey.
Histograms plainCount(const QString& path, int rowLimit = INT_MAX)
{
    // The program's drivers open a file by name only inside an open of that file.
    GDALDatasetH ds = [&] {
        const GdalOpenScope own(path, GdalOpenScope::Kind::Raster);
        return GDALOpen(path.toUtf8().constData(), GA_ReadOnly);
    }();
    EXPECT_TRUE(ds);
    if (!ds)
        return {};
    const int cols = GDALGetRasterXSize(ds), rows = std::min(GDALGetRasterYSize(ds), rowLimit),
              bands = GDALGetRasterCount(ds);
    const QStringList names{"Red", "Green", "Blue"};
    Histograms h;
    std::vector<unsigned char> row(std::size_t(cols), 0);
    for (int b = 0; b < std::min(bands, 3); ++b) {
        Histogram counts;
        for (int r = 0; r < rows; ++r) {
            EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, b + 1), GF_Read, 0, r, cols, 1, row.data(), cols, 1, GDT_Byte,
                                   0, 0),
                      CE_None);
            for (unsigned char v : row)
                ++counts[double(v)];
        }
        h.insert(names[b], counts);
    }
    GDALClose(ds);
    if (bands == 1) {
        h.insert("Green", h["Red"]);
        h.insert("Blue", h["Red"]);
    }
    return h;
}

struct SparseCase {
    const char* name;
    GDALDataType type;
    int bands;
    const char* noData; // none: GDAL fills with 0
    QStringList options;
};

TEST(MissingPixelsHistogram, ASparseGeoTiffOfGdalCountsAsItsPixelsRead)
{
    QTemporaryDir dir;
    testrasters::registerDrivers();
    const QStringList tiles{"TILED=YES", "BLOCKXSIZE=64", "BLOCKYSIZE=32"};
    const std::vector<SparseCase> cases{
        {"RGB strips without nodata", GDT_Byte, 3, nullptr, {"BLOCKYSIZE=8"}},
        {"RGB tiles, band planes, nodata 7", GDT_Byte, 3, "7", tiles + QStringList{"INTERLEAVE=BAND"}},
        {"heights in metres, nodata -9999", GDT_Float32, 1, "-9999", tiles},
        {"16-bit, nodata 300 (past a byte)", GDT_Int16, 1, "300", {"BLOCKYSIZE=16"}},
        {"a nodata of 2.6", GDT_Float32, 1, "2.6", tiles},
    };
    for (const SparseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString("%1.tif").arg(c.name));
        testrasters::Options options(c.options + QStringList{"SPARSE_OK=YES"});
        GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.toUtf8().constData(), 300, 200, c.bands,
                                     c.type, options.list());
        ASSERT_TRUE(ds);
        double gt[6] = {640000.0, 0.5, 0.0, 5400000.0, 0.0, -0.5};
        GDALSetGeoTransform(ds, gt);
        for (int b = 1; b <= c.bands; ++b) {
            GDALRasterBandH band = GDALGetRasterBand(ds, b);
            if (c.noData)
                GDALSetRasterNoDataValue(band, QByteArray(c.noData).toDouble());
            // Terrain heights and colours in a patch across block edges, the rest never written.
            std::vector<double> patch(100 * 50);
            for (std::size_t i = 0; i < patch.size(); ++i)
                patch[i] = c.bands == 1 ? 300.0 + double(i % 1700) : double((i * 7 + std::size_t(b) * 40) % 256);
            ASSERT_EQ(GDALRasterIO(band, GF_Write, 90, 20, 100, 50, patch.data(), 100, 50, GDT_Float64, 0, 0), CE_None);
        }
        GDALClose(ds);

        const auto counted = RasterHistogramCounter::count(path);
        ASSERT_TRUE(counted);
        const Histograms expected = plainCount(path);
        EXPECT_EQ(counted->histograms, expected);
        quint64 pixels = 0;
        for (int n : counted->histograms["Red"])
            pixels += quint64(n);
        EXPECT_EQ(pixels, 300u * 200u);
    }
}

quint64 total(const Histogram& h)
{
    quint64 n = 0;
    for (int c : h)
        n += quint64(c);
    return n;
}

TEST(MissingPixelsHistogram, AJpegCountsTheRowsItsDataHolds)
{
    QTemporaryDir dir;
    // An orthophoto of 1000 x 1200 pixels cut short: the rows before the end of its data are
    // counted, the rows the decoder makes up after it are not.
    testrasters::Spec photo;
    photo.cols = 1000;
    photo.rows = 1200;
    photo.value = [](int b, int c, int r) { return double((c / 7 + r / 5 + 60 * b) % 256); };
    const QString tiff = dir.filePath("photo.tif");
    ASSERT_TRUE(testrasters::writeGeoTiff(tiff, photo));
    const QString whole = dir.filePath("Ørsted photo.jpg");
    ASSERT_TRUE(testrasters::copyAs(tiff, whole, "JPEG", {"QUALITY=90"}));
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray jpeg = in.readAll();
    const QString cut = writeFile(dir, "Ørsted photo, cut.jpg", jpeg.left(jpeg.size() * 6 / 10));

    const auto counted = RasterHistogramCounter::count(cut);
    ASSERT_TRUE(counted);
    const quint64 pixels = total(counted->histograms["Red"]);
    EXPECT_GT(pixels, 0u);
    EXPECT_LT(pixels, 1000u * 1200u);
    EXPECT_EQ(pixels % 1000, 0u);
    EXPECT_EQ(counted->histograms, plainCount(cut, int(pixels / 1000)));
    // The whole photo is counted whole.
    const auto all = RasterHistogramCounter::count(whole);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->histograms, plainCount(whole));

    // A header claiming 65 500 x 65 500 pixels over a few hundred bytes: no row is in the file.
    QByteArray claim = jpeg.left(jpeg.indexOf("\xFF\xDA") + 300);
    const int frame = claim.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    for (int i : {5, 7}) { // the frame's height, then its width
        claim[frame + i] = char(0xFF);
        claim[frame + i + 1] = char(0xDC);
    }
    const QString huge = writeFile(dir, "claims 65500 x 65500.jpg", claim);
    EXPECT_LT(claim.size(), 1000);
    const auto none = countWithinAMinute(huge, nullptr, "JPEG");
    ASSERT_TRUE(none) << "the count did not end within a minute";
    for (const char* name : {"Red", "Green", "Blue"})
        EXPECT_TRUE(none->histograms[name].isEmpty()) << name;

    // The same claim in 170 bytes whose header already drew libjpeg's one warning: the end of
    // its data goes unsaid, and the count stops at what its bytes can hold.
    const QByteArray quiet = QByteArray::fromBase64(
        "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHAQAAAAAAAK4HBwkJCAoMFA0MCwsMGRITDxQdGh8eHRocHCAkLicgIiwjHBwo"
        "NyksMDE0NDQfJzk9ODI8LjM0Mv/AAAsI/9z/3AEBEQD/xAAVAAEBAAAAAAAAAAAAAAAAAAAABf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/"
        "2gAIAQEAAD8AhgP/2Q==");
    ASSERT_EQ(quiet.size(), 169);
    const QString quietPath = writeFile(dir, "claims 65500 x 65500, quietly.jpg", quiet);
    try {
        (void)countWithinAMinute(quietPath, nullptr, "JPEG");
        ADD_FAILURE() << "counted";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(quietPath + ": its 169 bytes cannot hold the 65500 x 65500 pixels"))
            << e.what();
    }
}

} // namespace
