// The marker list: ids and how they restart, look-ups, deletion, kind counts, the thirteen
// actions, and the dispatch of Load and Save by the file's extension.
#include "MarkersTestSupport.h"
#include "support/HostileFiles.h"
#include "support/OpenedFiles.h"

#include <QAction>
#include <QSignalSpy>

#include <chrono>
#include <iostream>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

class MarkersListTest : public ::testing::Test, public MarkersStage {};

TEST_F(MarkersListTest, IdsCountOnAfterADeleteByPointerAndRestartWhenEmptiedByIndex)
{
    Marker* a = add(new Marker(QStringLiteral("a"), 0, 0, 0));
    Marker* b = add(new Marker(QStringLiteral("b"), 0, 0, 0));
    Marker* c = add(new Marker(QStringLiteral("c"), 0, 0, 0));
    EXPECT_EQ(a->getId(), 1u);
    EXPECT_EQ(b->getId(), 2u);
    EXPECT_EQ(c->getId(), 3u);
    list.deleteMarker(b);
    list.deleteMarker(b); // no longer listed: nothing happens
    EXPECT_EQ(list.getCount(), 2u);
    EXPECT_EQ(add(new Marker(QStringLiteral("d"), 0, 0, 0))->getId(), 4u);

    EXPECT_EQ(list.getMarkerById(2), nullptr);
    EXPECT_EQ(list.getMarkerById(3), c);
    EXPECT_EQ(list.getMarkerPtr(-1), nullptr);
    EXPECT_EQ(list.getMarkerPtr(3), nullptr);

    while (list.getCount() > 0)
        list.deleteMarker(0);
    EXPECT_EQ(add(new Marker(QStringLiteral("e"), 0, 0, 0))->getId(), 1u);

    // DeleteAll keeps counting; an index off an empty list restarts it.
    list.DeleteAll();
    EXPECT_EQ(add(new Marker(QStringLiteral("f"), 0, 0, 0))->getId(), 2u);
    list.DeleteAll();
    list.deleteMarker(-1);
    EXPECT_EQ(add(new Marker(QStringLiteral("g"), 0, 0, 0))->getId(), 1u);
}

TEST_F(MarkersListTest, FirstOfANameAndKindCounts)
{
    add(marker("same", wkbPoint25D, {{0, 0, 0}}));
    add(marker("same", wkbLineString25D, {{0, 0, 0}, {1, 1, 1}}));
    add(marker("area", wkbPolygon, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}));
    add(new DzMarker(CVector3d(0, 0, 0), CVector3d(0, 0, 1)));
    add(marker("multi", wkbMultiPolygon25D, {{0, 0, 0}}));
    EXPECT_EQ(list.GetMarkerIndex("same"), 0);
    EXPECT_EQ(list.GetMarkerIndex("none"), -1);
    EXPECT_EQ(list.havePointMarker(), 1);
    EXPECT_EQ(list.haveLineStringMarker(), 1);
    EXPECT_EQ(list.havePolygonMarker(), 1);
    EXPECT_EQ(list.havePoint25Marker(), 1);
}

TEST_F(MarkersListTest, ThirteenActionsWithTheirTextsAndIcons)
{
    QStringList iconPaths;
    list.CreateActions([&](const QString& path) {
        iconPaths << path;
        return QIcon();
    });
    const QList<QAction*> actions = list.actions();
    ASSERT_EQ(actions.size(), 13);
    EXPECT_EQ(actions[0]->text(), "Place &point marker");
    EXPECT_EQ(actions[0]->toolTip(), "Place point marker");
    EXPECT_EQ(actions[4]->text(), "Place relative Z marker");
    EXPECT_EQ(actions[12]->text(), "&Sort markers");
    EXPECT_EQ(iconPaths[9], ":/icons/doc/tlo_ciemne/15_delete-all-markers.png");
    EXPECT_EQ(actions[7]->parent(), &list);
}

TEST_F(MarkersListTest, LoadDispatchesByTheExtensionInLowerCase)
{
    QString err;
    EXPECT_EQ(list.Load(path("missing.txt"), err), tvError);
    EXPECT_EQ(err, "File not exists");

    ASSERT_TRUE(write("m.XYZ", "1,2,3\r\n"));
    EXPECT_EQ(list.Load(path("m.XYZ"), err), tvError);
    EXPECT_EQ(notifier.messageTexts(), QStringList{"Information|XYZ format is Write-Only."});

    ASSERT_TRUE(write("m.dat", "DESCRIPTION=Point Feature\r\nNAME=a\r\n1,2,3\r\n"));
    err.clear();
    EXPECT_EQ(list.Load(path("m.dat"), err), tvError);
    EXPECT_EQ(err, "Unable to open file: " + path("m.dat")
                       + "\nIts suffix names no marker file format that is read (.kml, .shp, .txt)");
    err.clear();
    EXPECT_EQ(list.Save(path("m.dat"), err), tvError);

    // A readable file that yields no marker fails without the success line, and says so.
    QSignalSpy success(&list, &MarkersList::statusSuccess);
    ASSERT_TRUE(write("empty.TXT", "# nothing\r\n"));
    EXPECT_EQ(list.Load(path("empty.TXT"), err), tvError);
    EXPECT_EQ(success.size(), 0);
    EXPECT_EQ(err, "No marker was read from " + path("empty.TXT"));
}

