// The marker text format and the XYZ list, byte for byte: blocks of each kind, Windows-1250
// names, rounding, the XYZ header; and the reader's tolerance of what other hands write.
#include "MarkersTestSupport.h"

#include "Common/PathCodec.h"
#include "support/FileSizeLimit.h"
#include "support/SystemErrorText.h"

#include <QDir>
#include <QSignalSpy>

#include <iterator>
#include <cerrno>
#include <cstring>

namespace {

class MarkerTextFile : public ::testing::Test, public MarkersStage {
protected:
    MarkerTextFile() { coords.SetOrigin(500000, 400000, 0); }
    // The markers read from `bytes`, in list order.
    std::vector<Marker*> readBack(const QByteArray& bytes, TevStatus expected = tvSuccess)
    {
        EXPECT_TRUE(write("in.txt", bytes));
        QString err;
        const unsigned before = list.getCount();
        EXPECT_EQ(list.Load(path("in.txt"), err), expected) << err.toStdString();
        lastError = err;
        std::vector<Marker*> read;
        for (unsigned i = before; i < list.getCount(); ++i)
            read.push_back(list.getMarkerPtr(int(i)));
        return read;
    }
    QString lastError;
};

TEST_F(MarkerTextFile, PointBlockIsExact)
{
    Marker* p = add(new Marker(QStringLiteral("P1"), 123.4567, 1.0004, 101.25));
    p->SetGroup(QString());
    QString err;
    ASSERT_EQ(list.Save(path("p.txt"), err), tvSuccess);
    EXPECT_EQ(read("p.txt"), "DESCRIPTION=Point Feature\r\nNAME=P1\r\nGROUP=Default\r\nGROUP_COLOR=255;0;0;255\r\n"
                             "GROUP_LINES_WIDTH=1\r\nGROUP_MARKER_NAMES=Show\r\n500123.457,400001.000,101.250\r\n\r\n");
}

TEST_F(MarkerTextFile, EveryKindInListOrderWithWindows1250Names)
{
    groups.addMarkerGroup(QStringLiteral("Pola"), QColor(0, 128, 0, 255), 2, false);
    add(marker("Łódź", wkbPolygon25D, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, "Pola"));
    add(marker("road", wkbLineString25D, {{0.0004, 0, 1}, {2, 0.0006, 1}, {3, 1, 1}}));
    add(new DzMarker(CVector3d(0.0004, 0, 10.1234), CVector3d(1, 1, 12.5)))->SetName("dZ 2.38");
    add(marker("multi", wkbMultiPolygon25D, {{0, 0, 0}}));
    QString err;
    ASSERT_EQ(list.Save(path("all.txt"), err), tvSuccess);
    const QByteArray head = "GROUP=Pola\r\nGROUP_COLOR=0;128;0;255\r\nGROUP_LINES_WIDTH=2\r\nGROUP_MARKER_NAMES=Hide\r\n";
    const QByteArray def = "GROUP=Default\r\nGROUP_COLOR=255;0;0;255\r\nGROUP_LINES_WIDTH=1\r\nGROUP_MARKER_NAMES=Show\r\n";
    EXPECT_EQ(read("all.txt"),
              "DESCRIPTION=Area Type\r\nNAME=\xA3\xF3" "d\x9F\r\n" + head
                  + "CLOSED=YES\r\nPERIMETER=4.000 m\r\nENCLOSED_AREA=1.000 sq m\r\n"
                    "500000.000,400000.000,0.000\r\n500001.000,400000.000,0.000\r\n500001.000,400001.000,0.000\r\n"
                    "500000.000,400001.000,0.000\r\n500000.000,400000.000,0.000\r\n\r\n"
                    "DESCRIPTION=Unknown LineString Type\r\nNAME=road\r\n"
                  + def
                  + "500000.000,400000.000,1.000\r\n500002.000,400000.001,1.000\r\n500003.000,400001.000,1.000\r\n\r\n"
                    "DESCRIPTION=Multi Point Feature\r\nNAME=dZ 2.38\r\n"
                  + def + "500000.000,400000.000,10.123\r\n500001.000,400001.000,12.500\r\n\r\n");
}

TEST_F(MarkerTextFile, XyzHeaderCountsPointsAndAreasThenEveryVertex)
{
    add(new Marker(QStringLiteral("p1"), 1, 2, 3));
    add(new Marker(QStringLiteral("p2"), 4, 5, 6));
    add(marker("a", wkbPolygon25D, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}));
    for (int i = 0; i < 3; ++i)
        add(marker("l", wkbLineString25D, {{0, 0, 0}, {1, 0, 0}}));
    QString err;
    ASSERT_EQ(list.Save(path("m.xyz"), err), tvSuccess);
    const QByteArray line = "500000.000,400000.000,0.000\r\n500001.000,400000.000,0.000\r\n\r\n";
    EXPECT_EQ(read("m.xyz"), "# line starting with # is a comment\r\n# point markers=2\r\n# linear markers=1\r\n"
                             "500001.000,400002.000,3.000\r\n500004.000,400005.000,6.000\r\n"
                             "500000.000,400000.000,0.000\r\n500001.000,400000.000,0.000\r\n"
                             "500001.000,400001.000,0.000\r\n500000.000,400000.000,0.000\r\n\r\n"
                                 + line + line + line);
}

