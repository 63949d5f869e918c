// The density maps: the grid's arithmetic, counting into the counts file (in memory and
// through the 64-slot table), the filters, the colouring and legend, and the job writing a
// GeoTIFF that GDAL reads back.
#include "Common/GdalOpenScope.h"
#include "Histograms/DensitiesJob.h"
#include "Histograms/DensityColoring.h"
#include "Histograms/DensityCounter.h"
#include "Histograms/DensityGeoTiff.h"
#include "Histograms/DensityGrid.h"
#include "Histograms/DensityJobs.h"

#include "Histograms/CloudHeaderFacts.h"
#include "Olvenmark/HistogramBuilder.h"
#include "Olvenmark/HistogramRequest.h"
#include "support/HostileFiles.h"
#include "support/TestData.h"
#include "viewer/PointsConversion/TestFiles.h"

#include "las/LasReader.h"

#include <QDir>
#include <QSignalSpy>
#include <QtEndian>
#include <QTemporaryDir>

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <tiffio.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <random>

namespace {

SDensityGrid gridOf(double minX, double maxX, double minY, double maxY, double size)
{
    SDensityGrid g;
    g.minX = minX;
    g.maxX = maxX;
    g.minY = minY;
    g.maxY = maxY;
    g.size = size;
    g.width = std::uint32_t(raster_dim(minX, maxX, size));
    g.height = std::uint32_t(raster_dim(minY, maxY, size));
    g.extent = {minX, maxX, minY, maxY};
    return g;
}

std::vector<std::uint32_t> countsOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    std::vector<std::uint32_t> counts(std::size_t(bytes.size() / 4));
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i] = qFromLittleEndian<std::uint32_t>(bytes.constData() + 4 * i);
    return counts;
}

LasPoint at(double x, double y, std::uint8_t cls = 2, std::uint8_t ret = 1, std::uint8_t of = 1)
{
    LasPoint p = convtest::point(x, y, 100, cls);
    p.returnNumber = ret;
    p.numberOfReturns = of;
    return p;
}

TEST(DensityGrid, DimensionsPositionsAndTheCellsAroundTheEdge)
{
    EXPECT_EQ(raster_dim(0, 10, 5), 3u);
    EXPECT_EQ(raster_dim(0, 9.99, 5), 2u);
    const SDensityGrid g = gridOf(0, 45, 0, 20, 5); // 10 x 5
    ASSERT_EQ(g.width, 10u);
    ASSERT_EQ(g.height, 5u);
    EXPECT_EQ(g.position(3 * 5 + 1, 1), 43);        // column 3 of the bottom row
    EXPECT_EQ(g.position(-4.9, 1), 40);             // up to a cell left: column 0
    EXPECT_EQ(g.position(-5.1, 1), -1);             // further: outside
    EXPECT_EQ(g.position(1, 24.9), 0);              // top row
    EXPECT_EQ(g.position(1, 25.1), -1);
    EXPECT_EQ(g.position(std::nan(""), 1), -1);
    EXPECT_EQ(g.position(1e300, 1), -1);            // no conversion overflow
    EXPECT_EQ(g.position(1, -std::numeric_limits<double>::infinity()), -1);
}

TEST(DensityGrid, CentresOnTheExtentAndRefusesGridsPast31Bits)
{
    // 3 x 3 cells of 4 m span 12 m over 10: the grid overhangs the extent by 1 m on each side.
    const SDensityGrid g = SDensityGrid::over({0, 10, 0, 10}, 4);
    EXPECT_EQ(g.width, 3u);
    EXPECT_DOUBLE_EQ(g.minX, -1.0);
    EXPECT_DOUBLE_EQ(g.maxX, 11.0);
    EXPECT_DOUBLE_EQ(g.minY, -1.0);
    EXPECT_DOUBLE_EQ(g.maxY, 11.0);
    EXPECT_EQ(g.position(0, 0), 6);
    EXPECT_EQ(g.position(10, 10), 2);
    EXPECT_EQ(g.position(2.9, 5), 3); // the first column ends at 3, the second at 7
    EXPECT_EQ(g.position(3.1, 5), 4);
    // 8.1 m in cells of 4: 3 columns from -1.95 to 10.05, the last one holding points too.
    const SDensityGrid thin = SDensityGrid::over({0, 8.1, 0, 1}, 4);
    ASSERT_EQ(thin.width, 3u);
    EXPECT_NEAR(thin.minX, -1.95, 1e-12);
    EXPECT_EQ(thin.position(8.1, 0.5), 2);
    EXPECT_THAT([] { SDensityGrid::over({0, 100000, 0, 100000}, 1); },
                testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr("100001 x 100001 cells of side 1")));
    EXPECT_THROW(SDensityGrid::over({0, 1, 0, 1}, 0), std::runtime_error);

    // Under 2^31 cells, an image past classic TIFF's 4 GiB is refused all the same.
    const SDensityGrid wide = SDensityGrid::over({0, 39999, 0, 39999}, 1); // 1.6e9 cells
    EXPECT_FALSE(DensityGeoTiff::fitsClassicTiff(wide, wide.height));
    const SDensityGrid fits = SDensityGrid::over({0, 29999, 0, 29999}, 1); // 2.7 GB of pixels
    EXPECT_TRUE(DensityGeoTiff::fitsClassicTiff(fits, fits.height));
}

