// The raster histograms: what the counting core makes of each colour model, the reader's
// job around it (stop flag, failures, the signal only after a written file), the histogram
// program counting a raster, and the facts of the raster properties.
#include "Histograms/Files/RasterHistogramCounter.h"
#include "Histograms/HistogramLocation.h"
#include "Histograms/RasterFacts.h"
#include "Histograms/RasterHistogramReader.h"

#include "Olvenmark/HistogramBuilder.h"

#include "viewer/Rasters/TestRasters.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testrasters::Spec;

QString writeRaster(const QTemporaryDir& dir, const QString& name, const Spec& spec)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(testrasters::writeGeoTiff(path, spec));
    return path;
}

quint64 total(const Histogram& h)
{
    quint64 n = 0;
    for (int c : h)
        n += quint64(c);
    return n;
}

TEST(RasterHistogramCounter, RgbAndRgbaBandsCountIntoTheirNames)
{
    QTemporaryDir dir;
    Spec rgb;
    rgb.cols = 16;
    rgb.rows = 8;
    rgb.value = [](int b, int c, int) { return b == 0 ? c : 10 * (b + 1); };
    const auto counted = RasterHistogramCounter::count(writeRaster(dir, "rgb.tif", rgb));
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->histograms.keys(), (QStringList{"Blue", "Green", "Red"}));
    EXPECT_EQ(counted->histograms["Red"].size(), 16);
    EXPECT_EQ(counted->histograms["Green"], (Histogram{{20.0, 128}}));
    EXPECT_TRUE(counted->georeferenced);
    EXPECT_EQ(counted->originX, 500000.0);

    Spec rgba = rgb;
    rgba.bands.push_back(GCI_AlphaBand);
    const auto withAlpha = RasterHistogramCounter::count(writeRaster(dir, "rgba.tif", rgba));
    ASSERT_TRUE(withAlpha);
    EXPECT_EQ(withAlpha->histograms.keys(), (QStringList{"Alpha", "Blue", "Green", "Red"}));
    EXPECT_EQ(withAlpha->histograms["Alpha"], (Histogram{{40.0, 128}}));
}

// A one-band image in memory with a colour table of any kind and length (GeoTIFF keeps
// only full RGB tables).
struct PaletteImage {
    GDALDatasetH ds = nullptr;
    PaletteImage(int cols, int rows, GDALPaletteInterp interp, const std::vector<GDALColorEntry>& entries,
                 const std::function<int(int, int)>& value)
    {
        testrasters::registerDrivers();
        ds = GDALCreate(GDALGetDriverByName("MEM"), "", cols, rows, 1, GDT_Byte, nullptr);
        GDALRasterBandH band = GDALGetRasterBand(ds, 1);
        std::vector<unsigned char> row(std::size_t(cols), 0);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c)
                row[std::size_t(c)] = static_cast<unsigned char>(value(c, r));
            EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, r, cols, 1, row.data(), cols, 1, GDT_Byte, 0, 0), CE_None);
        }
        GDALColorTableH table = GDALCreateColorTable(interp);
        for (std::size_t i = 0; i < entries.size(); ++i)
            GDALSetColorEntry(table, int(i), &entries[i]);
        GDALSetRasterColorTable(band, table);
        GDALDestroyColorTable(table);
        GDALSetRasterColorInterpretation(band, GCI_PaletteIndex);
    }
    ~PaletteImage() { GDALClose(ds); }
};

TEST(RasterHistogramCounter, ColourTablesGiveEachPixelItsPaletteColour)
{
    // A grey table: three identical histograms.
    std::vector<GDALColorEntry> greys;
    for (short i = 0; i < 4; ++i)
        greys.push_back(GDALColorEntry{short(50 * i), 0, 0, 255});
    PaletteImage grey(10, 10, GPI_Gray, greys, [](int c, int) { return c % 4; });
    const auto g = RasterHistogramCounter::countDataset(grey.ds, "grey");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->histograms["Red"], g->histograms["Green"]);
    EXPECT_EQ(g->histograms["Red"], g->histograms["Blue"]);
    EXPECT_EQ(g->histograms["Red"].keys(), (QList<double>{0, 50, 100, 150}));
    EXPECT_FALSE(g->georeferenced);

    // Sixteen colours: at most sixteen values per histogram; values past the table have no
    // colour and are not counted.
    std::vector<GDALColorEntry> sixteen;
    for (short i = 0; i < 16; ++i)
        sixteen.push_back(GDALColorEntry{short(i * 16), short(255 - i), short(i % 4), 255});
    PaletteImage p16(20, 5, GPI_RGB, sixteen, [](int c, int) { return c; });
    const auto p = RasterHistogramCounter::countDataset(p16.ds, "sixteen");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->histograms["Red"].size(), 16);
    EXPECT_EQ(p->histograms["Blue"].size(), 4);
    EXPECT_EQ(total(p->histograms["Red"]), 16u * 5u);

    // A table of another kind counts nothing; the names are there all the same.
    PaletteImage cmyk(4, 4, GPI_CMYK, sixteen, [](int, int) { return 1; });
    const auto k = RasterHistogramCounter::countDataset(cmyk.ds, "cmyk");
    ASSERT_TRUE(k);
    EXPECT_EQ(k->histograms.keys(), (QStringList{"Blue", "Green", "Red"}));
    EXPECT_TRUE(k->histograms["Red"].isEmpty());
}

TEST(RasterHistogramCounter, AFileGdalCannotOpenIsNamed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("not-a-raster.tif");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("plain text");
    f.close();
    EXPECT_THROW(RasterHistogramCounter::count(path), RasterOpenError);
}

class RasterHistogramReaderTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString cache = dir.filePath("cache");
    void SetUp() override { QDir().mkpath(cache); }
};

TEST_F(RasterHistogramReaderTest, WritesTheHistogramFileAndThenSignals)
{
    const QString raster = writeRaster(dir, "rgb.tif", Spec{});
    RasterHistogramReader reader(raster, cache);
    QSignalSpy done(&reader, &RasterHistogramReader::readFile);
    QSignalSpy origin(&reader, &RasterHistogramReader::originFound);
    reader.readPixel();
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done.at(0).at(0).toString(), raster);
    EXPECT_EQ(reader.histogramFile(), HistogramLocation::histogramFileOf(cache, raster));
    EXPECT_EQ(HistogramFile::read(reader.histogramFile()).keys(), (QStringList{"Blue", "Green", "Red"}));
    EXPECT_EQ(origin.size(), 1);
}

TEST_F(RasterHistogramReaderTest, AStopLeavesTheEarlierFileAsItWas)
{
    const QString raster = writeRaster(dir, "rgb.tif", Spec{});
    RasterHistogramReader reader(raster, cache);
    QDir().mkpath(QFileInfo(reader.histogramFile()).path());
    HistogramFile::write(reader.histogramFile(), {{"Z", {{1.0, 1}}}});
    const QByteArray before = [&] {
        QFile f(reader.histogramFile());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QSignalSpy done(&reader, &RasterHistogramReader::readFile);
    reader.setEndFlag(true);
    reader.readPixel();
    EXPECT_EQ(done.size(), 0);
    QFile f(reader.histogramFile());
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(RasterHistogramReaderTest, FailuresSayWhichFileAndDoNotSignalSuccess)
{
    // GDAL cannot open it.
    const QString text = dir.filePath("text.tif");
    QFile t(text);
    t.open(QIODevice::WriteOnly);
    t.write("not an image at all");
    t.close();
    RasterHistogramReader unreadable(text, cache);
    QSignalSpy failed(&unreadable, &RasterHistogramReader::failed);
    QSignalSpy done(&unreadable, &RasterHistogramReader::readFile);
    unreadable.readPixel();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "Cannot open file " + text);
    EXPECT_EQ(done.size(), 0);

    // The histogram file cannot be written: the cache directory is a file.
    const QString raster = writeRaster(dir, "rgb.tif", Spec{});
    const QString notADir = dir.filePath("cache-file");
    QFile c(notADir);
    c.open(QIODevice::WriteOnly);
    c.close();
    RasterHistogramReader unwritable(raster, notADir);
    QSignalSpy failedWrite(&unwritable, &RasterHistogramReader::failed);
    QSignalSpy doneWrite(&unwritable, &RasterHistogramReader::readFile);
    unwritable.readPixel();
    ASSERT_EQ(failedWrite.size(), 1);
    EXPECT_TRUE(failedWrite.at(0).at(0).toString().startsWith("Can not open file"));
    EXPECT_EQ(doneWrite.size(), 0);
}

// A grey JPEG of 16 x `rows` pixels without its quantisation table: GDAL opens it, and every
// row's read fails after the decoder started again from the top. Made from a 16 x 16 JPEG of
// GDAL's: its frame header's height patched, the table's segment left out (92 bytes).
QString writeCorruptJpeg(const QTemporaryDir& dir, const QString& name, int rows)
{
    testrasters::registerDrivers();
    GDALDatasetH mem = GDALCreate(GDALGetDriverByName("MEM"), "", 16, 16, 1, GDT_Byte, nullptr);
    const QString whole = dir.filePath("whole.jpg");
    GDALClose(GDALCreateCopy(GDALGetDriverByName("JPEG"), whole.toUtf8().constData(), mem, FALSE, nullptr, nullptr,
                             nullptr));
    GDALClose(mem);
    QFile in(whole);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray jpeg = in.readAll();
    QByteArray out = jpeg.left(2); // start of image
    for (int at = 2; at + 4 <= jpeg.size();) {
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        const int length = (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
        if (marker == 0xDA) { // start of scan: the coded data follows
            out += jpeg.mid(at);
            break;
        }
        QByteArray segment = jpeg.mid(at, 2 + length);
        if (marker == 0xC0) { // frame header: precision, then the height
            segment[5] = char(rows >> 8);
            segment[6] = char(rows & 0xFF);
        }
        if (marker != 0xDB) // quantisation tables
            out += segment;
        at += 2 + length;
    }
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(out);
    return path;
}

TEST_F(RasterHistogramReaderTest, AFileWhoseRowsKeepFailingStopsItsCountAndSaysWhy)
{
    // Some hundreds of unreadable rows are skipped: the count ends with nothing counted.
    const auto few = RasterHistogramCounter::count(writeCorruptJpeg(dir, "few.jpg", 500));
    ASSERT_TRUE(few);
    EXPECT_TRUE(few->histograms["Red"].isEmpty());

    // 57 616 claimed rows would take a quarter of an hour: the count stops at its budget.
    const QString many = writeCorruptJpeg(dir, "Żnin 57616.jpg", 57616);
    EXPECT_LT(QFileInfo(many).size(), 275);
    QString what;
    try {
        (void)RasterHistogramCounter::count(many);
    } catch (const RasterOpenError& e) {
        FAIL() << "GDAL opens it: " << e.what();
    } catch (const std::runtime_error& e) {
        what = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(what.contains(many)) << what.toStdString();
    EXPECT_TRUE(what.contains("1000 rows could not be read")) << what.toStdString();
    EXPECT_TRUE(what.contains("Quantization table")) << what.toStdString();

    // The reader says so and writes no histogram file; so does the histogram program.
    RasterHistogramReader reader(many, cache);
    QSignalSpy failed(&reader, &RasterHistogramReader::failed);
    QSignalSpy done(&reader, &RasterHistogramReader::readFile);
    reader.readPixel();
    ASSERT_EQ(failed.size(), 1);
    // The same reason in the user's words (the file first, no class of ours), but for the
    // seconds the rows took, which differ from run to run.
    const QRegularExpression seconds(QStringLiteral(" in [0-9.]+ s "));
    EXPECT_EQ(failed.at(0).at(0).toString().replace(seconds, " in - s "),
              what.mid(what.indexOf(many)).replace(seconds, " in - s "));
    EXPECT_EQ(done.size(), 0);
    EXPECT_FALSE(QFile::exists(reader.histogramFile()));
    try {
        (void)HistogramBuilder::compute(many, std::nullopt);
        ADD_FAILURE() << "the histogram program counted it";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("1000 rows could not be read")) << e.what();
    }
}

TEST(HistogramProgram, CountsARastersColourBands)
{
    QTemporaryDir dir;
    const QString raster = writeRaster(dir, "photo.tif", Spec{});
    const Histograms h = HistogramBuilder::compute(raster, std::nullopt);
    EXPECT_EQ(h.keys(), (QStringList{"Blue", "Green", "Red"}));
    EXPECT_EQ(total(h["Blue"]), 64u * 64u);
}

TEST(RasterFacts, FormatSizeDepthAndNorthUpExtents)
{
    QTemporaryDir dir;
    Spec spec;
    spec.cols = 2000;
    spec.rows = 10;
    spec.pixel = 0.5;
    const SRasterFacts facts = SRasterFacts::read(writeRaster(dir, "wide.tif", spec));
    ASSERT_TRUE(facts.opened);
    EXPECT_EQ(facts.format, "GTiff-GeoTIFF");
    EXPECT_EQ(facts.size, "2000x10 Pixels  (0.02 MPixels)");
    EXPECT_EQ(facts.colors, "255 colors, bits per pixel-eight bit unsigned integer ");
    ASSERT_TRUE(facts.extents);
    EXPECT_EQ(facts.extents->maxX, facts.extents->minX + 1000);
    EXPECT_EQ(facts.extents->maxY, 6000000.0); // the top edge
    EXPECT_EQ(facts.extents->minY, 6000000.0 - 5);

    EXPECT_EQ(SRasterFacts::sizeText(10000, 8000), "10000x8000 Pixels  (80.00 MPixels)");
    EXPECT_EQ(SRasterFacts::sizeText(50000, 50000), "50000x50000 Pixels  (2500.00 MPixels)");
    EXPECT_EQ(SRasterFacts::colorDepthText(9), "Complex Int32");
    EXPECT_EQ(SRasterFacts::colorDepthText(42), "Unknown or unspecified type");

    const SRasterFacts missing = SRasterFacts::read(dir.filePath("none.tif"));
    EXPECT_FALSE(missing.opened);
    EXPECT_EQ(missing.fileName, dir.filePath("none.tif"));
}

} // namespace
