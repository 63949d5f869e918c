// SBET and TRJ files as a survey leaves them, cut short, with records that cannot be
// projected, or with a header that lies: what becomes of them as tracks.
#include "Missions/Trajectory.h"

#include "support/MissionFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace {

// The reading options shared by these tests. The target system is what lets records be projected
// at all; default options give no tracks.
TrajectoryReadOptions utm()
{
    TrajectoryReadOptions o;
    o.targetSystem = vxtest::kMissionSystem;
    return o;
}

// Reads into a new trajectory, so tracks of an earlier file cannot mix in. The report belongs to
// the caller, who checks it after the read.
sbetTrajectory readSbet(const QString& path, TrajectoryReadReport& report)
{
    sbetTrajectory t;
    t.readFromSbetFile(path, utm(), report);
    return t;
}

// Gives the number of kept points of each track, in order, so that one comparison covers both how
// the file was split and how it was thinned. No tracks give an empty vector.
std::vector<size_t> trackSizes(const sbetTrajectory& t)
{
    std::vector<size_t> sizes;
    for (const auto& l : t.trLines)
        sizes.push_back(l.trajectory.size());
    return sizes;
}

// A drive of `before` points, a stand of `standSeconds` records one a second (moving 1 cm
// each), then `after` more points.
std::vector<vxtest::DrivePoint> driveWithStop(int before, int standSeconds, int after)
{
    // The drive has one point a second, 10 m apart in x, from time 1000. With 15 points the last
    // is at time 1014 and x = 500140.
    std::vector<vxtest::DrivePoint> points = vxtest::straightDrive(before, 500000, 5500000, 10, 1000);
    const vxtest::DrivePoint last = points.back();
    for (int s = 1; s <= standSeconds; ++s)
        points.push_back({last.time + s, last.x + 0.01 * s, last.y, last.z});
    // The onward drive starts where the stand ended, not where it began. After 15 points and 50 s
    // of standing that is time 1064 and x = 500140.5, so neither time nor position jumps.
    const double t = points.back().time;
    const double x = points.back().x;
    for (int i = 1; i <= after; ++i)
        points.push_back({t + i, x + 10 * i, last.y, last.z});
    return points;
}

} // namespace

TEST(SbetReader, KeepsWholeRecordsThinsAndProjectsIntoTheActiveSystem)
{
    QTemporaryDir dir;
    const auto drive = vxtest::straightDrive(30, 500000, 5500000, 10);
    vxtest::writeSbet(dir.filePath("whole.out"), drive);
    // The last argument leaves 50 bytes of an unfinished record at the end of the file, as when a
    // recording is cut short.
    vxtest::writeSbet(dir.filePath("partial.out"), drive, 50);

    TrajectoryReadReport whole, partial;
    sbetTrajectory a = readSbet(dir.filePath("whole.out"), whole);
    sbetTrajectory b = readSbet(dir.filePath("partial.out"), partial);
    ASSERT_EQ(trackSizes(a), std::vector<size_t>{30});
    EXPECT_EQ(trackSizes(b), trackSizes(a)) << "136 k + 50 bytes read as 136 k";
    // Record 3 is three steps of 10 m from the start. The steps are long enough for thinning to
    // keep all 30 points, so index and record agree.
    const sbetrec& p = a.trLines[0].trajectory[3];
    EXPECT_NEAR(p.getX(), 500030, 0.01);
    EXPECT_NEAR(p.getY(), 5500000, 0.01);
    // The projection changes only the horizontal position; the height is the record's altitude as
    // it stands.
    EXPECT_DOUBLE_EQ(p.getZ(), p.getAltitude());
    EXPECT_NEAR(p.getLongitude(), 15.0, 0.01) << "degrees";
    EXPECT_NEAR(p.getLatitude(), 49.65, 0.05);
    EXPECT_EQ(a.trLines[0].minGPSTime, 345600);
    // 30 records one second apart starting at 345600 end at 345629.
    EXPECT_EQ(a.trLines[0].maxGPSTime, 345629);
    ASSERT_TRUE(whole.hasFirstPoint);
    EXPECT_NEAR(whole.firstPoint.getX(), 500000, 0.01) << "the first kept point proposes the origin";
}

TEST(SbetReader, TracksNeedElevenPointsAndEndOnlyAtLongStops)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::vector<vxtest::DrivePoint> points;
        std::vector<size_t> tracks;
    };
    // A 40 s stand moves only 0.4 m, so none of its records is kept and 15 + 15 points stay in one
    // track. A 50 s stand closes the first track at 15; the next one begins with a single standing
    // record and takes the 15 points after it, making 16. At 1 m steps the 40 points span just 39
    // m, and fewer than the eleven needed for a track are kept.
    const Case cases[] = {
        {"ten points: no track", vxtest::straightDrive(10, 500000, 5500000, 10), {}},
        {"eleven points: one track", vxtest::straightDrive(11, 500000, 5500000, 10), {11}},
        {"a 40 s stop keeps one point and one track", driveWithStop(15, 40, 15), {30}},
        // The stand closes the track after 45 s: the record at 46 s starts the next one.
        {"a 50 s stop splits", driveWithStop(15, 50, 15), {15, 16}},
        {"1 m steps are dropped", vxtest::straightDrive(40, 500000, 5500000, 1), {}},
        {"6 m steps in x are kept", vxtest::straightDrive(12, 500000, 5500000, 6), {12}},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".out");
        vxtest::writeSbet(path, c.points);
        TrajectoryReadReport report;
        EXPECT_EQ(trackSizes(readSbet(path, report)), c.tracks) << c.name;
    }
    // The split track starts with the first record 46 s into the stand.
    vxtest::writeSbet(dir.filePath("split.out"), driveWithStop(15, 50, 15));
    TrajectoryReadReport report;
    sbetTrajectory split = readSbet(dir.filePath("split.out"), report);
    ASSERT_EQ(split.trLines.size(), 2u);
    // The last driven point is at 1014 and the first standing record at 1015. The 46 s count from
    // the latter, so the new track opens at 1061, while the car still stands until 1064.
    EXPECT_DOUBLE_EQ(split.trLines[1].trajectory.front().getGpsTime(), 1015 + 46);
}

TEST(SbetReader, SkipsAndCountsRecordsWithoutAProjectedPosition)
{
    QTemporaryDir dir;
    auto drive = vxtest::straightDrive(20, 500000, 5500000, 10);
    const QString path = dir.filePath("bad.out");
    vxtest::writeSbet(path, drive);
    // Two records get a latitude past the pole (and a NaN longitude).
    QFile f(path);
    // ReadWrite keeps the content of the file. WriteOnly alone would truncate it, and the records
    // to be altered would be gone.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    for (int record : {0, 7}) {
        // A record is 136 bytes and starts with the 8 bytes of its time; latitude and longitude
        // follow as two doubles.
        f.seek(record * 136 + 8);
        // The file holds radians, so the pole is at about 1.571 and a latitude of 3.0 lies beyond
        // it.
        const double lat = 3.0, lon = std::nan("");
        f.write(reinterpret_cast<const char*>(&lat), 8);
        f.write(reinterpret_cast<const char*>(&lon), 8);
    }
    f.close();
    TrajectoryReadReport report;
    sbetTrajectory t = readSbet(path, report);
    EXPECT_EQ(report.projectionFailures, 2);
    ASSERT_EQ(trackSizes(t), std::vector<size_t>{18});
    for (const sbetrec& r : t.trLines[0].trajectory)
        EXPECT_GT(r.getX(), 400000) << "no point at (0, 0, 0)";
    // Record 0 is one of the two bad ones, so the first point has to be that of record 1, 10 m
    // further on.
    EXPECT_NEAR(report.firstPoint.getX(), 500010, 0.01) << "the origin comes from a real point";
    EXPECT_FALSE(report.problems.isEmpty());

    // Default options carry no target system. The same file, with 18 good records, must then give
    // neither a track nor a proposed origin.
    TrajectoryReadOptions none;
    TrajectoryReadReport noSystem;
    sbetTrajectory unprojected;
    unprojected.readFromSbetFile(path, none, noSystem);
    EXPECT_TRUE(unprojected.trLines.empty()) << "without an active system nothing is drawn at (0, 0, 0)";
    EXPECT_FALSE(noSystem.hasFirstPoint);
}