// The one rule the dialog and the run refuse a map by: past 2^31 cells, or past what a TIFF file
// holds with the legend, it is refused naming the grid in the coordinates' unit and the smallest
// cell of two decimals that makes a map; that cell is taken and the one a hundredth below it is not.
TEST(DensitiesJob, AMapTooLargeIsRefusedWithTheSmallestCellThatFits)
{
    struct Case {
        const char* name;
        SDensityExtent extent;
        double size;
        const char* says; // null: taken
    };
    const Case cases[] = {
        {"past 2^31 cells", {0, 1000, 0, 1000}, 0.01, "100001 x 100001 cells of 0.01 ft over X 0.00..1000.00"},
        {"past a TIFF file", {0, 400, 0, 400}, 0.01, "40001 x 40001 cells of 0.01 ft (40001 rows with its legend) is larger "
                                                       "than a TIFF file can hold"},
        // 11 rows would fit; the legend's 50 do not.
        {"a strip whose legend is taller than its grid", {0, 5e6, 0, 1}, 0.1, "(50 rows with its legend) is larger"},
        {"within both", {0, 300, 0, 300}, 0.01, nullptr},
    };
    SDensityJobSettings s;
    s.lengthUnit = "ft";
    s.palette.rgb = {0, 0, 255, 0, 255, 0, 255, 0, 0};
    s.palette.values = {0.5, 1, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.size = c.size;
        const QString why = DensitiesJob::tooLarge(c.extent, s);
        if (!c.says) {
            EXPECT_EQ(why, QString());
            continue;
        }
        EXPECT_THAT(why.toStdString(), testing::HasSubstr(c.says));
        const QString advice = ": choose a cell of ";
        ASSERT_TRUE(why.contains(advice) && why.endsWith(" ft or more")) << why.toStdString();
        const double cell = why.section(advice, 1).section(' ', 0, 0).toDouble();
        s.size = cell;
        EXPECT_EQ(DensitiesJob::tooLarge(c.extent, s), QString()) << cell;
        s.size = cell - 0.01;
        EXPECT_NE(DensitiesJob::tooLarge(c.extent, s), QString()) << cell - 0.01;
    }
}

TEST(DensityCounter, TheSixtyFifthCellEvictsTheMostCountedSlot)
{
    QTemporaryDir dir;
    const SDensityGrid g = gridOf(0, 99, 0, 0, 1); // 100 x 1
    const QString path = dir.filePath("counts");
    {
        DensityCounter counter(g, path, 0); // no memory: the write-back table
        ASSERT_FALSE(counter.inMemory());
        // Cells 0..63 fill the table; cell 5 is counted most.
        for (int p = 0; p < 64; ++p)
            counter.count(p);
        for (int i = 0; i < 9; ++i)
            counter.count(5);
        EXPECT_EQ(countsOf(path)[5], 0u); // still in the table
        counter.count(64);                // evicts cell 5 (10 counts) to the file
        EXPECT_EQ(countsOf(path)[5], 10u);
        counter.count(5);                 // continues from its stored count
        counter.finish();
    }
    const std::vector<std::uint32_t> counts = countsOf(path);
    ASSERT_EQ(counts.size(), 100u);
    EXPECT_EQ(counts[5], 11u);
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(counts[64], 1u);
    EXPECT_EQ(counts[65], 0u);
}

class DensityFiles : public testing::Test {
protected:
    QTemporaryDir dir;
    SDensityGrid grid = gridOf(0, 9, 0, 9, 1); // 10 x 10 cells of 1 m, top row first

    std::vector<std::uint32_t> count(const QStringList& files, SDensityFilter filter = {}, quint64 budget = 1 << 20)
    {
        const QString path = dir.filePath("counts");
        DensityCounter counter(grid, path, budget);
        for (const QString& f : files)
            counter.collect(f, filter);
        counter.finish();
        return countsOf(path);
    }
    std::uint32_t cell(const std::vector<std::uint32_t>& c, double x, double y) const
    {
        return c[std::size_t(grid.position(x, y))];
    }
};