// What a project or the load dialog may name where a marker file should be, refused before
// anything is opened and named with the reason: a suffix no marker format has, pipes, a link
// to a device node (the test's own; a device of endless zeros), sparse 2 GB files and a line
// longer than any marker file holds. Nothing is read, no box is shown, no pipe is opened.
TEST_F(MarkersListTest, FilesThatAreNoMarkerFilesAreRefusedWithTheirNameAndReason)
{
    const QString notRegular = "\nIt is not a regular file (a pipe, a device or a folder)";
    const QString tooLarge = "\nAt 2048 MB it is larger than a marker file may be (64 MB)";
    struct Case {
        QString name;
        QString reason;
    };
    std::vector<Case> cases = {
        {"marks.gpkg", "\nIts suffix names no marker file format that is read (.kml, .shp, .txt)"},
        {"pipe.txt", notRegular},
        {"pipe.kml", notRegular},
        {"big.txt", tooLarge},
        {"big.kml", tooLarge},
        {"long.txt", "\nLine 2 is longer than 65536 bytes, which no marker file holds"},
    };
    ASSERT_TRUE(write("marks.gpkg", "SQLite format 3"));
    for (const char* pipe : {"pipe.txt", "pipe.kml"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(pipe)).constData(), 0600), 0);
    for (const char* big : {"big.txt", "big.kml"}) {
        QFile f(path(big));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(2) << 30));
    }
    ASSERT_TRUE(write("long.txt", "DESCRIPTION=Point Feature\nNAME=" + QByteArray(100000, 'n') + "\n1,2,3\n"));
    // Making a device node needs a privilege a test may lack; the case is left out then.
    if (::mknod(QFile::encodeName(path("zeros")).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0) {
        ASSERT_TRUE(QFile::link(path("zeros"), path("device.kml")));
        cases.push_back({"device.kml", notRegular});
    } else {
        std::cerr << "[          ] no device node could be made here: the device case is left out\n";
    }

    vxtest::OpenedFiles opened(QFile::encodeName(dir.path()).toStdString());
    ASSERT_TRUE(opened.watching()) << "no open notices on this system";
    // Lets a load stuck in the open of a pipe go on, so that the test fails instead of hanging.
    const vxtest::PipeWatchdog watchdog({path("pipe.txt"), path("pipe.kml")});
    for (const Case& c : cases) {
        QString err;
        EXPECT_EQ(list.Load(path(c.name), err), tvError) << c.name.toStdString();
        EXPECT_EQ(err, "Unable to " + QString(c.name == "long.txt" ? "read" : "open") + " file: " + path(c.name)
                           + c.reason);
    }
    for (const std::string& name : opened.names())
        EXPECT_TRUE(name == "long.txt" || name == "big.txt") << name << " was opened";
    EXPECT_EQ(list.getCount(), 0u);
    EXPECT_TRUE(notifier.messageTexts().isEmpty()) << notifier.messageTexts().join('\n').toStdString();
}

TEST_F(MarkersListTest, ALoadOfThreeMarkersWithoutDataReportsAndZoomsToAll)
{
    ASSERT_TRUE(write("three.txt", "DESCRIPTION=Point Feature\r\nNAME=a\r\n1,2,3\r\n\r\n"
                                   "DESCRIPTION=Point Feature\r\nNAME=b\r\n4,5,6\r\n\r\n"
                                   "DESCRIPTION=Point Feature\r\nNAME=c\r\n7,8,9\r\n\r\n"));
    QSignalSpy success(&list, &MarkersList::statusSuccess);
    QSignalSpy zoom(&list, &MarkersList::zoomToAll);
    bool hasData = true;
    list.setHasData([&] { return hasData; });
    QString err;
    ASSERT_EQ(list.Load(path("three.txt"), err), tvSuccess);
    ASSERT_EQ(success.size(), 1);
    EXPECT_EQ(success[0][0].toString(), "3 marker(s) loaded");
    EXPECT_EQ(zoom.size(), 0);

    hasData = false;
    ASSERT_EQ(list.Load(path("three.txt"), err), tvSuccess);
    EXPECT_EQ(zoom.size(), 1);
    EXPECT_EQ(list.getCount(), 6u);
    EXPECT_EQ(sink.markerFiles(), QStringList{path("three.txt")});
}

TEST(MarkersListStatic, SuffixGoesBeforeTheExtensionAndGeographicZeroIsInvalid)
{
    QString name = QStringLiteral("/data/survey.v2/m.shp");
    MarkersList::addSuffix(name, QStringLiteral("_point"));
    EXPECT_EQ(name, "/data/survey.v2/m_point.shp");

    EXPECT_FALSE(MarkersList::ValidWGSCoords(0.000001, 0.000002));
    EXPECT_FALSE(MarkersList::ValidWGSCoords(0, 0));
    EXPECT_TRUE(MarkersList::ValidWGSCoords(0.00002, 0));
    EXPECT_TRUE(MarkersList::ValidWGSCoords(0, -0.00001));
}

} // namespace
