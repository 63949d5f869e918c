// The built program on text lines that are no points and on values far from the others: each
// such line or point is left out and said (the input named, the first line or point shown),
// never read as 0 and never making the other points coarser; what it writes as .pts it reads
// back whole.
#include "CindrelFixtures.h"

#include "las/LasReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cindreltest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// 300 lines of points 1 m apart, 8 numbers each (x y z intensity red green blue class): a
// survey that a few lines left out leaves whole but for strays.
QByteArray goodLines()
{
    QByteArray text;
    for (int i = 1; i <= 300; ++i)
        text += QByteArray::number(1000 + i) + " " + QByteArray::number(2000 + i) + " 50.25 7 10 20 30 2\n";
    return text;
}

struct BadLines {
    const char* name;
    QByteArray first;  // the first line, before the first good one
    QByteArray wrong;  // after it: line 3 on
    int rejected;
    const char* said;  // the first rejected line and why; none when nothing is rejected
};

const BadLines kBadLines[] = {
    {"Classes", "1000 2000 50 7 10 20 30 2\n", "1003 2003 53 7 10 20 30 abc\n", 1,
     "line 3: class \"abc\" is no number"},
    {"Heights", "1000 2000 50\n", "1001 2001 NA\n1001 2001 1e13\n", 2, "line 3: z \"NA\" is no number"},
    {"Easting", "1000 2000 50\n", "1e400 2001 51\n", 1, "line 3: x \"1e400\" is no number"},
    {"Semicolons", "1000 2000 50\n", "1001;2001;51\n", 1, "line 3: its values do not make a point"},
    {"ByteOrderMark", "\xEF\xBB\xBF" "1000.00,2000.00,50.00\n", "", 0, nullptr},
};

class CindrelTextLines : public ::testing::TestWithParam<BadLines> {};