TEST_F(DensityFiles, ReturnsOverlapAndFormatsFilterAsAsked)
{
    const QString las = dir.filePath("a.las");
    convtest::writeLas(las, {at(0.5, 0.5), at(0.5, 0.5, 2, 2, 2), at(1.5, 0.5, 12),
                             [] { LasPoint p = at(2.5, 0.5, 12); p.classFlags = LasClassFlag::kWithheld; return p; }()});
    for (quint64 budget : {quint64(1) << 20, quint64(0)}) {
        const auto first = count({las}, {}, budget);
        EXPECT_EQ(cell(first, 0.5, 0.5), 1u);  // the second return is not a first return
        EXPECT_EQ(cell(first, 1.5, 0.5), 0u);  // overlap skipped
        EXPECT_EQ(cell(first, 2.5, 0.5), 1u);  // class 12 withheld is no overlap point
        const auto last = count({las}, {true, true}, budget);
        EXPECT_EQ(cell(last, 0.5, 0.5), 2u);   // both are last returns
        EXPECT_EQ(cell(last, 1.5, 0.5), 1u);   // all points kept
    }

    // Formats 6-10: the overlap flag is an overlap point whatever the class.
    const QString las14 = dir.filePath("b.las");
    LasPoint flagged = at(3.5, 0.5, 2);
    flagged.classFlags = LasClassFlag::kOverlap;
    convtest::writeLas(las14, {flagged, at(4.5, 0.5, 12)}, 6, 4);
    const auto f6 = count({las14});
    EXPECT_EQ(cell(f6, 3.5, 0.5), 0u);
    EXPECT_EQ(cell(f6, 4.5, 0.5), 0u);

    // LAZ counts like LAS; two files add up.
    const QString laz = dir.filePath("c.laz");
    convtest::writeLas(laz, {at(0.5, 0.5), at(9.5, 9.5)});
    const auto both = count({las, laz});
    EXPECT_EQ(cell(both, 0.5, 0.5), 2u);
    EXPECT_EQ(cell(both, 9.5, 9.5), 1u);
}

TEST_F(DensityFiles, ManyShuffledPointsCountExactlyInMemoryAndThroughTheTable)
{
    // More points than a block, in random cells (some outside the grid, some second returns
    // or overlap points): each way of counting gives what counting the file's points one by
    // one gives.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-2.0, 11.0);
    std::vector<LasPoint> points;
    for (int i = 0; i < 20000; ++i)
        points.push_back(at(coordinate(random), coordinate(random), random() % 5 == 0 ? 12 : 2,
                            random() % 3 == 0 ? 2 : 1, 2));
    const QString las = dir.filePath("many.las");
    convtest::writeLas(las, points);
    std::vector<std::uint32_t> expected(std::size_t(grid.cells()), 0);
    LasReader reader(QFile::encodeName(las).toStdString());
    LasPointBlock block;
    while (reader.readBlock(block) > 0)
        for (const LasPoint& p : block.points) {
            const std::int64_t position = grid.position(p.x, p.y);
            if (position >= 0 && p.returnNumber == 1 && p.classification != 12)
                ++expected[std::size_t(position)];
        }
    EXPECT_EQ(count({las}), expected);
    EXPECT_EQ(count({las}, {}, 0), expected);
}

// A text cloud gives the density map the points the viewer's conversion and the converter
// take from it (TextPointFile), in both passes: comma-separated lines and lines ended by a
// carriage return count, a line with a value that is none does not, a long line counts once.
TEST_F(DensityFiles, TextFilesGiveThePointsEveryReaderTakes)
{
    const QString xyz = dir.filePath("a.xyz");
    convtest::writeText(xyz, "0.5 0.5 1\n1.5,0.5,2\n6.5 2x 3\nnan 1 2\n2.5\t0.5 3\r3.5 0.5 1"
                                 + QByteArray(5000, ' ') + "7.5 0.5 1\n8.5 0.5\n");
    const QString pts = dir.filePath("b.pts");
    convtest::writeText(pts, "100.0\n4.5 0.5 7\n");
    const QString other = dir.filePath("c.dat");
    convtest::writeText(other, "5.5 0.5 1\n");
    const auto c = count({xyz, pts, other});
    EXPECT_EQ(cell(c, 0.5, 0.5), 1u);
    EXPECT_EQ(cell(c, 1.5, 0.5), 1u); // commas separate values
    EXPECT_EQ(cell(c, 6.5, 2.0), 0u); // "2x" is no number: no point
    EXPECT_EQ(cell(c, 2.5, 0.5), 1u); // ended by a carriage return
    EXPECT_EQ(cell(c, 3.5, 0.5), 1u); // one line of 5,000 bytes, one point
    EXPECT_EQ(cell(c, 7.5, 0.5), 0u);
    EXPECT_EQ(cell(c, 8.5, 0.5), 0u); // two columns are no point
    EXPECT_EQ(cell(c, 4.5, 0.5), 1u); // .pts: its first line is its point count
    EXPECT_EQ(cell(c, 5.5, 0.5), 0u); // another suffix is not read

    const auto extent = DensityPoints::dplot_range({xyz, pts, other});
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->minX, 0.5);
    EXPECT_EQ(extent->maxX, 4.5);     // neither 100 (.pts count), 5.5 (.dat) nor 6.5, 7.5, 8.5
    EXPECT_FALSE(DensityPoints::dplot_range({other, dir.filePath("none.las")}));

    // Every return widens the extent.
    const QString las = dir.filePath("r.las");
    convtest::writeLas(las, {at(0, 0), at(50, 60, 2, 2, 2)});
    const auto all = DensityPoints::dplot_range({las});
    ASSERT_TRUE(all);
    EXPECT_EQ(all->maxX, 50);
    EXPECT_EQ(all->maxY, 60);
}