// A name the code page lacks makes the file UTF-8 behind the mark, on a comment line of its
// own; names with line breaks are written on one line and named in the report, as are
// markers without the vertices of their kind, which are left out. The XYZ list holds no
// names and says nothing of them.
TEST_F(MarkerTextFile, WhatCannotBeWrittenAsItIsIsNamed)
{
    add(new Marker(QStringLiteral("東京"), 1, 2, 3));
    add(new Marker(QStringLiteral("two\nlines"), 1, 2, 3));
    add(marker("flat multipoint", wkbMultiPoint, {}));
    QString err;
    ASSERT_EQ(list.Save(path("x.txt"), err), tvSuccessWithInfo);
    EXPECT_EQ(err, "Names written on one line, with \"_\" for their line breaks: \"two_lines\"; "
                   "Markers without the points of their kind, not written: \"flat multipoint\"")
        << "one line for the status line, names as the file holds them";
    EXPECT_TRUE(read("x.txt").startsWith("\xEF\xBB\xBF# names in UTF-8\r\nDESCRIPTION=Point Feature\r\nNAME="
                                         + QStringLiteral("東京").toUtf8() + "\r\n"));
    EXPECT_TRUE(read("x.txt").contains("\r\nNAME=two_lines\r\nGROUP=Default\r\n"));
    EXPECT_FALSE(read("x.txt").contains("Multi"));

    list.deleteMarker(2);
    err.clear();
    ASSERT_EQ(list.Save(path("x.xyz"), err), tvSuccess) << err.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
}

TEST_F(MarkerTextFile, AFileThatCannotBeMadeIsNamed)
{
    add(new Marker(QStringLiteral("p"), 1, 2, 3));
    QString err;
    EXPECT_EQ(list.Save(path("no/such/folder/m.txt"), err), tvError);
    EXPECT_EQ(err, "Unable to write file " + path("no/such/folder/m.txt") + ": cannot create a temporary file in "
                       + path("no/such/folder") + " (" + vxtest::systemErrorText(ENOENT) + ")");
}

// The disk fills up while a marker file is saved over an earlier one: the save fails with the
// file and the reason, and the earlier file stays byte for byte, with nothing beside it.
TEST_F(MarkerTextFile, ASaveThatRunsOutOfDiskFailsAndKeepsTheEarlierFile)
{
    for (int i = 0; i < 40; ++i)
        add(marker(QStringLiteral("Słup %1").arg(i), wkbLineString25D, {{0, 0, 310.5 + i}, {5, 0, 1980.25}}));
    for (const char* name : {"pomiary.txt", "pomiary.xyz"}) {
        SCOPED_TRACE(name);
        QString err;
        ASSERT_EQ(list.Save(path(QString("roomy-") + name), err), tvSuccess) << err.toStdString();
        const qint64 complete = read(QString("roomy-") + name).size();
        QTemporaryDir full;
        const QString file = full.filePath(name);
        const QByteArray earlier = "DESCRIPTION=Point Feature\r\nNAME=earlier\r\n500000.000,400000.000,0.000\r\n\r\n";
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(earlier) == earlier.size());
        }
        for (const qint64 limit : {qint64(0), complete / 2, complete - 1}) {
            TevStatus saved = tvSuccess;
            {
                const vxtest::FileSizeLimit disk(limit);
                ASSERT_TRUE(disk.active());
                saved = list.Save(file, err);
            }
            EXPECT_EQ(saved, tvError) << limit;
            EXPECT_EQ(err, "Unable to write file " + file + ": write failed (" + vxtest::systemErrorText(EFBIG) + ")");
            QFile kept(file);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), earlier) << limit;
            EXPECT_EQ(QDir(full.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{name});
        }
    }
}

TEST_F(MarkerTextFile, ReadsBackWithGroupsAndAreas)
{
    add(marker("field", wkbPolygon25D, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, "Fields"));
    groups.addMarkerGroup(QStringLiteral("Fields"), QColor(1, 2, 3, 4), 4, false);
    add(marker("road", wkbLineString25D, {{0, 0, 0}, {5, 0, 0}, {5, 5, 1}}));
    QString err;
    ASSERT_EQ(list.Save(path("rt.txt"), err), tvSuccess);
    const std::vector<Marker*> read = readBack(this->read("rt.txt"));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->GetName(), "field");
    EXPECT_EQ(read[0]->groupField(), "Fields");
    EXPECT_TRUE(read[0]->IsPolygonMarker());
    EXPECT_EQ(read[0]->GetCoordsNumber(), 4);
    // A line comes back a line of the same vertices.
    EXPECT_TRUE(read[1]->IsLineStringMarker());
    ASSERT_EQ(read[1]->GetCoordsNumber(), 3);
    EXPECT_EQ(read[1]->GetCoords()[1].getX(), 5);
    EXPECT_EQ(read[1]->GetCoords()[2].getY(), 5);
    EXPECT_EQ(read[1]->GetCoords()[2].getZ(), 1);
    EXPECT_EQ(read[1]->groupField(), "Default");
    EXPECT_EQ(groups.getMarkerGroup(QStringLiteral("Fields")).lineWidth, 4);
}

TEST_F(MarkerTextFile, ReaderToleratesOtherHands)
{
    const QByteArray longName(2000, 'n');
    const std::vector<Marker*> read = readBack(
        "# comment\nnoise\n"
        "DESCRIPTION=Point Feature\nNAME=A\nGROUP=  Two   Words \nGROUP_COLOR=9;9;9;255\n"
        "GROUP_LINES_WIDTH=2\nGROUP_MARKER_NAMES=Hide\n10 20\n10;20;30;40\n"
        "DESCRIPTION=Point Feature\r\nNAME=" + longName + "\r\n1,2,3\r\n\r\n"
        "DESCRIPTION=Multi Point Feature\r\nNAME=cut before a vertex\r\n",
        tvSuccessWithInfo);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(lastError, path("in.txt") + ": blocks without a vertex were not read: line 15 (\"cut before a vertex\")");
    EXPECT_EQ(read[0]->GetName(), "A");
    EXPECT_EQ(read[0]->groupField(), "  Two   Words ") << "a group's name is read as it is written";
    ASSERT_EQ(read[0]->GetCoordsNumber(), 1);
    EXPECT_EQ(read[0]->GetCoords()[0].getX(), 10 - 500000);
    EXPECT_EQ(read[0]->GetCoords()[0].getZ(), 30);
    EXPECT_EQ(read[1]->GetName(), QString::fromLatin1(longName));
    EXPECT_FALSE(groups.getMarkerGroup(QStringLiteral("  Two   Words ")).labelsOn);
}

// "nan", "inf" and numbers beyond a double read as non-finite numbers by the C library;
// such vertices are skipped and counted, and never set the origin. A number too close to 0
// for a double reads as 0.
TEST(MarkerTextFileOrigin, NonFiniteVerticesAreSkippedAndTheFirstGoodOneSetsTheOrigin)
{
    MarkersStage s;
    ASSERT_TRUE(s.write("nan.txt", "DESCRIPTION=Point Feature\nNAME=a\nnan,1,2\n1e999,1,2\n1,-1.5e400,2\n"
                                   "1,2,1000000000000000000000000000000000000000000000000000000000000000000000000"
                                   "0000000000000000000000000000000000000000000000000000000000000000000000000000"
                                   "0000000000000000000000000000000000000000000000000000000000000000000000000000"
                                   "0000000000000000000000000000000000000000000000000000000000000000000000000000"
                                   "0000000000000000000000\n"
                                   "512345.6,6123456.7,88.2\ninf,0,0\n512345.6,6123456.7,0.5e-999\n\n"));
    QString err;
    ASSERT_EQ(s.list.Load(s.path("nan.txt"), err), tvSuccessWithInfo);
    EXPECT_TRUE(err.contains("5 vertices")) << err.toStdString();
    EXPECT_EQ(s.coords.GetOrigin(), CVector3d(512000, 6123000, 0));
    ASSERT_EQ(s.list.getCount(), 1u);
    ASSERT_EQ(s.list.getMarkerPtr(0)->GetCoordsNumber(), 2);
    EXPECT_NEAR(s.list.getMarkerPtr(0)->GetCoords()[0].getY(), 456.7, 1e-6);
    EXPECT_EQ(s.list.getMarkerPtr(0)->GetCoords()[1].getZ(), 0);
}