TEST(SbetReader, ReadsEveryOutFileOfADirectoryInNameOrder)
{
    QTemporaryDir dir;
    // The file that sorts last is written first, and its suffix is in upper case. The sizes 14 and
    // 12 show which file each track came from.
    vxtest::writeSbet(dir.filePath("b.OUT"), vxtest::straightDrive(12, 510000, 5500000, 10));
    vxtest::writeSbet(dir.filePath("a.out"), vxtest::straightDrive(14, 500000, 5500000, 10));
    TrajectoryReadReport report;
    sbetTrajectory t;
    t.readFromSbetDir(dir.path(), utm(), report);
    EXPECT_EQ(trackSizes(t), (std::vector<size_t>{14, 12}));
    SDoubleBBox box;
    ASSERT_TRUE(t.GetBBox(box, CVector3d(500000, 5500000, 0)));
    EXPECT_NEAR(box.m_XMin, 0, 0.01);
    // The box covers both files relative to the given origin: the second drive ends at 510000 + 11
    // * 10 = 510110, which is 10110 from 500000.
    EXPECT_NEAR(box.m_XMax, 10110, 0.01);
    sbetTrajectory empty;
    empty.readFromSbetDir(dir.filePath("missing"), utm(), report);
    // A directory that does not exist leaves the trajectory empty. With no points the box is
    // reported by a false return, so a caller must check that before using it.
    EXPECT_FALSE(empty.GetBBox(box));
}