// The point files a density map, the cloud properties and the histogram program read are the
// user's: a pipe in the place of one is refused at once, named, and never waited on (after
// 20 s the watchdog opens the pipes, so that a reader that waits ends and the test fails).
TEST_F(DensityFiles, APipeInThePlaceOfAFileIsRefusedWithoutWaiting)
{
    const QString text = dir.filePath(QString::fromUtf8("chmura łąka.xyz"));
    const QString las = dir.filePath("pipe.las");
    const QString request = dir.filePath("Olvenmark1.xml");
    for (const QString& pipe : {text, las, request})
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const vxtest::PipeWatchdog watchdog({text, las, request});

    QHash<QString, QString> unreadable;
    EXPECT_FALSE(DensityPoints::dplot_range({text, las}, &unreadable));
    EXPECT_THAT(unreadable.value(text).toStdString(), testing::HasSubstr("not a regular file"));
    EXPECT_THAT(unreadable.value(las).toStdString(), testing::HasSubstr("not a regular file"));
    const std::vector<std::uint32_t> counts = count({text, las});
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 0u), std::ptrdiff_t(counts.size()));
    EXPECT_NE(SCloudHeaderFacts::read(las).kind, SCloudHeaderFacts::Kind::Las);
    EXPECT_THAT([&] { HistogramBuilder::compute(text, std::nullopt); },
                testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr(text.toStdString())));
    EXPECT_THAT([&] { HistogramRequest::read(request); },
                testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr("not a regular file")));
    EXPECT_FALSE(watchdog.fired()) << "a reader waited in the open of a pipe";
    for (const QString& pipe : {text, las, request}) {
        QString what;
        EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, pipe, &what)) << what.toStdString();
    }
}

TEST(DensityColoring, ThresholdAndLinearModes)
{
    const std::uint8_t palette[] = {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40};
    const auto colour = [&](std::uint32_t v, int size, const double* vals, double limit, long range) {
        std::uint8_t rgb[3];
        linear_colorizer(rgb, &v, 1, palette, size, vals, limit, range);
        return rgb[0] / 10 - 1;
    };
    const double t[] = {0.5, 1, 2};
    EXPECT_EQ(colour(0, 3, t, 250, 0), 0);
    EXPECT_EQ(colour(124, 3, t, 250, 0), 0);
    EXPECT_EQ(colour(125, 3, t, 250, 0), 1);
    EXPECT_EQ(colour(249, 3, t, 250, 0), 1);
    EXPECT_EQ(colour(250, 3, t, 250, 0), 2);
    EXPECT_EQ(colour(100000, 3, t, 250, 0), 2);
    const double zero[] = {0, 0, 0, 0};
    EXPECT_EQ(colour(249, 4, zero, 250, 250), 0);
    EXPECT_EQ(colour(250, 4, zero, 250, 250), 1);
    EXPECT_EQ(colour(749, 4, zero, 250, 250), 2);
    EXPECT_EQ(colour(750, 4, zero, 250, 250), 3);
    EXPECT_EQ(colour(2, 4, zero, 0, 0), 2); // range 0: steps of one point

    SDensityScale huge;
    huge.palitemrange = 1e12;
    EXPECT_EQ(huge.linearRange(), 0);
}

TEST(DensityColoring, LegendRowsFollowTheGridHeight)
{
    SDensityPalette p;
    for (int i = 0; i < 5; ++i) {
        p.rgb.insert(p.rgb.end(), {std::uint8_t(50 * i), 0, 0});
        p.values.push_back(i);
    }
    const SDensityScale s = SDensityScale::of(p, 5, 10);
    const SDensityLegend l100 = densityLegend(p, s, 5, 10, 100);
    EXPECT_EQ(l100.height, 100u);
    EXPECT_EQ(l100.drawn.height(), 7 * 14); // rh 14
    const SDensityLegend l30 = densityLegend(p, s, 5, 10, 30);
    EXPECT_EQ(l30.height, 70u);             // rh 10
    const SDensityLegend l1000 = densityLegend(p, s, 5, 10, 1000);
    EXPECT_EQ(l1000.height, 1000u);
    EXPECT_EQ(l1000.drawn.height(), 7 * 24); // rh 24
    // Bar 2 (rows 3 x 24 .. 4 x 24) in its colour; below the drawn part, background.
    EXPECT_EQ(QColor(l1000.drawn.pixel(20, 3 * 24 + 12)), QColor(100, 0, 0));
    // Red, green, blue and alpha: the drawn part opaque, below it nothing.
    std::uint8_t row[400];
    l1000.row(10, row);
    EXPECT_EQ(row[2], 1);
    EXPECT_EQ(row[3], 255);
    l1000.row(900, row);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(row), 400), QByteArray(400, '\0'));
}