TEST(MarkerTextFileNames, Windows1250NamesReadBack)
{
    MarkersStage s;
    ASSERT_TRUE(s.write("pl.txt", "DESCRIPTION=Point Feature\r\nNAME=\xA3\xF3" "d\x9F\r\nGROUP=\xA3\xB9ki\r\n"
                                  "GROUP_COLOR=0;0;255;255\r\nGROUP_LINES_WIDTH=1\r\nGROUP_MARKER_NAMES=Show\r\n1,2,3\r\n"));
    QString err;
    ASSERT_EQ(s.list.Load(s.path("pl.txt"), err), tvSuccess);
    EXPECT_EQ(s.list.getMarkerPtr(0)->GetName(), "Łódź");
    EXPECT_EQ(s.list.getMarkerPtr(0)->groupField(), "Łąki");
    EXPECT_EQ(s.groups.getMarkerGroup(QStringLiteral("Łąki")).lineColor, QColor(0, 0, 255));
}

// Names with line breaks (LF, CR, CR LF), "|" and letters of every script, on markers of
// every kind at a survey's real heights: saved as text and read into a fresh program, every
// marker comes back with its vertices, its name on one line and its group with the group's
// looks. Each name stays on its "NAME=" or "GROUP=" line: no line of the file is anything but
// a key, a vertex, a comment or empty.
TEST(MarkerTextFileNames, EveryNameStaysOnItsLineAndEveryVertexAndGroupComesBack)
{
    const struct {
        const char* name;
        const char* group;
    } cases[] = {
        {"two\nlines", "line\nbreak"},
        {"carriage\rreturn", "cr\rgroup"},
        {"dos\r\nline", "dos\r\ngroup"},
        {"bar|in name", "bar|group"},
        {"Ελληνικά σημεία", "Ομάδα"},
        {"Кириллица", "Группа точек"},
        {"東京タワー", "測量点"},
        {"🚩 flag\n🏔 peak", "🚩"},
    };
    const OGRwkbGeometryType kinds[] = {wkbPoint25D, wkbPolygon25D, wkbLineString25D, wkbMultiPoint25D};
    MarkersStage writer;
    writer.coords.SetOrigin(512000, 5403000, 0);
    std::vector<Marker> written;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString group = QString::fromUtf8(cases[i].group);
        writer.groups.addMarkerGroup(group, QColor(10 * i, 255 - 10 * i, 128, 255), i + 1, i % 2 == 0);
        const double z = 300 + 200 * i;
        Marker* m = writer.add(MarkersStage::marker(QString::fromUtf8(cases[i].name), kinds[i % 4],
                                                    {{100.5 + i, 200.25, z}, {110.5 + i, 200.25, z + 1.5},
                                                     {110.5 + i, 210.25, z + 3}, {100.5 + i, 200.25, z}},
                                                    group));
        if (m->IsPointMarker())
            m->setCordVector({m->coords().front()});
        if (m->IsMultiPoint25Marker())
            m->setCordVector({m->coords()[0], m->coords()[1]});
        written.push_back(*m);
    }
    QString err;
    ASSERT_EQ(writer.list.Save(writer.path("names.txt"), err), tvSuccessWithInfo) << err.toStdString();
    EXPECT_TRUE(err.contains("\"two_lines\"")) << "the names written otherwise are said";
    EXPECT_FALSE(err.contains('\n') || err.contains('\r')) << err.toStdString();

    const QList<QByteArray> fileLines = writer.read("names.txt").split('\n');
    int names = 0;
    for (QByteArray l : fileLines) {
        l.replace('\r', "");
        const bool key = l.startsWith("DESCRIPTION=") || l.startsWith("NAME=") || l.startsWith("GROUP")
            || l.startsWith("CLOSED=") || l.startsWith("PERIMETER=") || l.startsWith("ENCLOSED_AREA=");
        const bool vertex = l.split(',').size() == 3 && l.at(0) == '5';
        EXPECT_TRUE(key || vertex || l.isEmpty() || l.contains("# names in UTF-8")) << l.toStdString();
        names += l.startsWith("NAME=") ? 1 : 0;
    }
    EXPECT_EQ(names, int(std::size(cases)));

    MarkersStage reader;
    ASSERT_TRUE(reader.write("names.txt", writer.read("names.txt")));
    err.clear();
    ASSERT_EQ(reader.list.Load(reader.path("names.txt"), err), tvSuccess) << err.toStdString();
    ASSERT_EQ(reader.list.getCount(), written.size());
    EXPECT_EQ(reader.coords.GetOrigin(), CVector3d(512000, 5403000, 0));
    for (size_t i = 0; i < written.size(); ++i) {
        const Marker& before = written[i];
        const Marker& after = *reader.list.getMarkerPtr(int(i));
        SCOPED_TRACE(before.GetName().toStdString());
        EXPECT_EQ(after.GetName(), MarkerGroupsProperties::oneLine(before.GetName()));
        EXPECT_EQ(after.getType(), before.getType());
        const QString group = MarkerGroupsProperties::cleanName(before.groupField());
        EXPECT_EQ(after.groupField(), group);
        const MarkerGroup original = writer.groups.findMarkerGroup(group);
        const MarkerGroup back = reader.groups.findMarkerGroup(group);
        EXPECT_EQ(back.name, group);
        EXPECT_EQ(back.lineColor, original.lineColor);
        EXPECT_EQ(back.lineWidth, original.lineWidth);
        EXPECT_EQ(back.labelsOn, original.labelsOn);
        ASSERT_EQ(after.GetCoordsNumber(), before.GetCoordsNumber());
        for (size_t k = 0; k < before.coords().size(); ++k) {
            EXPECT_NEAR(after.coords()[k].getX(), before.coords()[k].getX(), 1e-9) << k;
            EXPECT_NEAR(after.coords()[k].getY(), before.coords()[k].getY(), 1e-9) << k;
            EXPECT_NEAR(after.coords()[k].getZ(), before.coords()[k].getZ(), 1e-9) << k;
        }
    }
    EXPECT_EQ(reader.groups.getMarkerGroupsNames().size(), qsizetype(std::size(cases)));
}

