// A raster is held to its own files for as long as it is open, on whichever thread reads it:
// every form a surveyor has is read whole (reduced) and at full size on a thread other than
// the one that opened it, as its twin stored with deflate is, GDAL's own in-memory scratch
// included; a spill file its ".aux" names in another folder, and a file of its own name that
// is a link into another folder, are neither opened nor drawn from. GDAL's scratch is only
// what it made during the read; the process's record of refused names is bounded.
#include "Common/GdalInput.h"
#include "Common/GdalOpenScope.h"

#include "MessageCapture.h"

#include "support/EmbeddedCrsFiles.h"
#include "support/OpenedFiles.h"
#include "support/RasterForms.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kSize = 1024;  // the picture; read whole into kWhole x kWhole, reduced 16 times
constexpr int kWhole = 64;
constexpr int kWindow = 128; // read at full size about the middle

// What one raster gives: the means of blocks of what was read whole and at full size, band
// after band; or why it could not be read.
struct Reading {
    QString error;
    double unit = 1.0; // its values' step per 8-bit step
    std::vector<double> whole;
    std::vector<double> window;
};

std::vector<double> blockMeans(const std::vector<float>& values, int bands, int side, int block)
{
    std::vector<double> means;
    for (int b = 0; b < bands; ++b)
        for (int by = 0; by < side; by += block)
            for (int bx = 0; bx < side; bx += block) {
                double sum = 0;
                for (int y = by; y < by + block; ++y)
                    for (int x = bx; x < bx + block; ++x)
                        sum += values[size_t(b) * side * side + size_t(y) * side + x];
                means.push_back(sum / (block * block));
            }
    return means;
}

// Opened as the viewer opens a raster, then read on a thread of its own, as the drawing is.
// Opened as the drawing opens a raster, on a thread other than the events' (the opens there
// share a bound of time: Common/GdalInput.h); read later on yet another.
GDALDatasetH openOffTheEvents(const QString& path, QString* why, QString* withoutSystem = nullptr)
{
    GDALDatasetH ds = nullptr;
    std::thread opener([&] {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        ds = GdalInput::open(path, GdalInput::Kind::Raster, 0, why, withoutSystem);
        CPLPopErrorHandler();
    });
    opener.join();
    return ds;
}

Reading readElsewhere(const QString& path)
{
    Reading r;
    GDALDatasetH ds = openOffTheEvents(path, &r.error);
    if (!ds)
        return r;
    std::thread reader([&] {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        const int bands = GDALGetRasterCount(ds);
        if (GDALGetRasterDataType(GDALGetRasterBand(ds, 1)) == GDT_UInt16)
            r.unit = 256.0;
        std::vector<float> whole(size_t(bands) * kWhole * kWhole), window(size_t(bands) * kWindow * kWindow);
        const int mid = GDALGetRasterXSize(ds) / 2 - kWindow / 2;
        if (GDALDatasetRasterIO(ds, GF_Read, 0, 0, GDALGetRasterXSize(ds), GDALGetRasterYSize(ds), whole.data(), kWhole,
                                kWhole, GDT_Float32, bands, nullptr, 0, 0, 0)
                != CE_None
            || GDALDatasetRasterIO(ds, GF_Read, mid, mid, kWindow, kWindow, window.data(), kWindow, kWindow,
                                   GDT_Float32, bands, nullptr, 0, 0, 0)
                   != CE_None) {
            r.error = QString::fromUtf8(CPLGetLastErrorMsg());
        } else {
            r.whole = blockMeans(whole, bands, kWhole, 8);
            r.window = blockMeans(window, bands, kWindow, 32);
        }
        CPLPopErrorHandler();
    });
    reader.join();
    GDALClose(ds);
    return r;
}

double largestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size() || a.empty())
        return HUGE_VAL;
    double most = 0;
    for (size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

class RasterForms : public ::testing::TestWithParam<vxtest::RasterForm> {};

TEST_P(RasterForms, AreReadWholeAndAtFullSizeOnAnotherThreadAsTheirTwin)
{
    if (!vxtest::haveGdalPrograms())
        GTEST_SKIP() << "GDAL's programs are not at hand to make the forms";
    const vxtest::RasterForm& form = GetParam();
    GdalInput::registerDrivers();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath("picture.tif");
    ASSERT_TRUE(vxtest::writeQuadrants(picture, kSize, form.paletted));
    QDir().mkpath(dir.filePath("form"));
    QDir().mkpath(dir.filePath("twin"));
    const QString path = dir.filePath("form/r.tif"), twin = dir.filePath("twin/r.tif");
    const QString made = vxtest::makeForm(form, picture, path, twin);
    if (made.contains("WEBP", Qt::CaseInsensitive))
        GTEST_SKIP() << "this GDAL writes no WebP: " << made.toStdString();
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();

    const Reading got = readElsewhere(path), expected = readElsewhere(twin);
    ASSERT_TRUE(expected.error.isEmpty()) << expected.error.toStdString();
    ASSERT_TRUE(got.error.isEmpty()) << got.error.toStdString();
    const double tolerance = form.tolerance * got.unit;
    EXPECT_LE(largestDifference(got.whole, expected.whole), tolerance) << "read whole";
    EXPECT_LE(largestDifference(got.window, expected.window), tolerance) << "read at full size";
    // Nothing was written beside it.
    EXPECT_FALSE(QFile::exists(path + ".aux.xml"));
}

INSTANTIATE_TEST_SUITE_P(Surveyors, RasterForms, ::testing::ValuesIn(vxtest::rasterForms()),
                         [](const auto& info) { return std::string(info.param.name); });

using vxtest::writeFlat;

// The colour most of a raster read whole into 16 x 16 shows: 'r', 'g' or '?'; or the error.
QString colourReadWhole(const QString& path)
{
    QString why;
    GDALDatasetH ds = openOffTheEvents(path, &why);
    if (!ds)
        return "not opened: " + why;
    QString result;
    std::thread reader([&] {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        std::vector<unsigned char> rgb(16 * 16 * 3);
        if (GDALDatasetRasterIO(ds, GF_Read, 0, 0, GDALGetRasterXSize(ds), GDALGetRasterYSize(ds), rgb.data(), 16, 16,
                                GDT_Byte, 3, nullptr, 3, 48, 1)
            != CE_None) {
            result = "error: " + QString::fromUtf8(CPLGetLastErrorMsg());
        } else {
            int red = 0, green = 0;
            for (size_t i = 0; i < rgb.size(); i += 3) {
                red += rgb[i] > 150 && rgb[i + 1] < 60;
                green += rgb[i + 1] > 150 && rgb[i] < 60;
            }
            result = red > 200 ? "r" : green > 200 ? "g" : "?";
        }
        CPLPopErrorHandler();
    });
    reader.join();
    GDALClose(ds);
    return result;
}

// What GDAL by itself draws of a raster reduced, in a process of its own: 'r', 'g' or '?'.
QString colourByGdalAlone(const QString& path, const QString& scratch)
{
    if (!vxtest::runGdalProgram("gdal_translate", {"-q", "-outsize", "16", "16", path, scratch}).isEmpty())
        return "?";
    QString colour = "?";
    // The plain copy it wrote, read here in a scope of its own.
    const GdalOpenScope own(scratch, GdalOpenScope::Kind::Raster);
    if (GDALDatasetH copy = GDALOpen(scratch.toUtf8().constData(), GA_ReadOnly)) {
        unsigned char rgb[3] = {};
        if (GDALDatasetRasterIO(copy, GF_Read, 8, 8, 1, 1, rgb, 1, 1, GDT_Byte, 3, nullptr, 3, 3, 1) == CE_None)
            colour = rgb[0] > 150 && rgb[1] < 60 ? "r" : rgb[1] > 150 && rgb[0] < 60 ? "g" : "?";
        GDALClose(copy);
    }
    return colour;
}

// An ERDAS ".aux" whose overviews' spill file is named, in the ".aux" itself, in another folder
// (the name patched in place, of the same length): GDAL by itself draws that folder's green
// pixels; here the raster is drawn red from its own pixels (its overviews, which are not its
// own, left out), and nothing of the other folder is opened, at the open or at the read after.
TEST(RasterReads, ASpillFileNamedInAnotherFolderIsNeitherOpenedNorDrawn)
{
    if (!vxtest::haveGdalPrograms())
        GTEST_SKIP() << "GDAL's programs are not at hand to make the overviews";
    GdalInput::registerDrivers();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    const QString raster = vxtest::writeSpillNamedElsewhere(dir.filePath("A"), 0, 0, 0, &error);
    ASSERT_FALSE(raster.isEmpty()) << error.toStdString();
    const QString other = dir.filePath("E/rrrrrrrrr.tif");
    ASSERT_EQ(colourByGdalAlone(raster, dir.filePath("alone.tif")), "g") << "GDAL by itself draws the other folder";

    vxtest::OpenedFiles elsewhere(QFile::encodeName(dir.filePath("E")).toStdString());
    ASSERT_TRUE(elsewhere.watching());
    const QString colour = colourReadWhole(raster);
    EXPECT_EQ(colour.toStdString(), "r");
    EXPECT_EQ(elsewhere.names(), std::vector<std::string>{});
    // Its own spill file beside it is read: the raster's twin without the patch is drawn whole.
    ASSERT_EQ(colourReadWhole(other).toStdString(), "g");
}

// A file of the raster's own name beside it that is a link into another folder (its overviews,
// world file, mask, PAM sidecar, ERDAS ".aux") is as absent: the raster is drawn red from its
// own pixels, placed by nothing of the other folder, all of it valid, and nothing there is
// opened. The user's own file may itself be a link.
TEST(RasterReads, AFileBesideTheRasterThatLeadsOutOfItsFolderIsNotFollowed)
{
    if (!vxtest::haveGdalPrograms())
        GTEST_SKIP() << "GDAL's programs are not at hand to make the overviews";
    GdalInput::registerDrivers();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath("A"));
    QDir().mkpath(dir.filePath("E"));
    QDir().mkpath(dir.filePath("L"));
    // In the other folder: a green raster with its overviews beside it in each form, a world
    // file, a mask of nothing valid, a sidecar that places the raster.
    const QString green = dir.filePath("E/g.tif");
    ASSERT_TRUE(writeFlat(green, 512, 0, 220, 0));
    ASSERT_TRUE(vxtest::runGdalProgram("gdaladdo", {"-q", "-ro", green, "2", "4"}).isEmpty());
    const QString rrd = dir.filePath("E/h.tif");
    ASSERT_TRUE(writeFlat(rrd, 512, 0, 220, 0));
    ASSERT_TRUE(vxtest::runGdalProgram("gdaladdo", {"-q", "-ro", "--config", "USE_RRD", "YES", rrd, "2", "4"}).isEmpty());
    {
        QFile world(dir.filePath("E/w.tfw"));
        ASSERT_TRUE(world.open(QIODevice::WriteOnly));
        world.write("2\n0\n0\n-2\n123456\n654321\n");
        QFile pam(dir.filePath("E/p.aux.xml"));
        ASSERT_TRUE(pam.open(QIODevice::WriteOnly));
        pam.write("<PAMDataset><GeoTransform>123456, 2, 0, 654321, 0, -2</GeoTransform></PAMDataset>\n");
    }
    GDALDatasetH mask = GDALCreate(GDALGetDriverByName("GTiff"), dir.filePath("E/m.tif").toUtf8().constData(), 512,
                                   512, 1, GDT_Byte, nullptr);
    ASSERT_TRUE(mask);
    GDALClose(mask);

    struct Link {
        const char* name;
        const char* target;
    };
    const Link links[] = {{"r.tif.ovr", "E/g.tif.ovr"}, {"r.tfw", "E/w.tfw"}, {"r.tif.msk", "E/m.tif"},
                          {"r.tif.aux.xml", "E/p.aux.xml"}, {"r.aux", "E/h.aux"}};
    for (const Link& link : links) {
        SCOPED_TRACE(link.name);
        const QString raster = dir.filePath("A/r.tif");
        QFile::remove(raster);
        for (const Link& l : links)
            QFile::remove(dir.filePath(QStringLiteral("A/") + l.name));
        ASSERT_TRUE(writeFlat(raster, 512, 220, 0, 0));
        ASSERT_TRUE(QFile::link(QStringLiteral("../") + link.target, dir.filePath(QStringLiteral("A/") + link.name)));
        // The user's own choice: a link from a third folder to the raster.
        const QString chosen = dir.filePath("L/chosen.tif");
        QFile::remove(chosen);
        ASSERT_TRUE(QFile::link(raster, chosen));

        vxtest::OpenedFiles elsewhere(QFile::encodeName(dir.filePath("E")).toStdString());
        ASSERT_TRUE(elsewhere.watching());
        EXPECT_EQ(colourReadWhole(raster).toStdString(), "r");
        QString why;
        GDALDatasetH ds = openOffTheEvents(raster, &why);
        ASSERT_TRUE(ds) << why.toStdString();
        double transform[6] = {};
        const bool placed = GDALGetGeoTransform(ds, transform) == CE_None;
        EXPECT_FALSE(placed && transform[0] == 123456.0) << "placed by the other folder";
        EXPECT_NE(GDALGetMaskFlags(GDALGetRasterBand(ds, 1)) & GMF_ALL_VALID, 0);
        GDALClose(ds);
        EXPECT_EQ(elsewhere.names(), std::vector<std::string>{});
        // The chosen link itself is read, wherever it leads.
        EXPECT_EQ(colourReadWhole(chosen).toStdString(), "r");
    }
}