// What GDAL says while it reads (warnings such as "File with negative value for ScaleY"),
// kept instead of printed.
struct GdalMessages {
    GdalMessages() { CPLPushErrorHandlerEx(&GdalMessages::keep, this); }
    ~GdalMessages() { CPLPopErrorHandler(); }
    static void CPL_STDCALL keep(CPLErr, CPLErrorNum, const char* text)
    {
        static_cast<GdalMessages*>(CPLGetErrorHandlerUserData())->texts << QString::fromUtf8(text);
    }
    QStringList texts;
};

// The job, against GDAL reading what it wrote.
class DensityJobTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString cloud = dir.filePath("cloud.las");

    void SetUp() override
    {
        // 200 x 40 m, one point per square metre (x and y at .5), denser in the first column.
        std::vector<LasPoint> points;
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 40; ++y)
                points.push_back(at(500000.5 + x, 5400000.5 + y));
        for (int i = 0; i < 500; ++i)
            points.push_back(at(500001.0, 5400001.0 + (i % 30)));
        convtest::writeLas(cloud, points);
        GDALAllRegister();
    }
    SDensityJobSettings settings(const QString& fn)
    {
        SDensityJobSettings s;
        s.fn = fn;
        s.size = 5;
        s.saveToList = true;
        s.files = {cloud};
        s.level = 1;
        s.epsg = 2180;
        // Threshold colours: below 0.5, 1 and 2 points per m², then above.
        s.palette.rgb = {0, 0, 255, 0, 255, 0, 255, 255, 0, 255, 0, 0};
        s.palette.values = {0.5, 1, 2, 100};
        return s;
    }
    // The job to its end; a failure fails the test.
    static void runJob(const SDensityJobSettings& s)
    {
        DensitiesJob job(s);
        QSignalSpy failed(&job, &DensitiesJob::failed);
        job.run();
        ASSERT_EQ(failed.size(), 0) << failed.at(0).at(0).toString().toStdString();
    }
};

TEST_F(DensityJobTest, WritesAGeoTiffGdalReadsBack)
{
    const QString fn = dir.filePath("map.tif");
    DensitiesJob job(settings(fn));
    QSignalSpy added(&job, &DensitiesJob::addIMG);
    QSignalSpy finished(&job, &DensitiesJob::finished);
    QSignalSpy failed(&job, &DensitiesJob::failed);
    job.run();
    ASSERT_EQ(failed.size(), 0) << failed.at(0).at(0).toString().toStdString();
    EXPECT_EQ(finished.size(), 1);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.at(0).at(0).toString(), fn);
    EXPECT_FALSE(QFile::exists(fn + "tmp"));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.part"}, QDir::Files), QStringList());

    GdalMessages messages;
    // The program's drivers open a file by name only inside an open of that file.
    GDALDatasetH ds = [&] {
        const GdalOpenScope own(fn, GdalOpenScope::Kind::Raster);
        return GDALOpen(fn.toUtf8().constData(), GA_ReadOnly);
    }();
    ASSERT_NE(ds, nullptr);
    // 199 m / 5 m + 1 = 40 columns and 8 rows, then the legend.
    EXPECT_EQ(GDALGetRasterXSize(ds), 40 + 100);
    EXPECT_EQ(GDALGetRasterYSize(ds), 60); // (4 + 2) rows of 10 pixels
    EXPECT_EQ(GDALGetRasterCount(ds), 4);
    // The 40 x 8 cells of 5 m overhang the 199 x 39 m of points by half a metre on each side.
    double gt[6];
    ASSERT_EQ(GDALGetGeoTransform(ds, gt), CE_None);
    EXPECT_DOUBLE_EQ(gt[0], 500000.0);
    EXPECT_DOUBLE_EQ(gt[1], 5.0);
    EXPECT_EQ(gt[2], 0.0);
    EXPECT_DOUBLE_EQ(gt[3], 5400040.0);
    EXPECT_EQ(gt[4], 0.0);
    EXPECT_DOUBLE_EQ(gt[5], -5.0);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(GDALGetProjectionRef(ds));
    ASSERT_NE(srs, nullptr);
    EXPECT_STREQ(OSRGetAuthorityCode(srs, nullptr), "2180");
    OSRDestroySpatialReference(srs);
    // Row 4 from the top (y 5400015..20) column 5 (x 500025..30): 25 points in 25 m², one
    // per m², the level → entry 2.
    unsigned char rgb[3];
    for (int b = 0; b < 3; ++b)
        ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, b + 1), GF_Read, 5, 4, 1, 1, &rgb[b], 1, 1, GDT_Byte, 0, 0),
                  CE_None);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 255);
    EXPECT_EQ(rgb[2], 0);
    GDALClose(ds);
    EXPECT_TRUE(messages.texts.isEmpty()) << "GDAL says: " << messages.texts.join("; ").toStdString();

    // The tags as written: positive scales of one cell, the tie point on the top-left cell's
    // centre (a raster of points).
    TIFF* tif = TIFFOpen(fn.toLocal8Bit().constData(), "r");
    ASSERT_NE(tif, nullptr);
    std::uint16_t n = 0;
    double* scale = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, 33550, &n, &scale));
    ASSERT_EQ(n, 3);
    EXPECT_EQ(scale[0], 5.0);
    EXPECT_EQ(scale[1], 5.0);
    EXPECT_EQ(scale[2], 0.0);
    double* tie = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, 33922, &n, &tie));
    ASSERT_EQ(n, 6);
    EXPECT_DOUBLE_EQ(tie[3], 500002.5);
    EXPECT_DOUBLE_EQ(tie[4], 5400037.5);
    TIFFClose(tif);
}

TEST_F(DensityJobTest, EachClusterLiesInThePixelUnderItAcrossAWideGrid)
{
    // 997.6 x 47.6 m of sparse points: 200 x 10 cells of 5 m, 1.2 m beyond the points on each
    // side. Dense clusters near the corners, the middle and the right edge: through GDAL's
    // geotransform each lies in a pixel of the dense colour, and no other pixel has it.
    const double x0 = 500000, y0 = 5400000;
    std::vector<LasPoint> points;
    for (double x = 0; x <= 997.6; x += 21.7)
        for (double y = 0; y <= 47.6; y += 11.9)
            points.push_back(at(x0 + x, y0 + y));
    points.push_back(at(x0 + 997.6, y0 + 47.6));
    const double clusters[][2] = {{1.0, 1.0}, {993.0, 46.0}, {500.0, 20.0}, {997.0, 25.0}};
    for (const auto& c : clusters)
        for (int i = 0; i < 200; ++i)
            points.push_back(at(x0 + c[0], y0 + c[1]));
    const QString wide = dir.filePath("wide.las");
    convtest::writeLas(wide, points);
    SDensityJobSettings s = settings(dir.filePath("wide.tif"));
    s.files = {wide};
    s.epsg = 0;
    ASSERT_NO_FATAL_FAILURE(runJob(s));

    GdalMessages messages;
    // The program's drivers open a file by name only inside an open of that file.
    GDALDatasetH ds = [&] {
        const GdalOpenScope own(s.fn, GdalOpenScope::Kind::Raster);
        return GDALOpen(s.fn.toUtf8().constData(), GA_ReadOnly);
    }();
    ASSERT_NE(ds, nullptr);
    const int columns = GDALGetRasterXSize(ds) - 100, rows = 10;
    ASSERT_EQ(columns, 200);
    double gt[6];
    ASSERT_EQ(GDALGetGeoTransform(ds, gt), CE_None);
    EXPECT_NEAR(gt[0], x0 - 1.2, 1e-6);
    EXPECT_NEAR(gt[3], y0 + 47.6 + 1.2, 1e-6);
    EXPECT_EQ(gt[1], 5.0);
    EXPECT_EQ(gt[5], -5.0);
    std::vector<unsigned char> red(std::size_t(columns) * rows), green(red.size());
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, columns, rows, red.data(), columns, rows,
                           GDT_Byte, 0, 0),
              CE_None);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 2), GF_Read, 0, 0, columns, rows, green.data(), columns, rows,
                           GDT_Byte, 0, 0),
              CE_None);
    const auto dense = [&](int column, int row) {
        const std::size_t i = std::size_t(row) * columns + column;
        return red[i] == 255 && green[i] == 0; // entry 3: 200 points, above 2 a m²
    };
    for (const auto& c : clusters) {
        const int column = int(std::floor((x0 + c[0] - gt[0]) / gt[1]));
        const int row = int(std::floor((y0 + c[1] - gt[3]) / gt[5]));
        ASSERT_TRUE(column >= 0 && column < columns && row >= 0 && row < rows) << c[0] << " " << c[1];
        EXPECT_TRUE(dense(column, row)) << "the cluster at " << c[0] << ", " << c[1] << " is not in pixel " << column
                                        << ", " << row;
    }
    int denseCells = 0;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            denseCells += dense(column, row) ? 1 : 0;
    EXPECT_EQ(denseCells, 4);
    // No coordinate system: neither a projected nor a geographic one.
    OGRSpatialReferenceH none = OSRNewSpatialReference(GDALGetProjectionRef(ds));
    EXPECT_FALSE(none && (OSRIsProjected(none) || OSRIsGeographic(none)));
    if (none)
        OSRDestroySpatialReference(none);
    GDALClose(ds);
    EXPECT_TRUE(messages.texts.isEmpty()) << "GDAL says: " << messages.texts.join("; ").toStdString();
}

// Every pixel of the picture that is no cell of the survey's grid and no part of the legend
// is transparent (GDAL reads the fourth band as alpha and masks by it); the cells keep their
// palette colours. The survey's grid is told from the geotransform and the points' extent:
// a row of the map's columns is a cell when its span of Y meets the points'.
struct DensityCase {
    const char* name;
    double width, height; // metres; 0: the shared crop
    bool legendTallerThanGrid;
};

