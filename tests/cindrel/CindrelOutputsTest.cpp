// The built program writes each input once, to an output of its own: two inputs of one output
// name are never written over each other (the second is refused, naming both), the account's
// "written" is what is on disk, a cache pattern writes a cache per input under the whole name,
// a file named twice (a link, a hard link) is read once, and an output an unreadable input
// stops is said not written.
#include "CindrelFixtures.h"

#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/CacheCheck.h"
#include "Common/LocalPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include <unistd.h>

using namespace cindreltest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::vector<LasPoint> survey(int count, double x0, double y0)
{
    std::vector<LasPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back(lasPoint(x0 + (i % 20) * 0.5, y0 + (i / 20) * 0.5, 100 + (i % 9) * 0.25, 10, 2));
    return points;
}

struct SameName {
    const char* name;
    const char* first;  // relative to the scratch folder
    const char* second;
};

// Two folders' tiles of one name, and a LAS beside the LAZ of the same survey.
const SameName kSameNames[] = {
    {"TwoFolders", "y2023/tile1.las", "y2024/tile1.las"},
    {"LasBesideLaz", "a.las", "a.laz"},
};

class CindrelSameOutputName : public ::testing::TestWithParam<SameName> {};

TEST_P(CindrelSameOutputName, SecondInputIsRefusedNamingBothAndTheFirstIsWrittenAlone)
{
    const SameName& c = GetParam();
    QTemporaryDir dir(scratchTemplate());
    QDir(dir.path()).mkpath("y2023");
    QDir(dir.path()).mkpath("y2024");
    QDir(dir.path()).mkpath("out");
    const QString first = dir.filePath(c.first);
    const QString second = dir.filePath(c.second);
    writeLas(first, survey(200, 500000, 5800000));
    writeLas(second, survey(300, 500100, 5800100));

    for (const char* suffix : {"las", "txt"}) {
        SCOPED_TRACE(suffix);
        const QString output = dir.filePath(QStringLiteral("out/*.%1").arg(suffix));
        const QString written = QFileInfo(first).completeBaseName().prepend(dir.filePath("out/"))
                                + QStringLiteral("_exported.%1").arg(suffix);
        const ProgramRun run = runCindrel({"-i", first, second, "-o", output});
        const std::string err = run.err.toStdString();

        EXPECT_EQ(run.exitCode, 3) << err;
        if (QByteArray(suffix) == "las")
            EXPECT_EQ(readBack(written).size(), 200u) << err;
        else
            EXPECT_EQ(readFile(written).count('\n'), 200) << err;
        EXPECT_THAT(err, HasSubstr(QStringLiteral("ERROR: %1: not written: its output %2 is the output of %3 too")
                                       .arg(second, written, first)
                                       .toStdString()));
        EXPECT_THAT(err, HasSubstr(QStringLiteral("ERROR: 1 of 2 output(s) not written: %1 (of %2, whose output is "
                                                  "that of %3); written: %1 (of %3)")
                                       .arg(written, second, first)
                                       .toStdString()));
        EXPECT_THAT(err, Not(HasSubstr("an earlier file of this name is kept")));
        EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden).size(), 1)
            << QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
        QFile::remove(written);
    }
}

INSTANTIATE_TEST_SUITE_P(All, CindrelSameOutputName, ::testing::ValuesIn(kSameNames),
                         [](const auto& i) { return std::string(i.param.name); });

// A project file of the viewer's Export of several clouds to one folder takes the same way.
TEST(CindrelSameOutputName, ProjectFileOfTheViewersExport)
{
    QTemporaryDir dir(scratchTemplate());
    QDir(dir.path()).mkpath("out");
    writeLas(dir.filePath("a.las"), survey(20, 500000, 5800000));
    writeLas(dir.filePath("a.laz"), survey(30, 500000, 5800000));
    const QString extension = "_utm";
    writeFile(dir.filePath("CCproject.xml"), projectXml({dir.filePath("a.las"), dir.filePath("a.laz")},
                                                        dir.filePath("out/*.las"), 0, 0, {}, &extension));

    const ProgramRun run = runCindrel({"-f ", dir.filePath("CCproject.xml")});

    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_EQ(readBack(dir.filePath("out/a_utm.las")).size(), 20u);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("1 of 2 output(s) not written"));
}

// An input named twice, under one spelling or another, is read once and said once.
TEST(CindrelRepeatedInput, IsReadOnceAndSaid)
{
    QTemporaryDir dir(scratchTemplate());
    const QString input = dir.filePath("a.las");
    writeLas(input, survey(100, 500000, 5800000));
    const QString again = dir.path() + "/./a.las";

    const ProgramRun one = runCindrel({"-i", input, again, "-o", dir.filePath("dup.las")});
    EXPECT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_EQ(readBack(dir.filePath("dup.las")).size(), 100u);
    EXPECT_EQ(one.err.count("is named twice"), 1) << one.err.toStdString();
    EXPECT_THAT(one.err.toStdString(),
                HasSubstr(QStringLiteral("WARNING: %1: the input is named twice (%2 names the same file): it is read once")
                              .arg(input, again)
                              .toStdString()));

    const ProgramRun each = runCindrel({"-i", input, input, "-o", dir.filePath("*.txt")});
    EXPECT_EQ(each.exitCode, 0) << each.err.toStdString();
    EXPECT_EQ(readFile(dir.filePath("a_exported.txt")).count('\n'), 100);
    EXPECT_THAT(each.err.toStdString(), Not(HasSubstr("not written")));

    const ProgramRun cache = runCindrel({"-i", input, input, "-o", dir.filePath("dup.cache")});
    EXPECT_EQ(cache.exitCode, 0) << cache.err.toStdString();
    const auto box = CacheBoxFile::read(dir.filePath("dup.box"));
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->pointsCount, 100u);
}

// A cache pattern writes one cache per input, each of the input's name; an input without points
// is named as not written, the others are.
TEST(CindrelCachePattern, WritesACachePerInputAndNamesTheOneNotWritten)
{
    QTemporaryDir dir(scratchTemplate());
    QDir(dir.path()).mkpath("out");
    writeLas(dir.filePath("north.las"), survey(120, 500000, 5800000));
    writeLas(dir.filePath("south.las"), survey(80, 500000, 5700000));
    writeFile(dir.filePath("empty.txt"), "");

    const ProgramRun run = runCindrel({"-i", dir.filePath("north.las"), dir.filePath("empty.txt"),
                                       dir.filePath("south.las"), "-o", dir.filePath("out/*.cache")});

    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    const auto north = CacheBoxFile::read(dir.filePath("out/north_exported.box"));
    const auto south = CacheBoxFile::read(dir.filePath("out/south_exported.box"));
    ASSERT_TRUE(north.has_value());
    ASSERT_TRUE(south.has_value());
    EXPECT_EQ(north->pointsCount, 120u);
    EXPECT_EQ(south->pointsCount, 80u);
    EXPECT_TRUE(QFile::exists(dir.filePath("out/north_exported.hdr")));
    for (const QString& file : QDir(dir.filePath("out")).entryList(QDir::Files))
        EXPECT_TRUE(file.startsWith("north_exported") || file.startsWith("south_exported")) << file.toStdString();
    // "written" names the files on disk: no file bears a cache's output name.
    EXPECT_THAT(run.err.toStdString(),
                HasSubstr(QStringLiteral("ERROR: 1 of 3 output(s) not written: %1 (of %2); written: %3.box and "
                                         "%3_*.cache (of %4), %5.box and %5_*.cache (of %6)")
                              .arg(dir.filePath("out/empty_exported.cache"), dir.filePath("empty.txt"),
                                   dir.filePath("out/north_exported"), dir.filePath("north.las"),
                                   dir.filePath("out/south_exported"), dir.filePath("south.las"))
                              .toStdString()));
}

// A cache's files take the whole name given, dots and all: inputs whose names differ after their
// first dot get caches of their own, and a later run of one leaves the other's cache alone.
TEST(CindrelCachePattern, ACacheTakesTheWholeNameGiven)
{
    QTemporaryDir dir(scratchTemplate());
    QDir(dir.path()).mkpath("out");
    writeLas(dir.filePath("scan.2023.las"), survey(10, 500000, 5800000));
    writeLas(dir.filePath("scan.2024.las"), survey(30, 500000, 5800000));
    // A cache written before names were whole (site.v2.cache was then the cache "site").
    writeFile(dir.filePath("site.box"), "old");

    const ProgramRun both = runCindrel(
        {"-i", dir.filePath("scan.2023.las"), dir.filePath("scan.2024.las"), "-o", dir.filePath("out/*.cache")});
    ASSERT_EQ(both.exitCode, 0) << both.err.toStdString();
    EXPECT_THAT(both.err.toStdString(), Not(HasSubstr("not written")));
    const auto box2023 = [&] { return CacheBoxFile::read(dir.filePath("out/scan.2023_exported.box")); };
    ASSERT_TRUE(box2023().has_value());
    EXPECT_EQ(box2023()->pointsCount, 10u);
    const QByteArray before = readFile(dir.filePath("out/scan.2023_exported.box"));
    for (const QString& file : QDir(dir.filePath("out")).entryList(QDir::Files))
        EXPECT_TRUE(file.startsWith("scan.2023_exported") || file.startsWith("scan.2024_exported")) << file.toStdString();

    const ProgramRun later = runCindrel({"-i", dir.filePath("scan.2024.las"), "-o", dir.filePath("out/*.cache")});
    ASSERT_EQ(later.exitCode, 0) << later.err.toStdString();
    EXPECT_EQ(readFile(dir.filePath("out/scan.2023_exported.box")), before);
    EXPECT_EQ(CacheBoxFile::read(dir.filePath("out/scan.2024_exported.box"))->pointsCount, 30u);

    // One output of a dotted name; the viewer's check takes the cache by that name whole, and
    // the earlier cache of the name's first part is left as it was.
    const ProgramRun one = runCindrel({"-i", dir.filePath("scan.2024.las"), "-o", dir.filePath("site.v2.cache")});
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_EQ(readFile(dir.filePath("site.box")), QByteArray("old"));
    EXPECT_EQ(CacheBoxFile::read(dir.filePath("site.v2.box"))->pointsCount, 30u);
    EXPECT_TRUE(QFile::exists(dir.filePath("site.v2_0_0_0.cache")));
    const CacheCheck::Verdict verdict = CacheCheck::check(dir.path(), "site.v2");
    EXPECT_TRUE(verdict.whole()) << verdict.text().toStdString();

    // The suffix in any case, as it chose the cache: X.CACHE is the cache X.
    for (const char* output : {"X.CACHE", "out/*.Cache"}) {
        SCOPED_TRACE(output);
        const ProgramRun upper = runCindrel({"-i", dir.filePath("scan.2024.las"), "-o", dir.filePath(output)});
        ASSERT_EQ(upper.exitCode, 0) << upper.err.toStdString();
        const QString stem = dir.filePath(QString(output) == "X.CACHE" ? "X" : "out/scan.2024_exported");
        EXPECT_EQ(CacheBoxFile::read(stem + ".box")->pointsCount, 30u);
        EXPECT_TRUE(QFile::exists(stem + "_0_0_0.cache"));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("X.CACHE.box")));
    EXPECT_FALSE(QFile::exists(dir.filePath("out/scan.2024_exported.Cache.box")));
}

// One file is one input however it is named: a hard link, a symbolic link, another spelling.
TEST(CindrelRepeatedInput, AFileUnderAnotherNameIsReadOnce)
{
    QTemporaryDir dir(scratchTemplate());
    const QString input = dir.filePath("a.las");
    writeLas(input, survey(100, 500000, 5800000));
    const QString hard = dir.filePath("hard.las");
    const QString soft = dir.filePath("soft.las");
    ASSERT_EQ(::link(LocalPath::toBytes(input).constData(), LocalPath::toBytes(hard).constData()), 0);
    ASSERT_TRUE(QFile::link(input, soft));
    // A copy is another file, whatever it holds.
    ASSERT_TRUE(QFile::copy(input, dir.filePath("copy.las")));

    const ProgramRun run =
        runCindrel({"-i", input, hard, soft, dir.filePath("copy.las"), "-o", dir.filePath("d.las")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readBack(dir.filePath("d.las")).size(), 200u);
    EXPECT_EQ(run.err.count("is named twice"), 2) << run.err.toStdString();
    for (const QString& again : {hard, soft})
        EXPECT_THAT(run.err.toStdString(),
                    HasSubstr(QStringLiteral("WARNING: %1: the input is named twice (%2 names the same file): it is "
                                             "read once")
                                  .arg(input, again)
                                  .toStdString()));

    // Nor is an output under another name of an input written over it: each is refused, and
    // the input is as it was.
    const QByteArray before = readFile(input);
    for (const QString& output : {hard, soft}) {
        SCOPED_TRACE(output.toStdString());
        const ProgramRun over = runCindrel({"-i", input, "-o", output});
        EXPECT_EQ(over.exitCode, 3) << over.err.toStdString();
        EXPECT_THAT(over.err.toStdString(),
                    HasSubstr((output + ": is also an input; nothing is converted").toStdString()));
        EXPECT_EQ(readFile(input), before);
        EXPECT_EQ(readFile(hard), before);
    }
}

// An output an unreadable input stops is said not written, in every format, naming the input;
// that an earlier file is kept is said only where there is one, and it is kept as it was.
TEST(CindrelOutputNotWritten, IsSaidAndAnEarlierFileOnlyWhereThereIsOne)
{
    QTemporaryDir dir(scratchTemplate());
    writeFile(dir.filePath("plain.txt"), "1 2 3\n4 5 6\n7 8 9.5\n");
    const QString missing = dir.filePath("missing.las");
    struct Case {
        const char* output;
        const char* earlierFile; // the file an earlier run of the output left
        const char* kept;
    };
    const Case cases[] = {{"new2.las", "new2.las", "an earlier file of this name is kept"},
                          {"new2.txt", "new2.txt", "an earlier file of this name is kept"},
                          {"new2.cache", "new2.box", "an earlier cache of this name is kept"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const QString output = dir.filePath(c.output);
        const QString notWritten =
            QStringLiteral("ERROR: %1: not written: %2 could not be read").arg(output, missing);
        for (bool earlier : {false, true}) {
            if (earlier)
                writeFile(dir.filePath(c.earlierFile), "earlier");
            const ProgramRun run = runCindrel({"-i", dir.filePath("plain.txt"), missing, "-o", output});
            EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
            const QString said = earlier ? notWritten + "; " + c.kept : notWritten;
            EXPECT_TRUE(run.errLines().contains(said)) << run.err.toStdString();
            EXPECT_FALSE(run.err.contains("earlier") && !earlier) << run.err.toStdString();
            if (earlier) {
                EXPECT_EQ(readFile(dir.filePath(c.earlierFile)), QByteArray("earlier"));
            } else {
                EXPECT_FALSE(QFile::exists(dir.filePath(c.earlierFile)));
            }
        }
    }
}

} // namespace
