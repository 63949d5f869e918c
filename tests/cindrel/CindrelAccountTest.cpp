// The built program's account of each output: what it left out and what it changed, each said
// once with how many of how many; a run of many outputs that goes on past a refused input and
// names every outcome; the step each output keeps; suffixes in any case.
#include "CindrelFixtures.h"

#include "las/LasReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace cindreltest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::vector<LasPoint> grid(int count, double x0, double y0, double z)
{
    std::vector<LasPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back(lasPoint(x0 + (i % 40) * 0.5, y0 + (i / 40) * 0.5, z + (i % 7) * 0.25, 10, 2));
    return points;
}

// One output per input: an input refused (a class LAS point format 3 cannot hold) costs its own
// output only; the others are written, every input's outcome is named, and the exit is 3.
TEST(CindrelManyOutputs, GoOnPastARefusedInputAndNameEveryOutcome)
{
    QTemporaryDir dir(scratchTemplate());
    writeLas(dir.filePath("first.las"), grid(100, 500000, 5800000, 100));
    writeFile(dir.filePath("c40.txt"), "500000 5800000 100 10 1 2 3 40\n");
    writeLas(dir.filePath("last.las"), grid(50, 500100, 5800100, 90));
    QDir(dir.path()).mkpath("out");
    writeFile(dir.filePath("out/c40_exported.las"), "earlier");

    const ProgramRun run = runCindrel(
        {"-i", dir.filePath("first.las"), dir.filePath("c40.txt"), dir.filePath("last.las"), "-o", dir.filePath("out/*.las")});

    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_EQ(readBack(dir.filePath("out/first_exported.las")).size(), 100u);
    EXPECT_EQ(readBack(dir.filePath("out/last_exported.las")).size(), 50u);
    EXPECT_EQ(readFile(dir.filePath("out/c40_exported.las")), "earlier");
    EXPECT_THAT(run.err.toStdString(), HasSubstr("class 40, which LAS point format 3 cannot hold"));
    EXPECT_THAT(run.err.toStdString(),
                HasSubstr(QStringLiteral("ERROR: 1 of 3 output(s) not written: %1 (of %2); written: %3 (of %4), %5 (of %6)")
                              .arg(dir.filePath("out/c40_exported.las"), dir.filePath("c40.txt"),
                                   dir.filePath("out/first_exported.las"), dir.filePath("first.las"),
                                   dir.filePath("out/last_exported.las"), dir.filePath("last.las"))
                              .toStdString()));

    // Text outputs take the same way, an input with no point among them.
    writeFile(dir.filePath("empty.txt"), "");
    const ProgramRun text =
        runCindrel({"-i", dir.filePath("first.las"), dir.filePath("empty.txt"), "-o", dir.filePath("out/*.txt")});
    EXPECT_EQ(text.exitCode, 3) << text.err.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("out/first_exported.txt")));
    EXPECT_THAT(text.err.toStdString(), HasSubstr("ERROR: 1 of 2 output(s) not written: "
                                                  + dir.filePath("out/empty_exported.txt").toStdString()));
}

// A survey mixing metres and degrees far from them is two surveys: refused by name, whichever
// part is the larger; the earlier output stays.
struct MixedUnits {
    const char* name;
    int metres;
    int degrees;
    const char* said; // the minority's unit, then the majority's
};

const MixedUnits kMixedUnits[] = {
    {"MostInMetres", 666, 333, "333 point(s) of %1 lie in degrees among points in metres"},
    {"MostInDegrees", 333, 666, "333 point(s) of %1 lie in metres among points in degrees"},
};

class CindrelMixedUnits : public ::testing::TestWithParam<MixedUnits> {};

TEST_P(CindrelMixedUnits, AreRefusedByNameWhicheverIsLarger)
{
    const MixedUnits& c = GetParam();
    QTemporaryDir dir(scratchTemplate());
    QByteArray text;
    for (int i = 0; i < c.metres; ++i)
        text += QByteArray::number(500000 + i * 0.5, 'f', 1) + ' ' + QByteArray::number(5800000 + (i % 30) * 0.5, 'f', 1)
                + " 100\n";
    for (int i = 0; i < c.degrees; ++i)
        text += QByteArray::number(21 + i * 1e-5, 'f', 5) + ' ' + QByteArray::number(52.2 + i * 1e-5, 'f', 5) + " 100\n";
    const QString input = dir.filePath("mixed.txt");
    writeFile(input, text);
    writeFile(dir.filePath("out.las"), "earlier");

    const ProgramRun run = runCindrel({"-i", input, "-o", dir.filePath("out.las")});

    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(),
                HasSubstr(QStringLiteral("ERROR: %1: not written: 333 of 999 point(s) would be left out")
                              .arg(dir.filePath("out.las"))
                              .toStdString()));
    EXPECT_THAT(run.err.toStdString(), HasSubstr(QString::fromLatin1(c.said).arg(input).toStdString()));
    EXPECT_EQ(readFile(dir.filePath("out.las")), "earlier");
}

