// Every raster form a surveyor has, drawn by the VexalViewer program on the test command's
// virtual display, whole (reduced) and at full size, as its twin stored with deflate is drawn:
// one run per form, four rasters of one ground size in a square, the form and its twin side by
// side of a large picture (drawn reduced) above the same of a small one (drawn at full size).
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

// The means of red, green and blue over 4 x 4 blocks of one raster's place in the square
// (column, row), inside a margin.
std::vector<double> cellMeans(const QImage& image, const QRect& square, int column, int row)
{
    const double scale = square.width() / (2 * kSide + kGap);
    const double x0 = square.left() + column * (kSide + kGap) * scale, y0 = square.top() + row * (kSide + kGap) * scale;
    const double cell = kSide * scale;
    std::vector<double> means;
    for (int by = 0; by < 4; ++by)
        for (int bx = 0; bx < 4; ++bx) {
            double sum[3] = {};
            int n = 0;
            for (double y = y0 + (by + 0.2) * cell / 4; y < y0 + (by + 0.8) * cell / 4; ++y)
                for (double x = x0 + (bx + 0.2) * cell / 4; x < x0 + (bx + 0.8) * cell / 4; ++x) {
                    const QRgb p = image.pixel(int(x), int(y));
                    sum[0] += qRed(p);
                    sum[1] += qGreen(p);
                    sum[2] += qBlue(p);
                    ++n;
                }
            for (double s : sum)
                means.push_back(n ? s / n : -1000);
        }
    return means;
}

double largestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double most = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

QStringList placed(double left, double top)
{
    return {"-a_ullr", QString::number(left, 'f', 3), QString::number(top, 'f', 3), QString::number(left + kSide, 'f', 3),
            QString::number(top - kSide, 'f', 3)};
}

class RasterFormsProgram : public ::testing::TestWithParam<vxtest::RasterForm> {};

TEST_P(RasterFormsProgram, IsDrawnWholeAndAtFullSizeAsItsTwin)
{
    VX_SKIP_WITHOUT_DISPLAY();
    if (!vxtest::haveGdalPrograms())
        GTEST_SKIP() << "GDAL's programs are not at hand to make the forms";
    const vxtest::RasterForm& form = GetParam();
    GDALAllRegister();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList rasters;
    // The large one drawn reduced above, the small one at full size below.
    for (const auto& [name, size, top] : {std::tuple{"large", 2048, kTop}, std::tuple{"small", 256, kTop - kSide - kGap}}) {
        const QString picture = dir.filePath(QStringLiteral("%1-picture.tif").arg(name));
        ASSERT_TRUE(vxtest::writeQuadrants(picture, size, form.paletted, kLeft, top, kSide));
        QDir().mkpath(dir.filePath(name));
        const QString path = dir.filePath(QStringLiteral("%1/form.tif").arg(name));
        const QString twin = dir.filePath(QStringLiteral("%1/twin.tif").arg(name));
        const QString made = vxtest::makeForm(form, picture, path, twin, placed(kLeft + kSide + kGap, top));
        if (made.contains("WEBP", Qt::CaseInsensitive))
            GTEST_SKIP() << "this GDAL writes no WebP: " << made.toStdString();
        ASSERT_TRUE(made.isEmpty()) << made.toStdString();
        QFile::remove(picture);
        rasters << path << twin;
    }

    const QString shot = dir.filePath("window.png");
    const ViewerRun run = runViewer(dir.filePath("home"), QStringList{"--screenshot", shot} + rasters, 120000);
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << "the run did not end" << run.report();
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    EXPECT_FALSE((run.out + run.err).contains("Raster read error")) << run.report();

    const QImage window(shot);
    ASSERT_FALSE(window.isNull()) << run.report();
    const QRect view = viewInPicture(run, 1);
    ASSERT_FALSE(view.isEmpty()) << run.report();
    const QRect square = colouredExtent(window, view);
    ASSERT_GT(square.width(), 100) << "the rasters are drawn" << run.report();
    EXPECT_NEAR(square.width(), square.height(), square.width() / 20.0) << "all four are drawn";
    constexpr double kTolerance = 24.0; // of a block's mean of 0..255: JPEG's loss and the drawing's blending
    EXPECT_LE(largestDifference(cellMeans(window, square, 0, 0), cellMeans(window, square, 1, 0)), kTolerance)
        << "drawn whole";
    EXPECT_LE(largestDifference(cellMeans(window, square, 0, 1), cellMeans(window, square, 1, 1)), kTolerance)
        << "drawn at full size";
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