class DensityMapTransparency : public DensityJobTest, public testing::WithParamInterface<DensityCase> {};

TEST_P(DensityMapTransparency, OutsideTheCellsAndTheLegend)
{
    const DensityCase& c = GetParam();
    QString file = cloud;
    if (c.width == 0) {
        VX_REQUIRE_SHARED_DATA();
        file = QString::fromStdString(vxtest::sharedFile("las/pdal-4_6_crop.las").string());
        if (!QFile::exists(file))
            GTEST_SKIP() << file.toStdString() << " is absent";
    } else {
        // Terrain at 300 to 2000 m, one point per 2 m, along the survey's whole extent.
        std::vector<LasPoint> points;
        for (double x = 0; x <= c.width; x += 2)
            for (double y = 0; y <= c.height; y += 2)
                points.push_back(convtest::point(500000 + x, 5400000 + y, 300 + 1700 * (x + y) / (c.width + c.height)));
        file = dir.filePath(QString(c.name) + ".las");
        convtest::writeLas(file, points);
    }
    LasReader reader(QFile::encodeName(file).toStdString());
    const double minY = reader.header().minY, maxY = reader.header().maxY;

    // The defaults of the window: cells of 5 m, 10 points a m², the "High" scheme.
    SDensityJobSettings s = settings(dir.filePath(QString(c.name) + ".tif"));
    s.files = {file};
    s.level = 10;
    s.palette.rgb = {215, 25, 28, 253, 174, 97, 255, 255, 140, 166, 217, 106, 26, 150, 65};
    s.palette.values = {0.5, 0.75, 0.9, 1.25, 1000000};
    ASSERT_NO_FATAL_FAILURE(runJob(s));

    GdalMessages messages;
    // The program's drivers open a file by name only inside an open of that file.
    GDALDatasetH ds = [&] {
        const GdalOpenScope own(s.fn, GdalOpenScope::Kind::Raster);
        return GDALOpen(s.fn.toUtf8().constData(), GA_ReadOnly);
    }();
    ASSERT_NE(ds, nullptr);
    ASSERT_EQ(GDALGetRasterCount(ds), 4);
    EXPECT_EQ(GDALGetRasterColorInterpretation(GDALGetRasterBand(ds, 4)), GCI_AlphaBand);
    EXPECT_TRUE(GDALGetMaskFlags(GDALGetRasterBand(ds, 1)) & GMF_ALPHA);
    const int width = GDALGetRasterXSize(ds), height = GDALGetRasterYSize(ds), columns = width - 100;
    double gt[6];
    ASSERT_EQ(GDALGetGeoTransform(ds, gt), CE_None);
    std::vector<std::vector<unsigned char>> bands(4, std::vector<unsigned char>(std::size_t(width) * height));
    for (int b = 0; b < 4; ++b)
        ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, b + 1), GF_Read, 0, 0, width, height, bands[b].data(), width,
                               height, GDT_Byte, 0, 0),
                  CE_None);
    GDALClose(ds);
    EXPECT_TRUE(messages.texts.isEmpty()) << "GDAL says: " << messages.texts.join("; ").toStdString();

    const auto at = [&](int b, int column, int row) { return bands[b][std::size_t(row) * width + column]; };
    int cellRows = 0, belowRows = 0;
    for (int row = 0; row < height; ++row) {
        const double top = gt[3] + row * gt[5], bottom = top + gt[5];
        const bool ofSurvey = top > minY && bottom < maxY;
        (ofSurvey ? cellRows : belowRows) += 1;
        for (int column = 0; column < columns; ++column) {
            ASSERT_EQ(at(3, column, row), ofSurvey ? 255 : 0) << "row " << row << ", column " << column;
            if (!ofSurvey)
                continue;
            bool ofPalette = false;
            for (int e = 0; e < 5; ++e)
                ofPalette = ofPalette || (at(0, column, row) == s.palette.rgb[3 * e]
                                          && at(1, column, row) == s.palette.rgb[3 * e + 1]
                                          && at(2, column, row) == s.palette.rgb[3 * e + 2]);
            ASSERT_TRUE(ofPalette) << "row " << row << ", column " << column;
        }
    }
    EXPECT_GT(cellRows, 0);
    EXPECT_EQ(belowRows > 0, c.legendTallerThanGrid);
    // The legend: its drawn rows opaque from the top, then transparent to the bottom; its
    // first bar in the palette's first colour.
    int legendRows = 0;
    while (legendRows < height && at(3, columns, legendRows) == 255)
        ++legendRows;
    EXPECT_GE(legendRows, (5 + 2) * 10);
    for (int row = legendRows; row < height; ++row)
        for (int column = columns; column < width; ++column)
            ASSERT_EQ(at(3, column, row), 0) << "legend row " << row;
    const int bar = legendRows / 7; // the bar of entry 0 in rows bar .. 2 bar
    EXPECT_EQ(at(0, columns + 20, bar + bar / 2), 215);
    EXPECT_EQ(at(1, columns + 20, bar + bar / 2), 25);
    EXPECT_EQ(legendRows < height, !c.legendTallerThanGrid);
}