// What an earlier version wrote for a point named "two<LF>lines" in the group "line<LF>break":
// the pieces of both names stood on lines of their own. The file reads back as that marker
// in that group (its line break written "_", as every group name is kept), with its one
// vertex; the group's colour line is no vertex. Nor is any key line among vertex lines.
TEST(MarkerTextFileNames, AFileAnEarlierVersionWroteWithLineBreaksInNamesReadsBack)
{
    MarkersStage s;
    ASSERT_TRUE(s.write("old.txt", "DESCRIPTION=Point Feature\r\nNAME=two\r\nlines\r\nGROUP=line\r\nbreak\r\n"
                                   "GROUP_COLOR=255;128;0;255\r\nGROUP_LINES_WIDTH=3\r\nGROUP_MARKER_NAMES=Hide\r\n"
                                   "512345.600,5403456.700,812.250\r\n\r\n"
                                   "DESCRIPTION=Area Type\r\nNAME=field\r\nGROUP=Default\r\n"
                                   "GROUP_COLOR=255;0;0;255\r\nGROUP_LINES_WIDTH=1\r\nGROUP_MARKER_NAMES=Show\r\n"
                                   "CLOSED=YES\r\nPERIMETER=4.000 m\r\nENCLOSED_AREA=1.000 sq m\r\n"
                                   "512000.000,5403000.000,800.000\r\nGROUP_COLOR=0;255;128;255\r\n"
                                   "512001.000,5403000.000,800.000\r\nPERIMETER=1;2;3\r\n"
                                   "512000.000,5403000.000,800.000\r\n\r\n"));
    QSignalSpy warnings(&s.list, &MarkersList::statusWarning);
    QString err;
    ASSERT_EQ(s.list.Load(s.path("old.txt"), err), tvSuccess) << err.toStdString();
    ASSERT_EQ(s.list.getCount(), 2u);
    const Marker& point = *s.list.getMarkerPtr(0);
    EXPECT_EQ(point.GetName(), "two\nlines");
    EXPECT_EQ(point.groupField(), "line_break");
    ASSERT_EQ(point.GetCoordsNumber(), 1);
    EXPECT_EQ(s.coords.GetOrigin(), CVector3d(512000, 5403000, 0));
    EXPECT_NEAR(point.coords()[0].getZ(), 812.25, 1e-9);
    const MarkerGroup group = s.groups.findMarkerGroup("line_break");
    EXPECT_EQ(group.lineColor, QColor(255, 128, 0));
    EXPECT_EQ(group.lineWidth, 3);
    EXPECT_FALSE(group.labelsOn);
    EXPECT_EQ(warnings.size(), 1) << "the group's name was changed";
    EXPECT_EQ(s.list.getMarkerPtr(1)->GetCoordsNumber(), 3) << "key lines are no vertices";
}

