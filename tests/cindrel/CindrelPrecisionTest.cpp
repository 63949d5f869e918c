// The built program on surveys whose points do not all fit the LAS record at their step: a
// stray point never makes the others coarser, the points left out are few and said with how
// many of how many, a survey that would lose more is not written, and the exit code and the
// extremes printed say what was written.
#include "CindrelFixtures.h"

#include "las/LasReader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace cindreltest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

QByteArray line(double x, double y, double z, char format = 'f', int decimals = 7)
{
    return QByteArray::number(x, format, decimals) + ' ' + QByteArray::number(y, format, decimals) + ' '
           + QByteArray::number(z, 'f', 2) + '\n';
}

// The "max:" and "min:" lines a LAS output's header holds, with the decimals of its steps.
QStringList extremesOf(const LasHeader& h)
{
    const auto text = [](double v, double scale) {
        return QString::number(v, 'f', int(std::lround(-std::log10(scale))));
    };
    return {QStringLiteral("max:%1 %2 %3 ")
                .arg(text(h.maxX, h.scaleX), text(h.maxY, h.scaleY), text(h.maxZ, h.scaleZ)),
            QStringLiteral("min:%1 %2 %3 ")
                .arg(text(h.minX, h.scaleX), text(h.minY, h.scaleY), text(h.minZ, h.scaleZ))};
}

// Longitudes and latitudes of 1000 points near Warsaw, each with all seven decimals, and
// one projected point among them (not at an end, where extremes would find it).
TEST(CindrelDegrees, AStrayProjectedPointLeavesEveryOtherAtTheirStep)
{
    QTemporaryDir dir(scratchTemplate());
    const QString input = dir.filePath("lonlat.txt");
    std::vector<std::array<double, 3>> expected;
    QByteArray text;
    for (int i = 0; i < 1000; ++i) {
        if (i == 500)
            text += "500000 5000000 100\n";
        const double x = 21.0123456 + i * 0.0000173;
        const double y = 52.2345678 - i * 0.0000091;
        const double z = 100.0 + (i % 37) * 0.01;
        expected.push_back({x, y, z});
        text += line(x, y, z);
    }
    writeFile(input, text);

    const ProgramRun run = runCindrel({"-i", input, "-o", dir.filePath("out.las")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(),
                HasSubstr(QStringLiteral("WARNING: %1: 1 of 1001 point(s) are left out, and the output is written "
                                         "without them: 1 point(s) of %2 lie in metres among points in degrees, and "
                                         "one output holds one of the two (degrees: x within -180 to 180, y within "
                                         "-90 to 90; the first at 500000 5000000 100)")
                              .arg(dir.filePath("out.las"), input)
                              .toStdString()));
    LasHeader h;
    const std::vector<LasPoint> points = readBack(dir.filePath("out.las"), &h);
    EXPECT_DOUBLE_EQ(h.scaleX, 1e-7);
    EXPECT_DOUBLE_EQ(h.scaleY, 1e-7);
    EXPECT_DOUBLE_EQ(h.scaleZ, 0.01);
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        ASSERT_NEAR(points[i].x, expected[i][0], 1e-9) << i;
        ASSERT_NEAR(points[i].y, expected[i][1], 1e-9) << i;
        ASSERT_NEAR(points[i].z, expected[i][2], 1e-9) << i;
    }
    EXPECT_EQ(run.outLines().filter(QRegularExpression("^m(ax|in):")), extremesOf(h));
    EXPECT_NEAR(h.maxX, expected.back()[0], 1e-9) << "the extremes are those of the points written";

    // Among ten points the projected one is no few strays: nothing is written, not even coarsely.
    const QString small = dir.filePath("small.txt");
    writeFile(small, text.left(text.indexOf("500000 5000000")).split('\n').mid(490, 10).join('\n')
                         + "\n500000 5000000 100\n");
    writeFile(dir.filePath("small.las"), "earlier");
    const ProgramRun refused = runCindrel({"-i", small, "-o", dir.filePath("small.las")});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_THAT(refused.err.toStdString(),
                HasSubstr(QStringLiteral("ERROR: %1: not written: 1 of 11 point(s) would be left out")
                              .arg(dir.filePath("small.las"))
                              .toStdString()));
    EXPECT_EQ(readFile(dir.filePath("small.las")), "earlier");
}

// Local coordinates in metres, partly within what degrees can be: metres, every point kept.
TEST(CindrelDegrees, ALocalGridInMetresStaysMetres)
{
    QTemporaryDir dir(scratchTemplate());
    QByteArray text;
    for (int i = 0; i < 400; ++i)
        text += line(i * 2.5 + 0.01, (i % 20) * 10.0 + 0.02, 3.0, 'f', 2);
    writeFile(dir.filePath("grid.txt"), text);

    const ProgramRun run = runCindrel({"-i", dir.filePath("grid.txt"), "-o", dir.filePath("grid.las")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("left out")));
    LasHeader h;
    const std::vector<LasPoint> points = readBack(dir.filePath("grid.las"), &h);
    ASSERT_EQ(points.size(), 400u);
    EXPECT_DOUBLE_EQ(h.scaleX, 0.01);
    EXPECT_NEAR(points.back().x, 399 * 2.5 + 0.01, 1e-9);
    EXPECT_NEAR(points.back().y, 190.02, 1e-9);
}