// A long, thin survey whose legend adds rows below it; a tall one whose legend ends above
// its bottom; the shared airborne crop (150 m of legend rows south of it with the defaults).
const DensityCase kDensityCases[] = {
    {"Wide", 600, 40, true},
    {"Tall", 40, 1200, false},
    {"Crop", 0, 0, true},
};
INSTANTIATE_TEST_SUITE_P(All, DensityMapTransparency, testing::ValuesIn(kDensityCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(DensityJobTest, FailuresSaySoLeaveNoFileAndKeepTheEarlierMap)
{
    const QString fn = dir.filePath("map.tif");
    QFile earlier(fn);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier map");
    earlier.close();

    struct Case {
        const char* name;
        std::function<void(SDensityJobSettings&)> change;
        const char* says;
    };
    const Case cases[] = {
        {"no point", [&](SDensityJobSettings& s) { s.files = {dir.filePath("none.las")}; }, "no point"},
        {"the only cloud unreadable",
         [&](SDensityJobSettings& s) {
             QDir().mkpath(dir.filePath("in"));
             QFile broken(dir.filePath("in/broken.las"));
             ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
             broken.write("LASF but not much more");
             s.files = {broken.fileName()};
         },
         "no point to count (" /* then the file and why */},
        {"grid past 31 bits, in feet",
         [&](SDensityJobSettings& s) {
             s.size = 0.001;
             s.lengthUnit = "ft";
         },
         "cells of 0.001 ft"},
        {"empty palette", [&](SDensityJobSettings& s) { s.palette = {}; }, "palette"},
    };
    for (const Case& c : cases) {
        SDensityJobSettings s = settings(fn);
        c.change(s);
        DensitiesJob job(s);
        QSignalSpy failed(&job, &DensitiesJob::failed);
        QSignalSpy added(&job, &DensitiesJob::addIMG);
        QSignalSpy finished(&job, &DensitiesJob::finished);
        job.run();
        ASSERT_EQ(failed.size(), 1) << c.name;
        EXPECT_THAT(failed.at(0).at(0).toString().toStdString(), testing::HasSubstr(c.says)) << c.name;
        for (const QString& file : std::string(c.says).starts_with("no point") ? s.files : QStringList())
            EXPECT_THAT(failed.at(0).at(0).toString().toStdString(), testing::HasSubstr(file.toStdString() + " cannot be read: "))
                << c.name;
        EXPECT_EQ(added.size(), 0) << c.name;
        EXPECT_EQ(finished.size(), 0) << c.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"cloud.las", "map.tif"})) << c.name;
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), "earlier map") << c.name;
        earlier.close();
    }

    // A folder that does not exist: the counts file cannot be made, and the job says where.
    SDensityJobSettings s = settings(dir.filePath("no/such/map.tif"));
    DensitiesJob job(s);
    QSignalSpy failed(&job, &DensitiesJob::failed);
    job.run();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_THAT(failed.at(0).at(0).toString().toStdString(), testing::HasSubstr("no/such/map.tiftmp"));
}

TEST_F(DensityJobTest, AMapGetsTheModeOfANewFileAlsoWhenItReplacesOne)
{
    const QString fn = dir.filePath("map.tif");
    QFile earlier(fn);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.close();
    ASSERT_TRUE(earlier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                       | QFileDevice::ReadOther));
    const mode_t before = ::umask(022);
    for (int run = 0; run < 2; ++run) { // over the earlier map, then over its own
        DensitiesJob job(settings(fn));
        QSignalSpy finished(&job, &DensitiesJob::finished);
        job.run();
        EXPECT_EQ(finished.size(), 1);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(fn).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u) << "run " << run << ": mode " << std::oct << (st.st_mode & 0777);
    }
    ::umask(before);
}

TEST_F(DensityJobTest, TwoJobsAtOnceAndAStopLeaveTheirOwnFilesOnly)
{
    DensityJobs jobs;
    QSignalSpy ended(&jobs, &DensityJobs::jobEnded);
    QSignalSpy images(&jobs, &DensityJobs::imageReady);
    ASSERT_TRUE(jobs.start(settings(dir.filePath("a.tif"))));
    ASSERT_TRUE(jobs.start(settings(dir.filePath("b.tif"))));
    EXPECT_FALSE(jobs.start(settings(dir.filePath("b.tif")))); // that file is being written
    while (ended.size() < 2)
        ASSERT_TRUE(ended.wait(20000));
    EXPECT_EQ(images.size(), 2);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"a.tif", "b.tif", "cloud.las"}));

    // Stopped at once: no thread, no file of its own.
    ASSERT_TRUE(jobs.start(settings(dir.filePath("c.tif"))));
    jobs.stopAll();
    EXPECT_EQ(jobs.running(), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(dir.filePath("c.tiftmp")));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.part"}, QDir::Files), QStringList());
}

} // namespace