INSTANTIATE_TEST_SUITE_P(All, CindrelMixedUnits, ::testing::ValuesIn(kMixedUnits),
                         [](const auto& i) { return std::string(i.param.name); });

// Millimetres stay millimetres: a text at 1 mm steps, and a LAS 1.4 file at 0.001 merged with
// one at 0.01, are written at 0.001, every point where it was, nothing said of a change.
TEST(CindrelSteps, MillimetresOfTextAndOfAMergeAreKept)
{
    QTemporaryDir dir(scratchTemplate());
    QByteArray text;
    for (int i = 0; i < 1000; ++i)
        text += QByteArray::number(500000.123 + i * 0.001, 'f', 3) + ' '
                + QByteArray::number(5800000.456 + i * 0.001, 'f', 3) + " 100.5\n";
    writeFile(dir.filePath("mm.txt"), text);
    ProgramRun run = runCindrel({"-i", dir.filePath("mm.txt"), "-o", dir.filePath("mm.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    LasHeader h;
    std::vector<LasPoint> points = readBack(dir.filePath("mm.las"), &h);
    EXPECT_DOUBLE_EQ(h.scaleX, 0.001);
    EXPECT_DOUBLE_EQ(h.scaleY, 0.001);
    EXPECT_DOUBLE_EQ(h.scaleZ, 0.01);
    ASSERT_EQ(points.size(), 1000u);
    std::set<std::int32_t> xs;
    for (const LasPoint& p : points)
        xs.insert(p.rawX);
    EXPECT_EQ(xs.size(), 1000u) << "no two survey points become one";
    EXPECT_NEAR(points[999].x, 500001.122, 1e-9);

    std::vector<LasPoint> fine;
    for (int i = 0; i < 500; ++i) {
        // Within what offset 0 holds at 0.001, the file stores them to its millimetre.
        LasPoint p = lasPoint(500000.0017 + i * 0.0031, 1800000.0039 + i * 0.0013, 100.0023 + i * 0.0007, 5, 2);
        fine.push_back(p);
    }
    writeLas(dir.filePath("fine.las"), fine, 6, 0.001);
    writeLas(dir.filePath("coarse.las"), grid(300, 500001, 1800001, 101), 3, 0.01);
    run = runCindrel({"-i", dir.filePath("fine.las"), dir.filePath("coarse.las"), "-o", dir.filePath("all.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("changed")));
    points = readBack(dir.filePath("all.las"), &h);
    EXPECT_DOUBLE_EQ(h.scaleX, 0.001);
    EXPECT_DOUBLE_EQ(h.scaleZ, 0.001);
    const std::vector<LasPoint> stored = readBack(dir.filePath("fine.las"));
    ASSERT_EQ(points.size(), 800u);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        ASSERT_NEAR(points[i].x, stored[i].x, 1e-9) << i;
        ASSERT_NEAR(points[i].y, stored[i].y, 1e-9) << i;
        ASSERT_NEAR(points[i].z, stored[i].z, 1e-9) << i;
    }
}

// A merge whose span the record cannot hold at its finest input's step is stored coarser,
// said with the step and the largest move; a degree survey merged with a projected one is
// refused by name.
TEST(CindrelSteps, AMergeTheRecordCannotHoldIsSaidAndUnitsAreNotMixed)
{
    QTemporaryDir dir(scratchTemplate());
    std::vector<LasPoint> fine;
    for (int i = 0; i < 200; ++i)
        fine.push_back(lasPoint(500000.0037 + i * 0.0131, 1800000.0042 + i * 0.0027, 100.004, 5, 2));
    writeLas(dir.filePath("fine.las"), fine, 6, 0.001);
    writeLas(dir.filePath("far.las"), grid(200, 5500000, 1800000, 101), 3, 0.01); // 5000 km east
    ProgramRun run = runCindrel({"-i", dir.filePath("fine.las"), dir.filePath("far.las"), "-o", dir.filePath("all.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    LasHeader h;
    const std::vector<LasPoint> points = readBack(dir.filePath("all.las"), &h);
    EXPECT_DOUBLE_EQ(h.scaleX, 0.01);
    EXPECT_DOUBLE_EQ(h.scaleY, 0.001) << "an axis the record holds keeps its step";
    const std::vector<LasPoint> stored = readBack(dir.filePath("fine.las"));
    ASSERT_EQ(points.size(), 400u);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        ASSERT_LE(std::fabs(points[i].x - stored[i].x), 0.005 + 1e-9) << i;
        ASSERT_NEAR(points[i].y, stored[i].y, 1e-9) << i;
    }
    const QStringList said = run.errLines().filter("values are changed");
    ASSERT_EQ(said.size(), 1) << run.err.toStdString();
    EXPECT_THAT(said.first().toStdString(),
                HasSubstr("the LAS record's 32-bit coordinates cannot hold the span of the points at their own steps: "
                          "they are stored x at steps of 0.01 where the inputs hold steps of 0.001 (a point moves by "
                          "up to 0.005)"));

    std::vector<LasPoint> lonLat;
    for (int i = 0; i < 200; ++i)
        lonLat.push_back(lasPoint(21.0123456 + i * 1e-6, 52.2345678 + i * 1e-6, 100, 5, 2));
    writeLas(dir.filePath("lonlat.las"), lonLat, 3, 1e-7);
    run = runCindrel({"-i", dir.filePath("fine.las"), dir.filePath("lonlat.las"), "-o", dir.filePath("mixed.las")});
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(),
                HasSubstr(("200 point(s) of " + dir.filePath("lonlat.las") + " lie in degrees among points in metres")
                              .toStdString()));
    EXPECT_FALSE(QFile::exists(dir.filePath("mixed.las")));
}

// Inputs and outputs are known by their suffix in any case, as the viewer knows them.
TEST(CindrelSuffixes, AreTakenInAnyCase)
{
    QTemporaryDir dir(scratchTemplate());
    writeLas(dir.filePath("SURVEY.LAS"), grid(20, 500000, 5800000, 100));
    writeFile(dir.filePath("PLAIN.XYZ"), "1 2 3\n4 5 6\n");
    ProgramRun run = runCindrel({"-i", dir.filePath("SURVEY.LAS"), "-o", dir.filePath("OUT.LAS")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readBack(dir.filePath("OUT.LAS")).size(), 20u);
    run = runCindrel({"-i", dir.filePath("PLAIN.XYZ"), dir.filePath("SURVEY.LAS"), "-o", dir.filePath("Out.Txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(readFile(dir.filePath("Out.Txt")).startsWith("1 2 3 1 0 0 0 \n4 5 6 1 0 0 0 \n500000 5800000 100 10"));
    run = runCindrel({"-i", dir.filePath("SURVEY.LAS"), "-o", dir.filePath("*.LAZ")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    LasReader compressed(QFile::encodeName(dir.filePath("SURVEY_exported.LAZ")).toStdString());
    EXPECT_TRUE(compressed.isCompressed());
    EXPECT_EQ(compressed.pointCount(), 20u);
}

// LAS 1.4 values that point format 3 holds otherwise are said once per output, each with how
// many of how many points; an output that keeps none of those fields says none of them.
TEST(CindrelAccount, Las14ValuesChangedForFormat3AreSaid)
{
    QTemporaryDir dir(scratchTemplate());
    std::vector<LasPoint> points = grid(1000, 500000, 1800000, 100); // within what offset 0 holds at 0.001
    for (std::size_t i = 0; i < points.size(); ++i) {
        LasPoint& p = points[i];
        p.scanAngle = i < 400 ? std::int16_t(3005) : std::int16_t(3000); // 18.03 degrees, then 18 exactly
        p.classFlags = LasClassFlag::kOverlap;
        p.returnNumber = i < 3 ? 9 : 1;
        p.numberOfReturns = i < 3 ? 9 : 1;
    }
    writeLas(dir.filePath("v14.las"), points, 6, 0.001);

    ProgramRun run = runCindrel({"-i", dir.filePath("v14.las"), "-o", dir.filePath("out.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList said = run.errLines().filter("values are changed");
    ASSERT_EQ(said.size(), 1) << run.err.toStdString();
    EXPECT_EQ(said.first(),
              QStringLiteral("WARNING: %1: values are changed as the output holds them: the scan angle of 400 of 1000 "
                             "point(s) rounded to whole degrees (LAS 1.4 measures it in steps of 0.006 degree, LAS "
                             "point format 3 in whole degrees from -90 to 90); the return number or count of returns "
                             "of 3 of 1000 point(s) above 7 made 7 (LAS point format 3 counts 7 returns at most); the "
                             "overlap flag of 1000 of 1000 point(s) dropped (LAS point format 3 has no overlap flag)")
                  .arg(dir.filePath("out.las")));
    const std::vector<LasPoint> back = readBack(dir.filePath("out.las"));
    ASSERT_EQ(back.size(), 1000u);
    EXPECT_EQ(back[0].scanAngle, 18);
    EXPECT_EQ(back[0].returnNumber, 7);

    // Counted of the points the output takes: the class filter's are its points.
    writeFile(dir.filePath("p.xml"), projectXml({dir.filePath("v14.las")}, dir.filePath("some.las"), 0, 0, {2}));
    run = runCindrel({"-f ", dir.filePath("p.xml")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), HasSubstr("the overlap flag of 1000 of 1000 point(s) dropped"));

    run = runCindrel({"-i", dir.filePath("v14.las"), "-o", dir.filePath("out.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("values are changed")));
    EXPECT_THAT(run.err.toStdString(), HasSubstr("scan angle")); // as a field the text leaves out
}

// A LAS 1.4 record's scanner channel, which neither point format 3, text nor a cache holds, is
// said dropped of every output, with how many.
TEST(CindrelAccount, ScannerChannelDroppedIsSaidOfEveryOutput)
{
    QTemporaryDir dir(scratchTemplate());
    std::vector<LasPoint> points = grid(500, 500000, 1800000, 100);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i].scannerChannel = i < 120 ? 1 : 0;
    writeLas(dir.filePath("v14.las"), points, 6, 0.001);
    for (const char* output : {"out.las", "out.txt", "out.cache"}) {
        SCOPED_TRACE(output);
        const ProgramRun run = runCindrel({"-i", dir.filePath("v14.las"), "-o", dir.filePath(output)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_THAT(run.err.toStdString(), HasSubstr("the scanner channel of 120 of 500 point(s) dropped (only LAS 1.4 "
                                                     "point formats hold one)"));
    }
}

// Text lines that give no point are points the output leaves out: at most 10, and at most 1
// in 100, of all it was given, lines and points alike.
struct FewLeftOut {
    const char* name;
    int good;
    int rejected;
    int exitCode;
};

const FewLeftOut kFewLeftOut[] = {
    {"TenOfAThousand", 990, 10, 0},
    {"ElevenOfAThousand", 989, 11, 3},
    {"TenOf999", 989, 10, 3},
};

class CindrelFewLeftOut : public ::testing::TestWithParam<FewLeftOut> {};

TEST_P(CindrelFewLeftOut, CountsTheLinesThatGaveNoPoint)
{
    const FewLeftOut& c = GetParam();
    QTemporaryDir dir(scratchTemplate());
    QByteArray text;
    for (int i = 0; i < c.good; ++i) {
        text += QByteArray::number(500000 + i) + " 5800000 100.25\n";
        if (i < c.rejected)
            text += "500000 5800000 NA\n";
    }
    writeFile(dir.filePath("a.txt"), text);
    writeFile(dir.filePath("a.las"), "earlier");

    const ProgramRun run = runCindrel({"-i", dir.filePath("a.txt"), "-o", dir.filePath("a.las")});

    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    const QString count = QStringLiteral("%1 of %2 point(s)").arg(c.rejected).arg(c.good + c.rejected);
    if (c.exitCode == 0) {
        EXPECT_THAT(run.err.toStdString(), HasSubstr((count + " are left out, and the output is written without them: "
                                                              "in " + dir.filePath("a.txt") + ", ")
                                                         .toStdString()));
        EXPECT_EQ(readBack(dir.filePath("a.las")).size(), std::size_t(c.good));
    } else {
        EXPECT_THAT(run.err.toStdString(), HasSubstr(("not written: " + count + " would be left out").toStdString()));
        EXPECT_EQ(readFile(dir.filePath("a.las")), "earlier");
    }
}

INSTANTIATE_TEST_SUITE_P(All, CindrelFewLeftOut, ::testing::ValuesIn(kFewLeftOut),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace
