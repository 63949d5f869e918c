// The user's marker groups in groups.dat: the first run, "Default" on first need, existing
// groups winning, exact names, the colour line, removal, names that would break the line,
// and a file that cannot be written.
#include "MarkersTestSupport.h"

#include "support/FileSizeLimit.h"
#include "support/HostileFiles.h"
#include "support/SystemErrorText.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <cerrno>

namespace {

class MarkerGroupsTest : public ::testing::Test, public MarkersStage {
protected:
    QByteArray groupsFile() const
    {
        QFile f(groups.pathToFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }
};

TEST_F(MarkerGroupsTest, FirstRunMakesTheFolderAndDefaultComesOnFirstNeed)
{
    EXPECT_EQ(groups.pathToFile(), dir.path() + "/home/Layouts/MarkerGroups/groups.dat");
    EXPECT_TRUE(QFileInfo(dir.path() + "/home/Layouts/MarkerGroups").isDir());
    EXPECT_TRUE(groups.getMarkerGroupsNames().isEmpty());
    QStringList announced;
    groups.setGroupAdded([&](const QString& name) { announced << name; });
    EXPECT_TRUE(announced.isEmpty());

    const MarkerGroup def = groups.getMarkerGroup(QString());
    EXPECT_EQ(def.name, "Default");
    EXPECT_EQ(groupsFile(), "Default|255;0;0;255|1|1\r\n");
    EXPECT_EQ(announced, QStringList{"Default"});
    EXPECT_FALSE(groups.addMarkerGroup(QString()));
    EXPECT_EQ(groups.getMarkerGroupsNames(), QStringList{"Default"});

    // Exact names only; an unknown one has no name and no valid colour.
    const MarkerGroup lower = groups.getMarkerGroup(QStringLiteral("default"));
    EXPECT_TRUE(lower.name.isEmpty());
    EXPECT_FALSE(lower.lineColor.isValid());
}

TEST_F(MarkerGroupsTest, ExistingGroupsWinChangesReachTheFileAndAreReadNextRun)
{
    ASSERT_TRUE(groups.addMarkerGroup(QStringLiteral("Roads"), QColor(10, 20, 30), 3, false));
    EXPECT_FALSE(groups.addMarkerGroup(QStringLiteral("Roads"), QColor(1, 2, 3), 5, true));
    EXPECT_EQ(groups.getMarkerGroup(QStringLiteral("Roads")).lineColor, QColor(10, 20, 30));
    ASSERT_TRUE(groups.addMarkerGroup(QStringLiteral("Łąki")));
    groups.setMarkerGroupColor(QStringLiteral("Roads"), QColor(0, 128, 255, 200));
    groups.setMarkerGroupLabelsOn(QStringLiteral("Łąki"), false);
    groups.setMarkerGroupColor(QStringLiteral("none"), QColor(1, 1, 1));
    EXPECT_EQ(groupsFile(), "Roads|0;128;255;200|3|0\r\n\xA3\xB9ki|255;0;0;255|1|0\r\n");

    MarkerGroupsProperties nextRun(dir.path() + "/home", notifier);
    EXPECT_EQ(nextRun.getMarkerGroupsNames(), (QStringList{"Roads", "Łąki"}));
    EXPECT_EQ(nextRun.getMarkerGroup(QStringLiteral("Roads")).lineWidth, 3);
    EXPECT_FALSE(nextRun.getMarkerGroup(QStringLiteral("Łąki")).labelsOn);

    EXPECT_TRUE(groups.removeMarkerGroup(QStringLiteral("Roads")));
    EXPECT_FALSE(groups.removeMarkerGroup(QStringLiteral("Roads")));
    EXPECT_TRUE(groups.removeMarkerGroup(QStringLiteral("Łąki")));
    EXPECT_EQ(groupsFile(), "");
}

// Windows-1250 lacks these: the file turns to UTF-8 and every name stays itself through
// additions, changes, removals and the next run; a file of names it holds stays Windows-1250.
TEST_F(MarkerGroupsTest, NamesWindows1250LacksAreKeptExactly)
{
    const QStringList names{QStringLiteral("東京"), QStringLiteral("Señales"), QStringLiteral("Ærø")};
    for (const QString& name : names) {
        ASSERT_TRUE(groups.addMarkerGroup(name, QColor(0, 0, 255), 2, false)) << name.toStdString();
        EXPECT_FALSE(groups.addMarkerGroup(name)) << "twice: " << name.toStdString();
    }
    EXPECT_EQ(groups.getMarkerGroupsNames(), names);
    groups.setMarkerGroupColor(names[0], QColor(0, 128, 255, 200));
    groups.setMarkerGroupLabelsOn(names[2], true);
    EXPECT_EQ(groupsFile(), QByteArray("\xEF\xBB\xBF") + QStringLiteral("東京|0;128;255;200|2|0\r\nSeñales|0;0;255;255|2|0\r\n"
                                                                     "Ærø|0;0;255;255|2|1\r\n")
                                                          .toUtf8());

    MarkerGroupsProperties nextRun(dir.path() + "/home", notifier);
    EXPECT_EQ(nextRun.getMarkerGroupsNames(), names);
    EXPECT_EQ(nextRun.getMarkerGroup(names[0]).lineColor, QColor(0, 128, 255, 200));
    EXPECT_TRUE(nextRun.getMarkerGroup(names[2]).labelsOn);
    EXPECT_TRUE(nextRun.removeMarkerGroup(names[1]));
    EXPECT_EQ(nextRun.getMarkerGroupsNames(), (QStringList{names[0], names[2]}));
    EXPECT_TRUE(nextRun.removeMarkerGroup(names[0]));
    EXPECT_TRUE(nextRun.removeMarkerGroup(names[2]));
    ASSERT_TRUE(nextRun.addMarkerGroup(QStringLiteral("Łąki")));
    EXPECT_EQ(groupsFile(), "\xA3\xB9ki|255;0;0;255|1|1\r\n");
}

// A name from a file holding "|" or a line break would make its own fields or lines.
TEST_F(MarkerGroupsTest, NamesAreCleanedOfWhatWouldBreakTheirLine)
{
    ASSERT_TRUE(groups.addMarkerGroup(QStringLiteral("a|255;255;255;255|9|0\r\nInjected")));
    EXPECT_EQ(groups.getMarkerGroupsNames(), QStringList{"a_255;255;255;255_9_0__Injected"});
    EXPECT_EQ(groupsFile(), "a_255;255;255;255_9_0__Injected|255;0;0;255|1|1\r\n");

    // A lone carriage return inside a line of the file is read as the writer stores it, so
    // the group keeps its name through the next change and run.
    QFile f(groups.pathToFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("Old\rRoads|1;2;3;255|2|0\r\n");
    f.close();
    MarkerGroupsProperties read(dir.path() + "/home", notifier);
    EXPECT_EQ(read.getMarkerGroupsNames(), QStringList{"Old_Roads"});
    ASSERT_TRUE(read.addMarkerGroup(QStringLiteral("New")));
    MarkerGroupsProperties nextRun(dir.path() + "/home", notifier);
    EXPECT_EQ(nextRun.getMarkerGroupsNames(), (QStringList{"Old_Roads", "New"}));

    // A Windows-1250 name whose bytes are the UTF-8 mark's keeps its name as the first line.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("\xEF\xBB\xBFmark|1;2;3;255|2|0\r\n");
    f.close();
    const QString marked = QString::fromUtf8("\xC4\x8F\xC2\xBB\xC5\xBCmark"); // "ď»żmark"
    MarkerGroupsProperties first(dir.path() + "/home", notifier);
    ASSERT_EQ(first.getMarkerGroupsNames(), QStringList{"mark"}) << "a UTF-8 file";
    ASSERT_TRUE(first.removeMarkerGroup(QStringLiteral("mark")));
    ASSERT_TRUE(first.addMarkerGroup(marked));
    MarkerGroupsProperties second(dir.path() + "/home", notifier);
    EXPECT_EQ(second.getMarkerGroupsNames(), QStringList{marked});

    // Byte-order marks inside the names of a UTF-8 file are no part of them.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF" "A" "\xEF\xBB\xBF" "|1;2;3;255|2|0\r\n");
    f.close();
    MarkerGroupsProperties marks(dir.path() + "/home", notifier);
    EXPECT_EQ(marks.getMarkerGroupsNames(), QStringList{"A"});
    ASSERT_TRUE(marks.addMarkerGroup(QStringLiteral("B")));
    MarkerGroupsProperties afterMarks(dir.path() + "/home", notifier);
    EXPECT_EQ(afterMarks.getMarkerGroupsNames(), (QStringList{"A", "B"}));
}

TEST_F(MarkerGroupsTest, AFileThatCannotBeWrittenKeepsTheGroupsAndWarns)
{
    ASSERT_TRUE(groups.addMarkerGroup(QStringLiteral("Kept")));
    // A folder where the file should be: neither the temporary's rename nor a read works.
    QFile::remove(groups.pathToFile());
    ASSERT_TRUE(QDir().mkpath(groups.pathToFile()));
    ASSERT_TRUE(groups.addMarkerGroup(QStringLiteral("New")));
    EXPECT_EQ(groups.getMarkerGroupsNames(), (QStringList{"Kept", "New"}));
    ASSERT_FALSE(notifier.statuses.isEmpty());
    EXPECT_EQ(notifier.statuses.last().level, mlWarning);
    EXPECT_TRUE(notifier.statuses.last().text.contains(QDir::toNativeSeparators(groups.pathToFile())));
}

// The disk fills up while groups.dat is rewritten: a warning names the file and the reason,
// the groups stay in memory, and the earlier file is kept byte for byte.
TEST_F(MarkerGroupsTest, ARewriteThatRunsOutOfDiskWarnsAndKeepsTheEarlierFile)
{
    ASSERT_TRUE(groups.addMarkerGroup(QStringLiteral("Słupy"), QColor(10, 20, 30), 3, false));
    const QByteArray earlier = groupsFile();
    {
        const vxtest::FileSizeLimit disk(earlier.size() + 10);
        ASSERT_TRUE(disk.active());
        ASSERT_TRUE(groups.addMarkerGroup(QStringLiteral("Drogi gminne")));
    }
    EXPECT_EQ(groups.getMarkerGroupsNames(), (QStringList{"Słupy", "Drogi gminne"}));
    ASSERT_FALSE(notifier.statuses.isEmpty());
    EXPECT_EQ(notifier.statuses.last().level, mlWarning);
    EXPECT_EQ(notifier.statuses.last().text, "The marker groups could not be saved to "
                                                 + QDir::toNativeSeparators(groups.pathToFile())
                                                 + ": write failed (" + vxtest::systemErrorText(EFBIG) + ")");
    EXPECT_EQ(groupsFile(), earlier);
    EXPECT_EQ(QDir(QFileInfo(groups.pathToFile()).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"groups.dat"});
}

// groups.dat is read when the window is built: a pipe in its place must not hold it, a
// device must not be read, and a file of gigabytes is no groups file. The pipe and the device
// are never written; the big file is moved aside whole and the next change starts a new one.
class MarkerGroupsInPlaceOf : public MarkerGroupsTest, public ::testing::WithParamInterface<vxtest::Hostile> {};

TEST_P(MarkerGroupsInPlaceOf, APipeADeviceOrAHugeFileInItsPlaceIsSkippedAndKept)
{
    const vxtest::Hostile kind = GetParam();
    const QString home = dir.filePath(vxtest::hostileName(kind));
    const QString file = home + "/Layouts/MarkerGroups/groups.dat";
    VXTEST_MAKE_HOSTILE_OR_SKIP(kind, file);
    notifier.clear();
    const vxtest::PipeWatchdog watchdog({file});
    MarkerGroupsProperties read(home, notifier);
    EXPECT_FALSE(watchdog.fired()) << "the pipe was opened";
    EXPECT_TRUE(read.getMarkerGroupsNames().isEmpty());
    ASSERT_FALSE(notifier.statuses.isEmpty());
    EXPECT_EQ(notifier.statuses.first().level, mlWarning);
    EXPECT_TRUE(notifier.statuses.first().text.startsWith(QDir::toNativeSeparators(file) + " cannot be used"))
        << notifier.statuses.first().text.toStdString();
    ASSERT_TRUE(read.addMarkerGroup(QStringLiteral("Roads")));
    EXPECT_EQ(read.getMarkerGroupsNames(), QStringList{"Roads"});
    QString what;
    EXPECT_TRUE(vxtest::keptAsMade(kind, file, &what)) << what.toStdString();
    if (kind == vxtest::Hostile::HugeSparse) {
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QByteArray("Roads|255;0;0;255|1|1\r\n"));
    } else {
        EXPECT_TRUE(notifier.statuses.last().text.endsWith("it is left as it is and not written"))
            << notifier.statuses.last().text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, MarkerGroupsInPlaceOf, ::testing::Values(vxtest::Hostile::Pipe, vxtest::Hostile::DeviceLink, vxtest::Hostile::HugeSparse),
                         vxtest::hostileCaseName);

TEST(MarkerGroupColours, TextFormAndItsLimits)
{
    EXPECT_EQ(MarkerGroupsProperties::colorToString(QColor(1, 2, 3, 4)), "1;2;3;4");
    EXPECT_EQ(MarkerGroupsProperties::stringToColor("255;0;0;255"), QColor(255, 0, 0, 255));
    EXPECT_FALSE(MarkerGroupsProperties::stringToColor("x;7;0;255").isValid()) << "a word is no 0";
    EXPECT_FALSE(MarkerGroupsProperties::stringToColor("1.5;7;0;255").isValid());
    EXPECT_FALSE(MarkerGroupsProperties::stringToColor("99999999999;7;0;255").isValid());
    EXPECT_EQ(MarkerGroupsProperties::stringToColor(" 1; 2;3 ;4"), QColor(1, 2, 3, 4));
    EXPECT_FALSE(MarkerGroupsProperties::stringToColor("256;0;0;255").isValid());
    EXPECT_FALSE(MarkerGroupsProperties::stringToColor("1;2;3").isValid());
}

// Widths and labels of a groups.dat from other hands: a width that is no whole number from 1
// (a word, a fraction, 0, an overflow) is the default 1, never 0; labels are off only by "0".
TEST_F(MarkerGroupsTest, WidthsThatAreNoWidthReadAsTheDefault)
{
    QDir().mkpath(QFileInfo(groups.pathToFile()).path());
    QFile file(groups.pathToFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBFwide|1;2;3;4|7|1\r\nword|1;2;3;4|abc|x\r\nhalf|1;2;3;4|2.5|0\r\nnone|1;2;3;4|0|1\r\n"
               "huge|1;2;3;4|99999999999|1\r\n");
    file.close();
    MarkerGroupsProperties read(dir.path() + "/home", notifier);
    const struct {
        const char* name;
        int width;
        bool labels;
    } cases[] = {{"wide", 7, true}, {"word", 1, true}, {"half", 1, false}, {"none", 1, true}, {"huge", 1, true}};
    for (const auto& c : cases) {
        const MarkerGroup g = read.getMarkerGroup(QString::fromLatin1(c.name));
        EXPECT_EQ(g.name, QString::fromLatin1(c.name));
        EXPECT_EQ(g.lineWidth, c.width) << c.name;
        EXPECT_EQ(g.labelsOn, c.labels) << c.name;
    }
}

} // namespace