// A raster is opened once for its extent and again for each thread that draws or reads it:
// a name GDAL was refused for it is said once, not at every open.
TEST(RasterReads, ANameRefusedForARasterIsSaidOnce)
{
    GdalInput::registerDrivers();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath("A"));
    QDir().mkpath(dir.filePath("E"));
    const QString raster = dir.filePath("A/r.tif");
    ASSERT_TRUE(writeFlat(raster, 64, 220, 0, 0));
    ASSERT_TRUE(writeFlat(dir.filePath("E/m.tif"), 64, 0, 0, 0));
    ASSERT_TRUE(QFile::link("../E/m.tif", dir.filePath("A/r.tif.msk")));
    MessageCapture messages;
    for (int i = 0; i < 3; ++i) {
        QString why;
        GDALDatasetH ds = openOffTheEvents(raster, &why);
        ASSERT_TRUE(ds) << why.toStdString();
        GDALClose(ds);
    }
    EXPECT_EQ(messages.seen().filter("GDAL was not let open").size(), 1) << messages.seen().join('\n').toStdString();
}

// GDAL's scratch is what it made while a set was on the thread: a file of "/vsimem/" there
// before (or in a folder there before) is none, nor is one made while another set was on its
// thread; and a file made so stays its set's for as long as the set lives.
TEST(RasterReads, GdalsScratchIsOnlyWhatItMadeDuringTheRead)
{
    GdalInput::registerDrivers();
    static GByte bytes[4] = {1, 2, 3, 4};
    VSIFCloseL(VSIFileFromMemBuffer("/vsimem/there_before", bytes, sizeof bytes, FALSE));
    VSIMkdir("/vsimem/folder_before", 0755);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("r.tif");
    {
        const GdalOpenScope own(path, GdalOpenScope::Kind::Raster);
        EXPECT_FALSE(GdalOpenScope::isScratch("/vsimem/there_before"));
        VSIFCloseL(VSIFileFromMemBuffer("/vsimem/made_now", bytes, sizeof bytes, FALSE));
        VSIFCloseL(VSIFileFromMemBuffer("/vsimem/folder_before/made_now", bytes, sizeof bytes, FALSE));
        EXPECT_TRUE(GdalOpenScope::isScratch("/vsimem/made_now"));
        EXPECT_FALSE(GdalOpenScope::isScratch("/vsimem/folder_before/made_now"));
        EXPECT_FALSE(GdalOpenScope::isScratch("/vsimem/never_made"));
        EXPECT_FALSE(GdalOpenScope::isScratch("/vsimem/x/../made_now"));

        std::thread another([&] {
            const GdalOpenScope theirs(path, GdalOpenScope::Kind::Raster);
            EXPECT_FALSE(GdalOpenScope::isScratch("/vsimem/made_now")) << "another set's";
        });
        another.join();
        // Made by this set, it is its own in a later read too.
        const GdalOpenScope again(own.set());
        EXPECT_TRUE(GdalOpenScope::isScratch("/vsimem/made_now"));
    }
    // Outside every set nothing is scratch.
    EXPECT_FALSE(GdalOpenScope::isScratch("/vsimem/made_now"));
    for (const char* name : {"/vsimem/there_before", "/vsimem/made_now", "/vsimem/folder_before/made_now"})
        VSIUnlink(name);
    VSIRmdir("/vsimem/folder_before");
}

// The process keeps the latest refused names only, however many were refused.
TEST(RasterReads, TheProcessRecordOfRefusedNamesIsBounded)
{
    GdalInput::registerDrivers();
    (void)GdalOpenScope::takeRefusedEverywhere();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const GdalOpenScope own(dir.filePath("r.tif"), GdalOpenScope::Kind::Raster);
    for (int i = 0; i < 3 * GdalOpenScope::kRefusedKept; ++i)
        EXPECT_FALSE(GdalOpenScope::allowsFile(QStringLiteral("/elsewhere/%1").arg(i).toUtf8().constData()));
    const QStringList refused = GdalOpenScope::takeRefusedEverywhere();
    ASSERT_EQ(refused.size(), GdalOpenScope::kRefusedKept);
    EXPECT_EQ(refused.last(), QStringLiteral("/elsewhere/%1").arg(3 * GdalOpenScope::kRefusedKept - 1));
}

// A JPEG 2000 file whose GML names a conversion its own dictionary lacks, with its GeoJP2 box
// beside: GDAL falls back to the box's system, and the raster is not said to open without one.
// Without the box it is.
TEST(RasterReads, AJpeg2000GmlEntryThatBuildsNothingFallsBackToItsGeoJp2System)
{
    GdalInput::registerDrivers();
    if (!GDALGetDriverByName("JP2OpenJPEG"))
        GTEST_SKIP() << "no JPEG 2000 driver";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool geoJp2 : {true, false}) {
        SCOPED_TRACE(geoJp2 ? "with its GeoJP2 box" : "without");
        const QString path = dir.filePath(geoJp2 ? "both.jp2" : "gml.jp2");
        ASSERT_TRUE(vxtest::writeGdalJpeg2000(path, vxtest::kCustomTmerc,
                                              geoJp2 ? QStringList{} : QStringList{"GeoJP2=NO"}));
        ASSERT_TRUE(vxtest::changeJpeg2000Gml(path, [](std::string&, std::string& dictionary) {
            dictionary.replace(dictionary.find("EPSG::9807"), 10, "EPSG::1");
        }));
        QString why, without;
        GDALDatasetH ds = openOffTheEvents(path, &why, &without);
        ASSERT_TRUE(ds) << why.toStdString();
        EXPECT_EQ(without.isEmpty(), geoJp2) << without.toStdString();
        if (geoJp2) {
            const char* wkt = GDALGetProjectionRef(ds);
            EXPECT_TRUE(wkt && QString::fromUtf8(wkt).contains("Transverse_Mercator", Qt::CaseInsensitive)) << wkt;
        }
        GDALClose(ds);
    }
}

} // namespace