// What an earlier version wrote for names with empty lines: "trail<LF>" as "NAME=trail<LF><CR><LF>",
// "a<LF><LF>b" over three lines, a group "grp<LF>" over two. Every block comes back with its
// name whole, and the group with its colour, width and names flag.
TEST(MarkerTextFileNames, AnEarlierVersionsNamesWithEmptyLinesLoseNoMarkerAndNoGroupLooks)
{
    MarkersStage s;
    const QByteArray looks = "GROUP_COLOR=0;160;255;255\r\nGROUP_LINES_WIDTH=4\r\nGROUP_MARKER_NAMES=Hide\r\n";
    ASSERT_TRUE(s.write("old.txt", "DESCRIPTION=Point Feature\r\nNAME=trail\n\r\nGROUP=Default\r\n"
                                   "GROUP_COLOR=255;0;0;255\r\nGROUP_LINES_WIDTH=1\r\nGROUP_MARKER_NAMES=Show\r\n"
                                   "512345.600,5403456.700,812.250\r\n\r\n"
                                   "DESCRIPTION=Unknown LineString Type\r\nNAME=a\n\nb\r\nGROUP=grp\n\r\n" + looks
                                   + "512010.000,5403020.000,1480.500\r\n512030.000,5403020.000,1481.000\r\n\r\n"
                                     "DESCRIPTION=Area Type\r\nNAME=\n\r\nGROUP=grp\n\r\n" + looks
                                   + "CLOSED=YES\r\nPERIMETER=30.000 m\r\nENCLOSED_AREA=50.000 sq m\r\n"
                                     "512000.000,5403000.000,300.000\r\n512010.000,5403000.000,300.000\r\n"
                                     "512010.000,5403010.000,300.000\r\n512000.000,5403000.000,300.000\r\n\r\n"
                                     "DESCRIPTION=Point Feature\r\nNAME=plain\r\nGROUP=Default\r\n"
                                     "GROUP_COLOR=255;0;0;255\r\nGROUP_LINES_WIDTH=1\r\nGROUP_MARKER_NAMES=Show\r\n"
                                     "512100.000,5403100.000,1999.000\r\n\r\n"));
    QSignalSpy success(&s.list, &MarkersList::statusSuccess);
    QString err;
    ASSERT_EQ(s.list.Load(s.path("old.txt"), err), tvSuccess) << err.toStdString();
    ASSERT_EQ(success.size(), 1);
    EXPECT_EQ(success[0][0].toString(), "4 marker(s) loaded");
    ASSERT_EQ(s.list.getCount(), 4u);
    const QStringList names = {"trail\n", "a\n\nb", "\n", "plain"};
    const int vertices[] = {1, 2, 4, 1};
    for (int i = 0; i < 4; ++i) {
        const Marker& m = *s.list.getMarkerPtr(i);
        EXPECT_EQ(m.GetName(), names[i]) << i;
        EXPECT_EQ(m.GetCoordsNumber(), vertices[i]) << i;
    }
    EXPECT_EQ(s.list.getMarkerPtr(1)->groupField(), "grp_");
    EXPECT_EQ(s.list.getMarkerPtr(2)->groupField(), "grp_");
    EXPECT_TRUE(s.list.getMarkerPtr(1)->IsLineStringMarker());
    EXPECT_TRUE(s.list.getMarkerPtr(2)->IsPolygonMarker());
    EXPECT_NEAR(s.list.getMarkerPtr(1)->coords()[1].getZ(), 1481.0, 1e-9);
    const MarkerGroup group = s.groups.findMarkerGroup("grp_");
    EXPECT_EQ(group.lineColor, QColor(0, 160, 255));
    EXPECT_EQ(group.lineWidth, 4);
    EXPECT_FALSE(group.labelsOn);
}