TEST_P(CindrelTextLines, AreLeftOutAndSaidNeverReadAsZero)
{
    const BadLines& c = GetParam();
    QTemporaryDir dir(scratchTemplate());
    const QString input = dir.filePath("a.xyz");
    const QByteArray good = goodLines();
    writeFile(input, c.first + good.left(good.indexOf('\n') + 1) + c.wrong + good.mid(good.indexOf('\n') + 1));

    const ProgramRun run = runCindrel({"-i", input, "-o", dir.filePath("a.las")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::string err = run.err.toStdString();
    if (c.said)
        EXPECT_THAT(err, HasSubstr(QStringLiteral("WARNING: %1: %2 of %3 point(s) are left out, and the output is "
                                                  "written without them: in %4, %2 line(s) skipped as no point (the "
                                                  "first, %5)")
                                       .arg(dir.filePath("a.las"))
                                       .arg(c.rejected)
                                       .arg(301 + c.rejected)
                                       .arg(input, c.said)
                                       .toStdString()));
    else
        EXPECT_THAT(err, Not(HasSubstr("skipped")));
    LasHeader h;
    const std::vector<LasPoint> points = readBack(dir.filePath("a.las"), &h);
    ASSERT_EQ(points.size(), 301u);
    EXPECT_DOUBLE_EQ(h.minX, 1000.0) << "no point at 0";
    EXPECT_GE(h.minZ, 50.0);
    EXPECT_LE(h.maxZ, 50.25);
    for (const LasPoint& p : points)
        EXPECT_LE(p.red, 10);
}

INSTANTIATE_TEST_SUITE_P(All, CindrelTextLines, ::testing::ValuesIn(kBadLines),
                         [](const auto& i) { return std::string(i.param.name); });

struct FarValues {
    const char* name;
    QByteArray text;
    std::vector<double> heights; // read back, in order
    const char* said;
};

const FarValues kFarValues[] = {
    // One height far above the others leaves them their centimetre; it is left out and said.
    {"HeightFarAbove", "500000 5400000 100.00\n500001 5400001 100.37\n500002 5400002 300000000\n", {100.0, 100.37},
     "1 of 303 point(s) are left out, and the output is written without them: 1 point(s) of %1 lie too far from "
     "the others to be stored with them at steps of 0.01 (x y), 0.01 (z) (the first at 500002 5400002 300000000)"},
    {"HeightFarBelow", "500002 5400002 -300000000\n500000 5400000 100.00\n500001 5400001 100.37\n", {100.0, 100.37},
     "1 point(s) of %1 lie too far"},
    // Heights no survey has are no values at all: the lines are skipped by the reader.
    {"HeightsBeyondAnySurvey", "500000 5400000 9e16\n500000 5400000 -9e16\n500000 5400000 3\n", {3.0},
     "in %1, 2 line(s) skipped as no point (the first, line 1: z \"9e16\" lies beyond 1e12)"},
    {"OneHeightOf1e13", "500000 5400000 170.12\n500001 5400001 1e13\n500002 5400002 171.05\n", {170.12, 171.05},
     "in %1, 1 line(s) skipped as no point (the first, line 2: z \"1e13\" lies beyond 1e12)"},
};

class CindrelFarValues : public ::testing::TestWithParam<FarValues> {};

TEST_P(CindrelFarValues, KeepTheCentimetreOfEveryPointWritten)
{
    const FarValues& c = GetParam();
    QTemporaryDir dir(scratchTemplate());
    const QString input = dir.filePath("s.xyz");
    // After the case's lines, 300 points low on the same ground: a survey that a point or
    // two left out leaves whole but for strays.
    QByteArray ground;
    for (int i = 0; i < 300; ++i)
        ground += QByteArray::number(500010 + i) + " 5400010 1.00\n";
    writeFile(input, c.text + ground);

    const ProgramRun run = runCindrel({"-i", input, "-o", dir.filePath("s.las")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), HasSubstr(QString::fromLatin1(c.said).arg(input).toStdString()));
    LasHeader h;
    const std::vector<LasPoint> points = readBack(dir.filePath("s.las"), &h);
    EXPECT_DOUBLE_EQ(h.scaleZ, 0.01);
    EXPECT_DOUBLE_EQ(h.scaleX, 0.01);
    ASSERT_EQ(points.size(), c.heights.size() + 300);
    for (std::size_t i = 0; i < c.heights.size(); ++i)
        EXPECT_NEAR(points[i].z, c.heights[i], 1e-9) << i;
    EXPECT_NEAR(h.maxZ, c.heights.back(), 1e-9) << "the extremes are those of the points written";
    EXPECT_THAT(run.out.toStdString(), HasSubstr(QStringLiteral("%1 \n").arg(c.heights.back(), 0, 'f', 2).toStdString()));
}

INSTANTIATE_TEST_SUITE_P(All, CindrelFarValues, ::testing::ValuesIn(kFarValues),
                         [](const auto& i) { return std::string(i.param.name); });

// A LAS input stores what the centimetre record cannot hold beside its other points (its
// own scale is coarse): that point is left out and said, the others keep their centimetre.
TEST(CindrelLasFarValues, AreLeftOutTheOthersKeepTheirCentimetre)
{
    QTemporaryDir dir(scratchTemplate());
    std::vector<LasPoint> survey = {lasPoint(500000, 5400000, 100), lasPoint(500001, 5400001, 300000000)};
    for (int i = 0; i < 100; ++i)
        survey.push_back(lasPoint(500002 + i, 5400002, 101));
    writeLas(dir.filePath("in.las"), survey, 3, 1.0);
    const ProgramRun run = runCindrel({"-i", dir.filePath("in.las"), "-o", dir.filePath("out.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), HasSubstr("1 of 102 point(s) are left out, and the output is written "
                                                 "without them: 1 point(s) of " + dir.filePath("in.las").toStdString()
                                                 + " lie too far from the others"));
    LasHeader h;
    const std::vector<LasPoint> points = readBack(dir.filePath("out.las"), &h);
    EXPECT_DOUBLE_EQ(h.scaleZ, 0.01);
    ASSERT_EQ(points.size(), 101u);
    EXPECT_DOUBLE_EQ(points[0].z, 100.0);
    EXPECT_DOUBLE_EQ(points[1].z, 101.0);
}

// A value never costs its point: a scanner's signed intensities are shifted into 0..4095, any
// value its field cannot hold is the nearest it holds, each said once with how many.
TEST(CindrelTextValues, AreKeptAsTheNearestTheFieldHoldsAndSaid)
{
    QTemporaryDir dir(scratchTemplate());
    // A terrestrial scanner's file: its count, then x y z intensity red green blue, intensities
    // from -2048 to 2047.
    QByteArray scan = "1000\r\n";
    for (int i = 0; i < 1000; ++i)
        scan += QByteArray::number(10 + i * 0.01, 'f', 2) + " 20.00 3.00 " + QByteArray::number(i * 4 % 4096 - 2048)
                + " 10 20 30\r\n";
    const QString pts = dir.filePath("scan.pts");
    writeFile(pts, scan);
    ProgramRun run = runCindrel({"-i", pts, "-o", dir.filePath("scan.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("skipped")));
    EXPECT_THAT(run.err.toStdString(),
                HasSubstr(QStringLiteral("values are changed as the output holds them: %1: 1000 intensity value(s) of a scanner's signed range (-2048 to "
                                         "2047) shifted by 2048 into 0 to 4095")
                              .arg(pts)
                              .toStdString()));
    std::vector<LasPoint> back = readBack(dir.filePath("scan.las"));
    ASSERT_EQ(back.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(back[std::size_t(i)].intensity, i * 4 % 4096) << i;
    EXPECT_EQ(back[0].red, 10);

    // The same shift into a text output.
    run = runCindrel({"-i", pts, "-o", dir.filePath("scan.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(readFile(dir.filePath("scan.txt")).startsWith("10 20 3 0 10 20 30 \n10.01 20 3 4 10 20 30 \n"))
        << readFile(dir.filePath("scan.txt")).left(80).toStdString();

    // Beyond the field: the nearest value it holds, the point kept.
    const QString big = dir.filePath("big.xyz");
    writeFile(big, "1 2 3 70000\n4 5 6 7\n7 8 9 -3\n");
    run = runCindrel({"-i", big, "-o", dir.filePath("big.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(),
                HasSubstr(QStringLiteral("values are changed as the output holds them: %1: 2 intensity value(s) its field cannot hold taken as the "
                                         "nearest it holds, 0 to 65535 (the first, line 1: \"70000\" as 65535)")
                              .arg(big)
                              .toStdString()));
    back = readBack(dir.filePath("big.las"));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].intensity, 65535);
    EXPECT_EQ(back[1].intensity, 7);
    EXPECT_EQ(back[2].intensity, 0);
}

// A first line that is a count (or a title) is passed over and said, and reading goes on; a
// file without a line of x, y and z is refused by name.
TEST(CindrelTextValues, ACountLineIsPassedOverAndSaid)
{
    QTemporaryDir dir(scratchTemplate());
    for (const char* name : {"c.txt", "c.xyz"}) {
        const QString input = dir.filePath(name);
        writeFile(input, "3\n1 2 3\n4 5 6\n7 8 9\n");
        const ProgramRun run = runCindrel({"-i", input, "-o", dir.filePath("c.las")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_THAT(run.err.toStdString(),
                    HasSubstr(QStringLiteral("WARNING: %1: 1 line(s) before the first point passed over as no point "
                                             "(a count, a title): a comment, fewer than 3 values, or a word where x, y and z are read (the first, line 1: \"3\")")
                                  .arg(input)
                                  .toStdString()));
        ASSERT_EQ(readBack(dir.filePath("c.las")).size(), 3u) << name;
    }
    const QString flat = dir.filePath("flat.txt");
    writeFile(flat, "3\n1 2\n4 5\n");
    const ProgramRun run = runCindrel({"-i", flat, "-o", dir.filePath("flat.las")});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("no line holds 3 values (x, y and z)"));
    EXPECT_FALSE(QFile::exists(dir.filePath("flat.las")));
}

// Lines among the points that hold none (a comment after every 9,000th line, a trailing word)
// cost no point: the output is written whole, and they are said with how many and the first.
TEST(CindrelTextValues, LinesHoldingNoPointAmongThePointsArePassedOverAndSaid)
{
    QTemporaryDir dir(scratchTemplate());
    QByteArray strips;
    strips.reserve(3 << 20);
    for (int i = 0; i < 100000; ++i) {
        strips += QByteArray::number(500000 + (i % 1000) * 0.25, 'f', 2) + ' '
                  + QByteArray::number(5800000 + (i / 1000) * 0.25, 'f', 2) + " 100.5\n";
        if ((i + 1) % 9000 == 0)
            strips += "# strip break\n";
    }
    QByteArray ended;
    for (int i = 0; i < 20; ++i)
        ended += QByteArray::number(1000 + i) + " 2000 50\n";
    ended += "end\n";
    struct Case {
        const char* name;
        const QByteArray* text;
        std::size_t points;
        int passedOver;
        const char* first;
    };
    for (const Case& c : {Case{"strips.txt", &strips, 100000, 11, "line 9001: \"# strip break\""},
                          Case{"ended.xyz", &ended, 20, 1, "line 21: \"end\""}}) {
        SCOPED_TRACE(c.name);
        const QString input = dir.filePath(c.name);
        writeFile(input, *c.text);
        const ProgramRun run = runCindrel({"-i", input, "-o", dir.filePath("out.las")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(readBack(dir.filePath("out.las")).size(), c.points);
        EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("left out")));
        EXPECT_THAT(run.err.toStdString(),
                    HasSubstr(QStringLiteral("%1: %2 line(s) among the points passed over as no point (a comment, a "
                                             "title, a word): a comment, fewer than 3 values, or a word where x, y and z are read (the first, %3)")
                                  .arg(input)
                                  .arg(c.passedOver)
                                  .arg(QString::fromLatin1(c.first))
                                  .toStdString()));
    }
}

// Blocks headed by a date and time are a survey, not points left out: every output is written
// whole, the headings said as lines passed over.
TEST(CindrelTextValues, BlocksHeadedByADateAreWrittenWhole)
{
    QTemporaryDir dir(scratchTemplate());
    QByteArray text;
    for (int block = 1; block <= 12; ++block) {
        text += "2024-05-01 10:00:13 station " + QByteArray::number(block) + "\n";
        for (int i = 0; i < 2000; ++i)
            text += QByteArray::number(512000 + (i % 100) * 0.5, 'f', 2) + ' '
                    + QByteArray::number(5403000 + block * 60 + (i / 100) * 0.5, 'f', 2) + " 101.25\n";
    }
    const QString input = dir.filePath("dated.txt");
    writeFile(input, text);
    for (const char* output : {"o.las", "o.xyz", "o.cache"}) {
        SCOPED_TRACE(output);
        const ProgramRun run = runCindrel({"-i", input, "-o", dir.filePath(output)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("left out")));
        EXPECT_THAT(run.err.toStdString(),
                    HasSubstr("1 line(s) before the first point passed over as no point (a count, a title)"));
        EXPECT_THAT(run.err.toStdString(),
                    HasSubstr("11 line(s) among the points passed over as no point (a comment, a title, a word): "
                              "a comment, fewer than 3 values, or a word where x, y and z are read (the first, "
                              "line 2002: \"2024-05-01 10:00:13 stat...\")"));
    }
    EXPECT_EQ(readBack(dir.filePath("o.las")).size(), 24000u);
    EXPECT_EQ(readFile(dir.filePath("o.xyz")).count('\n'), 24000);
}

// A heading holding numbers beside a word, or opened by a comment mark, is no point either:
// twelve blocks under it are written whole, the headings said on their own, not as values
// changed; a trailing line of a count and a word the same.
TEST(CindrelTextValues, HeadingsWithNumbersCostNoPoint)
{
    QTemporaryDir dir(scratchTemplate());
    const auto blocks = [](const QByteArray& heading) {
        QByteArray text;
        for (int block = 1; block <= 12; ++block) {
            text += QByteArray(heading).replace("N", QByteArray::number(block)) + "\n";
            for (int i = 0; i < 200; ++i)
                text += QByteArray::number(512000 + (i % 20) * 0.5, 'f', 2) + ' '
                        + QByteArray::number(5403000 + block * 60 + (i / 20) * 0.5, 'f', 2) + " 101.25\n";
        }
        return text;
    };
    for (const char* heading : {"Station N 1.52", "# 512000 5403000 100", "#512000 5403000 100", "// 1 2 3", "; 1 2 3",
                                "% 1 2 3", "! 1 2 3", "Block N 100.0 m", "Station N 1,52"}) {
        SCOPED_TRACE(heading);
        const QString input = dir.filePath("station.txt");
        writeFile(input, blocks(heading));
        const ProgramRun run = runCindrel({"-i", input, "-o", dir.filePath("st.las")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const std::string err = run.err.toStdString();
        EXPECT_THAT(err, Not(HasSubstr("left out")));
        EXPECT_THAT(err, Not(HasSubstr("values are changed")));
        EXPECT_THAT(err, HasSubstr(QStringLiteral("WARNING: %1: 1 line(s) before the first point passed over")
                                       .arg(input)
                                       .toStdString()));
        EXPECT_THAT(err, HasSubstr(QStringLiteral("WARNING: %1: 11 line(s) among the points passed over")
                                       .arg(input)
                                       .toStdString()));
        EXPECT_EQ(readBack(dir.filePath("st.las")).size(), 2400u);
    }
    QByteArray counted;
    for (int i = 0; i < 1000; ++i)
        counted += QByteArray::number(512000 + i * 0.25, 'f', 2) + " 5403000.00 100.00\n";
    counted += "1000 points 2024\n";
    const QString input = dir.filePath("counted.xyz");
    writeFile(input, counted);
    const ProgramRun run = runCindrel({"-i", input, "-o", dir.filePath("counted.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("left out")));
    EXPECT_THAT(run.err.toStdString(), HasSubstr("1 line(s) among the points passed over as no point (a comment, a "
                                                 "title, a word): a comment, fewer than 3 values, or a word where x, "
                                                 "y and z are read (the first, line 1001: \"1000 points 2024\")"));
    EXPECT_EQ(readBack(dir.filePath("counted.las")).size(), 1000u);
}

// The .pts files it writes hold one point a line, no count: read back, every point is there.
TEST(CindrelPts, WhatItWritesItReadsBackWhole)
{
    QTemporaryDir dir(scratchTemplate());
    std::vector<LasPoint> points;
    for (int i = 0; i < 1000; ++i)
        points.push_back(lasPoint(500000 + i * 0.25, 5400000 + (i % 37), 100 + (i % 11) * 0.5, i % 300, 2));
    writeLas(dir.filePath("s.las"), points);

    ProgramRun run = runCindrel({"-i", dir.filePath("s.las"), "-o", dir.filePath("s.pts")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_TRUE(readFile(dir.filePath("s.pts")).startsWith("500000 5400000 100 0 0 0 0 \n"));
    run = runCindrel({"-i", dir.filePath("s.pts"), "-o", dir.filePath("back.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("skipped")));
    const std::vector<LasPoint> back = readBack(dir.filePath("back.las"));
    ASSERT_EQ(back.size(), 1000u);
    EXPECT_DOUBLE_EQ(back.front().x, 500000.0);
    EXPECT_DOUBLE_EQ(back.back().x, 500249.75);

    // A count line, one whole number, is no point.
    writeFile(dir.filePath("c.pts"), "2\n1 2 3\n4 5 6\n");
    run = runCindrel({"-i", dir.filePath("c.pts"), "-o", dir.filePath("c.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readFile(dir.filePath("c.txt")), QByteArray("1 2 3 1 0 0 0 \n4 5 6 1 0 0 0 \n"));
}

} // namespace