TEST(TrjReader, ReadsTheRecordsPresentWhateverTheHeaderClaims)
{
    QTemporaryDir dir;
    const auto three = vxtest::straightDrive(3, 600000, 6000000, 10);
    struct Case {
        const char* name;
        int claimed;
        int hdrSize;
        size_t points; // 0: no track
        bool problem;
    };
    // A claimed count of -1 lets the fixture write the true one. The count in the header is an
    // upper limit: 2 of 3 records are read without complaint, while a larger claim ends at the
    // records present and is reported. A negative count or a header that reaches past the end
    // gives no track.
    const Case cases[] = {
        {"honest", -1, 960, 3, false},
        {"claims a billion", 1000000000, 960, 3, true},
        {"claims 2^31 - 1", 2147483647, 960, 3, true},
        {"claims fewer", 2, 960, 2, false},
        {"negative count", -5, 960, 0, true},
        {"header past the end", -1, 100000, 0, true},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".trj");
        // The false header size is written into a file of ordinary length, 960 + 3 * 64 = 1152
        // bytes, so that a header of 100000 bytes ends far behind the data.
        if (c.hdrSize > 960) {
            vxtest::writeTrj(path, three, c.claimed);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // The header size is a 32-bit integer at byte 12 of the header.
            f.seek(12);
            const qint32 h = c.hdrSize;
            f.write(reinterpret_cast<const char*>(&h), 4);
        } else {
            vxtest::writeTrj(path, three, c.claimed, c.hdrSize);
        }
        trjTrajectory t;
        TrajectoryReadReport report;
        t.readFromTrjFile(path, utm(), report);
        if (c.points == 0) {
            EXPECT_TRUE(t.trLines.empty()) << c.name;
        } else {
            ASSERT_EQ(t.trLines.size(), 1u) << c.name;
            EXPECT_EQ(t.trLines[0].trajectory.size(), c.points) << c.name;
        }
        EXPECT_EQ(!report.problems.isEmpty(), c.problem) << c.name;
    }
    QFile shortFile(dir.filePath("short.trj"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    // 100 bytes cannot hold even the 960 byte header, so the file must be refused before any
    // header field is relied on.
    shortFile.write(QByteArray(100, '\0'));
    shortFile.close();
    trjTrajectory t;
    TrajectoryReadReport report;
    t.readFromTrjFile(shortFile.fileName(), utm(), report);
    EXPECT_TRUE(t.trLines.empty());
    EXPECT_TRUE(report.problems.join(' ').contains("shorter")) << report.problems.join(' ').toStdString();
}

TEST(TrjReader, OneTrackAFileWithTheProjectedPositionInEveryField)
{
    QTemporaryDir dir;
    vxtest::writeTrj(dir.filePath("b.trj"), vxtest::straightDrive(3, 610000, 6000000, 10, 500));
    // This file sorts first but its times are later than those of b.trj, so the order of the
    // tracks tells name order from time order.
    vxtest::writeTrj(dir.filePath("a.trj"), vxtest::straightDrive(4, 600000, 6000000, 10, 600));
    // Ten points at 0.5 m reach only 4.5 m from the first one, too little for a second point to be
    // kept, so this file gives no track.
    vxtest::writeTrj(dir.filePath("c.trj"), vxtest::straightDrive(10, 620000, 6000000, 0.5, 700));
    trjTrajectory t;
    TrajectoryReadReport report;
    t.readFromTrjDir(dir.path(), utm(), report);
    ASSERT_EQ(t.trLines.size(), 2u) << "the file within one step of its first point gives none";
    EXPECT_EQ(t.trLines[0].trajectory.size(), 4u) << "name order, not time order";
    EXPECT_EQ(t.trLines[1].trajectory.size(), 3u);
    const trjrec& r = t.trLines[0].trajectory[1];
    // After reading, the latitude of a TRJ record holds the projected x and the longitude the
    // projected y. Code that takes them for degrees would go wrong here, unlike with SBET records.
    EXPECT_DOUBLE_EQ(r.getLatitude(), 600010);
    EXPECT_DOUBLE_EQ(r.getX(), 600010);
    EXPECT_DOUBLE_EQ(r.getLongitude(), 6000000);
    EXPECT_DOUBLE_EQ(r.getAttitudeHead(), 90);
    EXPECT_DOUBLE_EQ(r.getAttitudeRoll(), 1);
    EXPECT_DOUBLE_EQ(r.getAttitudePitch(), 2);
    EXPECT_DOUBLE_EQ(r.getGpsTime(), 601);
    // The minimum keeps the largest 32-bit value, so a time range taken from TRJ tracks must not
    // be used to look up a GPS time.
    EXPECT_EQ(t.trLines[0].minGPSTime, 2147483647) << "TRJ reading sets no time range";
    // The size counts points over all tracks, 4 + 3, and not the tracks.
    EXPECT_EQ(t.getSize(), 7);
}

// Records whose time or position is NaN, infinite or ±1e300 are skipped, counted and said once
// a file; the first usable record proposes the origin.
TEST(TrajectoryReaders, SkipAndCountRecordsOfNoUsableTimeOrPosition)
{
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    // (record, byte offset of the field in the record, value): time at 0, position from 8.
    struct Poke {
        int record;
        int offset;
        double value;
    };
    // Eight records are hit: 0 to 3 and 9 to 12. The last value is finite but far outside any
    // usable time, so a test for finiteness alone would let it through.
    const std::vector<Poke> pokes{{0, 8, 1e300}, {1, 16, nan}, {2, 24, -1e300}, {3, 0, nan},
                                  {9, 24, inf},  {10, 24, nan}, {11, 0, -inf}, {12, 0, -7.9e269}};
    // The same pokes fit both formats, since each record begins with the time and then three
    // doubles of position. Only the length of the header and of the record differ: 960 and 64
    // bytes for TRJ, 0 and 136 for SBET.
    auto poke = [&](const QString& path, qint64 header, int recordSize) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        for (const Poke& p : pokes) {
            f.seek(header + qint64(p.record) * recordSize + p.offset);
            f.write(reinterpret_cast<const char*>(&p.value), 8);
        }
    };
    QTemporaryDir dir;
    const auto drive = vxtest::straightDrive(30, 500000, 5500000, 10);

    const QString trjPath = dir.filePath("bad.trj");
    vxtest::writeTrj(trjPath, drive);
    poke(trjPath, 960, 64);
    trjTrajectory trj;
    TrajectoryReadReport trjReport;
    trj.readFromTrjFile(trjPath, utm(), trjReport);
    ASSERT_EQ(trj.trLines.size(), 1u);
    // All eight altered records are dropped from the TRJ file: 30 - 8 = 22. Records 0 to 3 are
    // among them, so record 4 at x = 500040 comes first.
    EXPECT_EQ(trj.trLines[0].trajectory.size(), 22u);
    EXPECT_NEAR(trjReport.firstPoint.getX(), 500040, 0.01) << "the first usable record";

    const QString sbetPath = dir.filePath("bad.out");
    vxtest::writeSbet(sbetPath, drive);
    poke(sbetPath, 0, 136);
    TrajectoryReadReport sbetReport;
    sbetTrajectory sbet = readSbet(sbetPath, sbetReport);
    size_t kept = 0;
    // The points are summed over all tracks, so the count does not depend on whether the gap left
    // by the skipped records splits the drive.
    for (const auto& line : sbet.trLines)
        for (const sbetrec& r : line.trajectory) {
            ++kept;
            EXPECT_TRUE(std::isfinite(r.getGpsTime()) && std::fabs(r.getZ()) < 1e9);
        }
    // Of the 30 records six are skipped for their time or height. Records 0 and 1 have a bad
    // latitude or longitude and are counted as projection failures instead, which leaves 22 kept.
    EXPECT_EQ(kept + size_t(sbetReport.projectionFailures), 22u + 2u) << "two latitudes or longitudes do not project";
    EXPECT_NEAR(sbetReport.firstPoint.getX(), 500040, 0.5);

    for (const auto& [path, report, skipped] :
         {std::tuple{trjPath, trjReport, 8}, std::tuple{sbetPath, sbetReport, 6}}) {
        // The two counts differ for that reason: 8 for TRJ, where a bad x or y is skipped like a
        // bad height, and 6 for SBET.
        const QStringList lines = report.problems.filter("not a finite number");
        // One line stands for the whole file, so a file with thousands of bad records does not
        // flood the report.
        ASSERT_EQ(lines.size(), 1) << report.problems.join('\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("%1: %2 record(s) skipped").arg(path).arg(skipped)))
            << lines[0].toStdString();
    }
}

TEST(TrajectoryDrawing, OneVisibleTrackABatchRelativeToTheOrigin)
{
    trjTrajectory t;
    for (int n : {3, 4, 2}) {
        trjTrajectoryLine line;
        for (int i = 0; i < n; ++i) {
            trjrec r;
            r.x = 1000 + i;
            r.y = 2000;
            r.z = 10;
            line.trajectory.push_back(r);
        }
        t.trLines.push_back(line);
    }
    // The hidden track is the one of 4 points, in the middle, so the second batch has to step over
    // it.
    t.trLines[1].setVisible(false);
    MissionDrawStyle style;
    style.origin = CVector3d(1000, 2000, 0);
    t.setDrawStyle(style);
    t.reset();
    // getVertices sets both pointers and returns the number of vertices. The test frees neither
    // array.
    float* coords = nullptr;
    unsigned char* colors = nullptr;
    // The vertices come in pairs, one pair for each stretch between points. The 4 here are the two
    // stretches of the 3 point track, not the 4 points of the hidden one; the last track of 2
    // points then gives 2.
    ASSERT_EQ(t.getVertices(coords, colors), 4);
    EXPECT_FLOAT_EQ(coords[0], 0);
    // Three floats make a vertex, so index 3 is the x of the second one: 1001 less the origin's
    // 1000. Index 5 is its height, unchanged because the origin's z is 0.
    EXPECT_FLOAT_EQ(coords[3], 1);
    EXPECT_FLOAT_EQ(coords[5], 10);
    EXPECT_EQ(colors[2], 254);
    EXPECT_EQ(t.getVertices(coords, colors), 2) << "the hidden track is skipped";
    EXPECT_EQ(t.getVertices(coords, colors), 0);
    for (auto& l : t.trLines)
        l.setVisible(false);
    // The batches had already run out, so without this reset the 0 below would say nothing about
    // hidden tracks.
    t.reset();
    EXPECT_EQ(t.getVertices(coords, colors), 0);
}