struct WideSurvey {
    const char* name;
    int points;
    double (*x)(int i); // easting of point i, in metres
    double (*z)(int i) = nullptr; // its height (100 m where null)
};

const WideSurvey kWideSurveys[] = {
    // Two equal halves 1e9 m apart: no half is a few strays of the other.
    {"TwoHalves", 100, [](int i) { return 500000.0 + (i % 50) + (i < 50 ? 0.0 : 1e9); }},
    // Evenly over 43,000 km, a little more than the record holds at 1 cm.
    {"SpreadOver43000Km", 101, [](int i) { return i * 430000.0; }},
    // Half far on x, the other half far on z: the points kept lie together on both axes.
    {"FarOnXOrOnZ", 100, [](int i) { return i % 2 ? 1e11 : 0.0; }, [](int i) { return i % 2 ? 0.0 : 1e11; }},
};

class CindrelWideSurveys : public ::testing::TestWithParam<WideSurvey> {};

TEST_P(CindrelWideSurveys, AreNotWrittenAndTheEarlierFileIsKept)
{
    const WideSurvey& c = GetParam();
    QTemporaryDir dir(scratchTemplate());
    const QString input = dir.filePath("wide.txt");
    const QString output = dir.filePath("wide.las");
    QByteArray text;
    for (int i = 0; i < c.points; ++i)
        text += line(c.x(i), 5400000.0 + i * 0.01, c.z ? c.z(i) : 100.0, 'f', 2);
    writeFile(input, text);
    writeFile(output, "earlier");

    const ProgramRun run = runCindrel({"-i", input, "-o", output});

    EXPECT_EQ(run.exitCode, 3);
    const QRegularExpression refused(
        QStringLiteral("^ERROR: %1: not written: (\\d+) of %2 point\\(s\\) would be left out, more than the few an "
                       "output may leave out \\(10 at most, and at most 1 in 100\\): \\d+ point\\(s\\) of %3 lie too "
                       "far from the others .*; an earlier file of this name is kept$")
            .arg(QRegularExpression::escape(output))
            .arg(c.points)
            .arg(QRegularExpression::escape(input)));
    EXPECT_EQ(run.errLines().filter(refused).size(), 1) << run.err.toStdString();
    // Some are "the others".
    const QRegularExpressionMatch said = refused.match(run.errLines().filter(refused).value(0));
    EXPECT_LT(said.captured(1).toInt(), c.points) << run.err.toStdString();
    EXPECT_EQ(readFile(output), "earlier");
    EXPECT_THAT(run.out.toStdString(), Not(HasSubstr("max:"))) << "no extremes of a file not written";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary left";
}

INSTANTIATE_TEST_SUITE_P(All, CindrelWideSurveys, ::testing::ValuesIn(kWideSurveys),
                         [](const auto& i) { return std::string(i.param.name); });

// UTM zone 33 to longitude and latitude: easting 90,000 km is nowhere PROJ can take back.
TEST(CindrelEpsg, APointThatCannotBeConvertedIsLeftOutOfAWrittenOutput)
{
    QTemporaryDir dir(scratchTemplate());
    QByteArray text;
    for (int i = 0; i < 1000; ++i) {
        if (i == 300)
            text += "90000000 0 50\n";
        text += line(500000.0 + i * 0.37, 5000000.0 + (i % 91) * 1.13, 100.0 + (i % 13), 'f', 2);
    }
    const QString input = dir.filePath("utm.txt");
    writeFile(input, text);

    for (const char* output : {"geo.las", "geo.txt"}) {
        SCOPED_TRACE(output);
        writeFile(dir.filePath("p.xml"), projectXml({input}, dir.filePath(output), 32633, 4326));
        const ProgramRun run = runCindrel({"-f ", dir.filePath("p.xml")});
        ASSERT_EQ(run.exitCode, 0) << "the output is written\n" << run.err.toStdString();
        EXPECT_THAT(run.err.toStdString(),
                    HasSubstr(QStringLiteral("WARNING: %1: 1 of 1001 point(s) are left out, and the output is "
                                             "written without them: 1 point(s) could not be converted into EPSG 4326 (the first at 90000000 0 50)")
                                  .arg(dir.filePath(output))
                                  .toStdString()));
        if (QByteArray(output) == "geo.txt") {
            EXPECT_EQ(readFile(dir.filePath(output)).count('\n'), 1000);
            continue;
        }
        LasHeader h;
        const std::vector<LasPoint> points = readBack(dir.filePath(output), &h);
        ASSERT_EQ(points.size(), 1000u);
        EXPECT_DOUBLE_EQ(h.scaleX, 1e-7);
        EXPECT_EQ(run.outLines().filter(QRegularExpression("^m(ax|in):")), extremesOf(h));
        // Longitude 15 at the zone's middle, a little east for the others; latitude about 45.
        EXPECT_NEAR(h.minX, 15.0, 1e-6);
        EXPECT_LT(h.maxX, 15.01);
        EXPECT_GT(h.minY, 45.1);
        EXPECT_LT(h.maxY, 45.2);
    }
}

} // namespace
