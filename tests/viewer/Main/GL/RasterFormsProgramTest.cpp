// Every raster form a surveyor has, drawn by the VexalViewer program on the test command's
// virtual display, whole (reduced) and at full size, in the colours of its twin's pixels (the
// same pixels stored with deflate): the middle of each of its four quadrants.
// An ERDAS ".aux" naming its spill file in another folder, and files beside a raster that are
// links into another folder, are drawn from the raster's own pixels, and nothing of the other
// folder is opened. Skips without a display or without GDAL's programs to make the forms.
#include "NeedsDisplay.h"
#include "ViewerRun.h"

#include "support/OpenedFiles.h"
#include "support/RasterForms.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gdal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

namespace {

constexpr double kLeft = 500000.0, kTop = 5400000.0;
constexpr double kSide = 1000.0, kGap = 200.0; // metres: each raster, and between them

bool coloured(QRgb p)
{
    return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 90;
}

// The rectangle of the coloured pixels in `area`.
QRect colouredExtent(const QImage& image, const QRect& area)
{
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (coloured(image.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Red, green and blue of the middle of each quadrant of `square` (north-west, north-east,
// south-west, south-east): away from the quadrants' edges, where JPEG and the drawing blend.
std::vector<double> quadrantMeans(const QImage& image, const QRect& square)
{
    std::vector<double> means;
    for (int q = 0; q < 4; ++q) {
        const double x0 = square.left() + (q % 2) * square.width() / 2.0, y0 = square.top() + (q / 2) * square.height() / 2.0;
        double sum[3] = {};
        int n = 0;
        for (double y = y0 + square.height() * 0.15; y < y0 + square.height() * 0.35; ++y)
            for (double x = x0 + square.width() * 0.15; x < x0 + square.width() * 0.35; ++x) {
                const QRgb p = image.pixel(int(x), int(y));
                sum[0] += qRed(p);
                sum[1] += qGreen(p);
                sum[2] += qBlue(p);
                ++n;
            }
        for (double v : sum)
            means.push_back(n ? v / n : -1000);
    }
    return means;
}

// The same of the twin's own pixels (read whole, its colours through its palette); a 16-bit
// twin's values in 8 bits.
std::vector<double> twinMeans(const QString& twin)
{
    std::vector<double> means(12, -1000);
    GDALDatasetH ds = GDALOpen(twin.toUtf8().constData(), GA_ReadOnly);
    if (!ds)
        return means;
    const int size = GDALGetRasterXSize(ds), bands = GDALGetRasterCount(ds);
    std::vector<double> values(size_t(size) * size * bands);
    if (GDALDatasetRasterIO(ds, GF_Read, 0, 0, size, size, values.data(), size, size, GDT_Float64, bands, nullptr, 0, 0,
                            0)
        == CE_None) {
        GDALColorTableH table = GDALGetRasterColorTable(GDALGetRasterBand(ds, 1));
        const double scale = GDALGetRasterDataType(GDALGetRasterBand(ds, 1)) == GDT_UInt16 ? 1.0 / 256 : 1.0;
        for (int q = 0; q < 4; ++q) {
            double sum[3] = {};
            int n = 0;
            const int x0 = (q % 2) * size / 2, y0 = (q / 2) * size / 2;
            for (int y = y0 + size * 15 / 100; y < y0 + size * 35 / 100; ++y)
                for (int x = x0 + size * 15 / 100; x < x0 + size * 35 / 100; ++x, ++n)
                    for (int c = 0; c < 3; ++c) {
                        if (table) {
                            const GDALColorEntry* e =
                                GDALGetColorEntry(table, int(values[size_t(y) * size + x]));
                            sum[c] += e ? (c == 0 ? e->c1 : c == 1 ? e->c2 : e->c3) : 0;
                        } else {
                            sum[c] += values[size_t(c) * size * size + size_t(y) * size + x] * scale;
                        }
                    }
            for (int c = 0; c < 3; ++c)
                means[size_t(q) * 3 + c] = n ? sum[c] / n : -1000;
        }
    }
    GDALClose(ds);
    return means;
}

double largestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double most = a.size() == b.size() ? 0 : HUGE_VAL;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

class RasterFormsProgram : public ::testing::TestWithParam<vxtest::RasterForm> {};

// One run per size: the form alone, framed whole by the view. A large one is drawn reduced
// (GDAL reads its overviews, or what it makes for itself of a JPEG), a small one at full size.
TEST_P(RasterFormsProgram, IsDrawnWholeAndAtFullSizeAsItsTwin)
{
    VX_SKIP_WITHOUT_DISPLAY();
    if (!vxtest::haveGdalPrograms())
        GTEST_SKIP() << "GDAL's programs are not at hand to make the forms";
    const vxtest::RasterForm& form = GetParam();
    GDALAllRegister();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& [name, size] : {std::pair{"reduced", 2048}, std::pair{"full size", 256}}) {
        SCOPED_TRACE(name);
        const QString folder = dir.filePath(QString::fromUtf8(name));
        QDir().mkpath(folder);
        const QString picture = folder + "/picture.tif", path = folder + "/form.tif", twin = folder + "/twin.tif";
        ASSERT_TRUE(vxtest::writeQuadrants(picture, size, form.paletted, kLeft, kTop, kSide));
        const QString made = vxtest::makeForm(form, picture, path, twin);
        if (made.contains("WEBP", Qt::CaseInsensitive))
            GTEST_SKIP() << "this GDAL writes no WebP: " << made.toStdString();
        ASSERT_TRUE(made.isEmpty()) << made.toStdString();

        const QString shot = folder + "/window.png";
        const ViewerRun run = runViewer(dir.filePath("home"), {"--screenshot", shot, path}, 120000);
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << "the run did not end" << run.report();
        EXPECT_EQ(run.status, QProcess::NormalExit) << run.report();
        EXPECT_EQ(run.exitCode, 0) << run.report();
        EXPECT_FALSE((run.out + run.err).contains("read error", Qt::CaseInsensitive)) << run.report();

        const QImage window(shot);
        ASSERT_FALSE(window.isNull()) << run.report();
        const QRect view = viewInPicture(run, 1);
        ASSERT_FALSE(view.isEmpty()) << run.report();
        const QRect square = colouredExtent(window, view);
        ASSERT_GT(square.width(), view.width() / 2) << "the raster is drawn" << run.report();
        // A 16-bit raster's values are stretched to the screen: its colours, not their values.
        const double tolerance = form.translate.contains("UInt16") ? 60.0 : 30.0;
        EXPECT_LE(largestDifference(quadrantMeans(window, square), twinMeans(twin)), tolerance) << run.report();
    }
}

INSTANTIATE_TEST_SUITE_P(Surveyors, RasterFormsProgram, ::testing::ValuesIn(vxtest::rasterForms()),
                         [](const auto& info) { return std::string(info.param.name); });

// A raster whose ERDAS ".aux" names its spill file in another folder, and rasters each with a
// file of its own name beside it that is a link into that folder (its overviews, mask, ".aux",
// PAM sidecar, world file), all red: drawn red, nothing green, nothing of the other folder
// opened while the program opens and draws them.
TEST(RasterFormsProgram, FilesOfAnotherFolderAreNeitherOpenedNorDrawn)
{
    VX_SKIP_WITHOUT_DISPLAY();
    if (!vxtest::haveGdalPrograms())
        GTEST_SKIP() << "GDAL's programs are not at hand to make the overviews";
    GDALAllRegister();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    QStringList rasters{vxtest::writeSpillNamedElsewhere(dir.filePath("A"), kLeft, kTop, kSide, &error)};
    ASSERT_FALSE(rasters.first().isEmpty()) << error.toStdString();
    // The other folder's green raster with overviews of its own beside it, and an ERDAS ".aux".
    const QString greenFile = dir.filePath("E/g.tif"), rrd = dir.filePath("E/h.tif");
    ASSERT_TRUE(vxtest::writeFlat(greenFile, 512, 0, 220, 0, kLeft, kTop, kSide));
    ASSERT_TRUE(vxtest::runGdalProgram("gdaladdo", {"-q", "-ro", greenFile, "2", "4", "8"}).isEmpty());
    ASSERT_TRUE(vxtest::writeFlat(rrd, 512, 0, 220, 0, kLeft, kTop, kSide));
    ASSERT_TRUE(
        vxtest::runGdalProgram("gdaladdo", {"-q", "-ro", "--config", "USE_RRD", "YES", rrd, "2", "4", "8"}).isEmpty());
    const std::pair<const char*, const char*> links[] = {{".tif.ovr", "g.tif.ovr"}, {".tif.msk", "g.tif"}, {".aux", "h.aux"}};
    double left = kLeft + kSide + kGap;
    for (const auto& [suffix, target] : links) {
        QDir().mkpath(dir.filePath(QStringLiteral("L%1").arg(suffix)));
        const QString raster = dir.filePath(QStringLiteral("L%1/r.tif").arg(suffix));
        ASSERT_TRUE(vxtest::writeFlat(raster, 512, 220, 0, 0, left, kTop, kSide));
        ASSERT_TRUE(QFile::link(QStringLiteral("../E/") + target, dir.filePath(QStringLiteral("L%1/r%1").arg(suffix))));
        rasters << raster;
        left += kSide + kGap;
    }

    vxtest::OpenedFiles elsewhere(QFile::encodeName(dir.filePath("E")).toStdString());
    ASSERT_TRUE(elsewhere.watching());
    const QString shot = dir.filePath("window.png");
    const ViewerRun run = runViewer(dir.filePath("home"), QStringList{"--screenshot", shot} + rasters, 120000);
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << "the run did not end" << run.report();
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.report();
    EXPECT_EQ(elsewhere.names(), std::vector<std::string>{}) << run.report();

    const QImage window(shot);
    ASSERT_FALSE(window.isNull()) << run.report();
    const QRect view = viewInPicture(run, 1);
    ASSERT_FALSE(view.isEmpty()) << run.report();
    int red = 0, green = 0;
    for (int y = view.top(); y <= view.bottom(); ++y)
        for (int x = view.left(); x <= view.right(); ++x) {
            const QRgb p = window.pixel(x, y);
            red += qRed(p) > 150 && qGreen(p) < 60 && qBlue(p) < 60;
            green += qGreen(p) > 150 && qRed(p) < 60 && qBlue(p) < 60;
        }
    EXPECT_GT(red, view.width() * view.height() / 20) << "the rasters are drawn" << run.report();
    EXPECT_EQ(green, 0) << "another folder's pixels were drawn";
}

} // namespace