// A block that yields no marker is named in the load's report, by its line and name, with
// the markers that were read: an empty block, one cut off by the file's end, one whose
// vertex lines hold no vertex. The group of such a block does not join the saved groups.
TEST(MarkerTextFileNames, BlocksThatCannotBeReadAreNamedWithTheirLine)
{
    MarkersStage s;
    ASSERT_TRUE(s.write("some.txt", "DESCRIPTION=Point Feature\nNAME=kept\n512000,5403000,420.5\n\n"
                                    "DESCRIPTION=Point Feature\nNAME=empty\n\n"
                                    "DESCRIPTION=Point Feature\nNAME=two\rparts\n10 20\nx;y\n\n"
                                    "DESCRIPTION=Point Feature\nNAME=\n\n"
                                    "DESCRIPTION=Point Feature\nNAME=lost\nGROUP=Unread\nGROUP_COLOR=1;2;3;255\n"
                                    "GROUP_LINES_WIDTH=3\nGROUP_MARKER_NAMES=Show\nx;y\n\n"
                                    "DESCRIPTION=Area Type\nNAME=cut\nGROUP=Cut\n"));
    QString err;
    ASSERT_EQ(s.list.Load(s.path("some.txt"), err), tvSuccessWithInfo);
    EXPECT_EQ(s.list.getCount(), 1u);
    EXPECT_EQ(err, s.path("some.txt") + ": blocks without a vertex were not read: line 5 (\"empty\"), "
                                        "line 8 (\"two_parts\"), line 13 (no name), line 16 (\"lost\"), "
                                        "line 24 (\"cut\")");
    EXPECT_FALSE(s.groups.getMarkerGroupExists("Unread"));
    EXPECT_FALSE(s.groups.getMarkerGroupExists("Cut"));

    ASSERT_TRUE(s.write("none.txt", "DESCRIPTION=Point Feature\nNAME=nothing\n\n"));
    err.clear();
    EXPECT_EQ(s.list.Load(s.path("none.txt"), err), tvError);
    EXPECT_EQ(err, s.path("none.txt") + ": blocks without a vertex were not read: line 1 (\"nothing\")");
}

// Group names are read as they are written: a tab, blanks at either end and runs of blanks
// stay, so a group comes back as itself and never takes the looks of another group whose
// name differs only in its blanks. The program's own file round-trips them.
TEST(MarkerTextFileNames, GroupNamesWithTabsAndBlanksComeBackAsTheyWere)
{
    const QStringList names = {"tab\tgroup", "  leading", "trailing  ", "two   blanks", "\tboth\t "};
    MarkersStage writer;
    writer.coords.SetOrigin(512000, 5403000, 0);
    for (int i = 0; i < names.size(); ++i) {
        writer.groups.addMarkerGroup(names[i], QColor(20 * i, 200, 40, 255), i + 2, false);
        writer.add(new Marker(QStringLiteral("P%1").arg(i), 10.0 * i, 5, 300 + 400 * i))->SetGroup(names[i]);
    }
    QString err;
    ASSERT_EQ(writer.list.Save(writer.path("groups.txt"), err), tvSuccess) << err.toStdString();

    MarkersStage reader;
    // Groups whose names differ only in blanks, with other looks, exist already.
    reader.groups.addMarkerGroup(QStringLiteral("tab group"), QColor(1, 1, 1), 9, true);
    reader.groups.addMarkerGroup(QStringLiteral("leading"), QColor(2, 2, 2), 9, true);
    ASSERT_TRUE(reader.write("groups.txt", writer.read("groups.txt")));
    ASSERT_EQ(reader.list.Load(reader.path("groups.txt"), err), tvSuccess) << err.toStdString();
    ASSERT_EQ(reader.list.getCount(), unsigned(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(reader.list.getMarkerPtr(i)->groupField(), names[i]);
        const MarkerGroup g = reader.groups.findMarkerGroup(names[i]);
        EXPECT_EQ(g.name, names[i]);
        EXPECT_EQ(g.lineColor, QColor(20 * i, 200, 40));
        EXPECT_EQ(g.lineWidth, i + 2);
    }
    // Saved again, the file is the same.
    ASSERT_EQ(reader.list.Save(reader.path("again.txt"), err), tvSuccess) << err.toStdString();
    EXPECT_EQ(reader.read("again.txt"), writer.read("groups.txt"));
}

} // namespace
