// Mission folders: the mission file, its cameras and calibrations, the image list, and the
// trajectory and video folders beside it; broken headers, and the standalone copy.
#include "Missions/LoadMissionJob.h"
#include "Missions/Mission.h"

#include "Common/RegularFile.h"
#include "Common/StringUtils.h"
#include "Missions/MissionText.h"
#include "support/MissionFixtures.h"
#include "support/NumberLocale.h"
#include "support/RecordingNotifier.h"

#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the reads below the fixtures' own coordinate system as their target, so that trajectories
// come back at the eastings and northings they were written with. The box check in the first test
// counts on that: it expects 190 and 100 to within 0.01.
TrajectoryReadOptions utm()
{
    TrajectoryReadOptions o;
    o.targetSystem = vxtest::kMissionSystem;
    return o;
}

// The shared starting point of most tests here. The counts, times and box limits they expect
// follow from these numbers, so a change here has to be carried into those expectations.
vxtest::MissionSpec twoCameras()
{
    vxtest::MissionSpec spec;
    spec.cameras = 2;
    // The last number is the camera, counted from 0: p1 and p3 go to the first camera and p2 to
    // the second, hence the 2 and 1 images expected later. The number before it comes back as the
    // x of Hrp, which is 30 for p3.
    spec.photos = {{"p1.jpg", 345600.125, 500000, 5500000, 100, 10, 0},
                   {"p2", 345601, 500010, 5500000, 100, 20, 1},
                   {"p3.jpg", 345602, 500020, 5500000, 100, 30, 0}};
    // Twenty points, 10 apart, starting at x 500000: the last lies at 500000 + 19 * 10 = 500190.
    // The second drive has three points and runs 100 further along y, so the two together give a
    // box that reaches 190 and 100 once the origin is taken off.
    spec.sbet = vxtest::straightDrive(20, 500000, 5500000, 10);
    spec.trj = vxtest::straightDrive(3, 500000, 5500100, 10);
    spec.videos = {"cam1-345600-345606.webm", "clip.WEBM"};
    return spec;
}

void replaceLine(const QString& path, int index, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromLocal8Bit(f.readAll()).split('\n');
    f.close();
    lines[index] = text;
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n').toLocal8Bit());
}

// Keeps the first `lines` lines of a file and makes it 2 GB with no line end after them: the
// rest is a hole of zeros, so the file costs nothing on disk.
void endlessLineAfter(const QString& path, int lines)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> all = f.readAll().split('\n');
    f.close();
    QByteArray kept;
    for (int i = 0; i < lines && i < all.size(); ++i)
        kept += all[i] + '\n';
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(kept);
    // The file is closed first so that the kept bytes are on disk before truncate, which works by
    // path, stretches it. 2LL << 30 is 2147483648 bytes, and the long long keeps the shift from
    // overflowing an int.
    f.close();
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 2LL << 30), 0);
}

} // namespace

TEST(MissionFile, ReadsCamerasCalibrationsImagesTrajectoriesAndVideos)
{
    QTemporaryDir dir;
    const QString mis = vxtest::writeMission(dir.path(), twoCameras());
    Mission m;
    QSignalSpy loaded(&m, &Mission::loaded);
    QString err;
    ASSERT_TRUE(m.ReadMISFile(mis, err, utm())) << err.toStdString();
    EXPECT_EQ(loaded.size(), 1);
    EXPECT_EQ(m.missionFileName(), mis);
    EXPECT_EQ(m.missionStartDir, QFileInfo(mis).absolutePath());
    EXPECT_EQ(m.Description, "Test drive");
    EXPECT_EQ(m.Platform, 2);
    EXPECT_EQ(m.ProjectionSystem, vxtest::kMissionEpsg);
    EXPECT_DOUBLE_EQ(m.ProjectionScale, 0.9993);
    EXPECT_EQ(m.CameraCount, 2);
    ASSERT_EQ(m.cameraInfo.size(), 2u);
    // c1 refers into m.cameraInfo, which the second read further down makes longer. Use it only
    // before that read, as growing the list may move its elements.
    const CameraInfo& c1 = m.cameraInfo[0];
    EXPECT_EQ(c1.Name, "Camera 1");
    // CamNumber is 1 for the element at index 0, whereas the image list names this same camera as
    // 0. The two numberings must not be mixed up when photos are matched to cameras.
    EXPECT_EQ(c1.CamNumber, 1);
    EXPECT_EQ(c1.Accuracy, 3);
    ASSERT_EQ(c1.Directories.size(), 1u);
    // The folder keeps the backslashes of the mission file. Code that opens images on a system
    // with "/" has to convert them first.
    EXPECT_EQ(c1.Directories[0], "images\\cam1\\");
    EXPECT_EQ(c1.getStartDir(), m.missionStartDir + "/");
    EXPECT_DOUBLE_EQ(c1.calibration.TimeOffset, 0.5);
    EXPECT_DOUBLE_EQ(c1.calibration.AntennaToCameraOffset.getZ(), 3);
    EXPECT_EQ(c1.calibration.ImageSizeHeight, 480);
    EXPECT_DOUBLE_EQ(c1.calibration.FiducialRadius, 2) << "a whole number";
    EXPECT_DOUBLE_EQ(c1.calibration.PrincipalPoint_XoYoZo.getY(), 0.02);
    EXPECT_DOUBLE_EQ(c1.calibration.LensA3, 1e-5);
    ASSERT_EQ(c1.images.size(), 2u);
    EXPECT_EQ(m.cameraInfo[1].images.size(), 1u);
    EXPECT_DOUBLE_EQ(c1.images[0].Time, 345600.125);
    EXPECT_DOUBLE_EQ(c1.images[1].Hrp.getX(), 30);
    EXPECT_EQ(c1.images[0].Color, "RGB");
    ASSERT_EQ(m.sbTrajectory.size(), 1u);
    EXPECT_EQ(m.sbTrajectory[0].getSize(), 20) << "from SBET/ in upper case";
    ASSERT_EQ(m.trTrajectory.size(), 1u);
    EXPECT_EQ(m.trTrajectory[0].getSize(), 3);
    ASSERT_EQ(m.videoFiles.size(), 2u) << "suffixes in any case";
    EXPECT_EQ(m.videoFiles[0].getStartTrajTime(), 345600);
    EXPECT_EQ(m.videoFiles[0].getEndTrajTime(), 345606);
    SDoubleBBox box;
    // The second argument is taken off the coordinates: 500190 - 500000 gives 190 from the longer
    // drive, and 5500100 - 5500000 gives 100 from the other one. Both kinds of trajectory
    // therefore have to enter the box.
    ASSERT_TRUE(m.GetBBox(box, CVector3d(500000, 5500000, 0)));
    EXPECT_NEAR(box.m_XMax, 190, 0.01);
    EXPECT_NEAR(box.m_YMax, 100, 0.01);

    // A second read without clearing adds to what is there.
    ASSERT_TRUE(m.ReadMISFile(mis, err, utm()));
    EXPECT_EQ(m.cameraInfo.size(), 4u);
    EXPECT_EQ(m.sbTrajectory.size(), 2u);
    // Because reads add up, a Mission that is to be used again needs Clear first. It also puts the
    // plain fields back to their defaults, here the scale from 0.9993 to 1.
    m.Clear();
    EXPECT_TRUE(m.isEmpty());
    EXPECT_TRUE(m.cameraInfo.empty());
    EXPECT_DOUBLE_EQ(m.ProjectionScale, 1);
}

// On a Polish or German desktop Qt sets the C library's numbers to a decimal comma: the
// files' reals keep their fractions, so the photo of a time is the same one.
TEST(MissionFile, RealsKeepTheirFractionsUnderADecimalComma)
{
    // The locale has to be in force before the mission is read. A conversion that followed it
    // would stop at the point, making 0.9993 a 0 and 345600.125 a 345600, which is what the checks
    // below would catch. Where the locale can't be set, the test is skipped with the reason.
    vxtest::DecimalCommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << comma.why();
    QTemporaryDir dir;
    const QString mis = vxtest::writeMission(dir.path(), twoCameras());
    Mission m;
    QString err;
    ASSERT_TRUE(m.ReadMISFile(mis, err, utm())) << err.toStdString();
    EXPECT_DOUBLE_EQ(m.ProjectionScale, 0.9993);
    ASSERT_EQ(m.cameraInfo.size(), 2u);
    const CameraCalibration& cal = m.cameraInfo[0].calibration;
    EXPECT_DOUBLE_EQ(cal.TimeOffset, 0.5);
    EXPECT_DOUBLE_EQ(cal.Exposure, 0.002);
    EXPECT_DOUBLE_EQ(cal.LeverArm.getY(), 0.2);
    EXPECT_DOUBLE_EQ(cal.FiducialRadius, 2) << "a whole number";
    EXPECT_DOUBLE_EQ(cal.PrincipalPoint_XoYoZo.getY(), 0.02);
    ASSERT_EQ(m.cameraInfo[0].images.size(), 2u);
    EXPECT_DOUBLE_EQ(m.cameraInfo[0].images[0].Time, 345600.125);
    EXPECT_DOUBLE_EQ(m.cameraInfo[0].images[0].Hrp.getY(), 0.5);
}

// Each case breaks one thing in a freshly written mission and looks for a piece of the message. A
// fault in the mission file or image list makes the read return false with the text in err; a
// fault in a calibration is put in readReport.problems and the read still returns true.
TEST(MissionFile, BrokenFilesSayWhatIsWrongAndKeepWhatWasRead)
{
    QTemporaryDir dir;
    vxtest::MissionSpec spec = twoCameras();
    const QString mis = vxtest::writeMission(dir.path(), spec);
    const QString iml = QFileInfo(mis).absolutePath() + "/run.iml";
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        const char* error;
        bool missionRead = false; // a camera's calibration is said, the mission read on
    };
    const Case cases[] = {
        {"mission header", [&] { replaceLine(mis, 0, "[TerraPhoto mission v1]"); },
         "Missing a TerraPhoto mission file header"},
        {"image list header", [&] { replaceLine(iml, 0, "[TerraPhoto image list v4]"); },
         "Missing a TerraPhoto mission file header in file"},
        {"no image list", [&] { QFile::remove(iml); }, "No IML file in the folder"},
        {"no mission file", [&] { QFile::remove(mis); }, "Unable to open file: "},
        // A whole number of the files that is none is no 0 (C's atoi read "abc" as 0, "3.5" as 3
        // and an overflow undefined): the read stops there, naming the file, line and field.
        {"count no number", [&] { replaceLine(mis, 11, "CameraCount=abc"); },
         "run.mis, line 12: CameraCount \u201cabc\u201d is not a whole number from 0 to 2147483647"},
        {"platform a fraction", [&] { replaceLine(mis, 5, "Platform=3.5"); },
         "run.mis, line 6: Platform \u201c3.5\u201d is not a whole number"},
        {"margin beyond int", [&] { replaceLine(QFileInfo(mis).absolutePath() + "/cam1.cal", 10, "Margin=99999999999"); },
         "cam1.cal, line 11: Margin \u201c99999999999\u201d is not a whole number", true},
        {"image camera a fraction", [&] { replaceLine(iml, 6, "0.5"); },
         "run.iml, line 7: Camera \u201c0.5\u201d is not a whole number"},
    };
    for (const Case& c : cases) {
        // Written anew in every round, since the case before has changed or removed a file. The
        // paths stay the same, which is why the lambdas can hold mis and iml by reference.
        vxtest::writeMission(dir.path(), spec);
        c.breakIt();
        Mission m;
        QString err;
        EXPECT_EQ(m.ReadMISFile(mis, err, utm()), c.missionRead) << c.name;
        // The message is looked for where the case puts it: among the problems when the mission
        // was read on, otherwise in err.
        const QString said = c.missionRead ? m.readReport.problems.join('\n') : err;
        EXPECT_TRUE(said.contains(c.error)) << c.name << ": " << said.toStdString();
        // A read that returns false does not leave the Mission empty: sbTrajectory still has its
        // element, even when the header was refused. A caller must not take leftover content for
        // success. The case that removes the mission file is left out of this check.
        if (QFile::exists(mis)) {
            EXPECT_EQ(m.sbTrajectory.size(), 1u) << c.name << ": the trajectories stay";
        }
    }
}

// A named pipe's open waits for a writer: the mission file and the files it names are looked
// at first, and a pipe is refused with the cloud reader's message instead of holding the load.
TEST(MissionFile, PipesAreRefusedUnopened)
{
    QTemporaryDir dir;
    vxtest::MissionSpec spec = twoCameras();
    // This name goes into the mission file for both cameras, and the pipe is made under it after
    // the mission is written. The read must survive it, so the calibration is expected among the
    // problems and not in err.
    spec.calibrationOf = "pipe.cal";
    const QString mis = vxtest::writeMission(dir.path(), spec);
    const QString missionDir = QFileInfo(mis).absolutePath();
    const QString cal = missionDir + "/pipe.cal";
    ASSERT_EQ(::mkfifo(QFile::encodeName(cal).constData(), 0600), 0);
    // Reached through a link, so that a folder listing of regular files does not leave it out.
    const QString trj = QFileInfo(missionDir + "/../Trajectory").absoluteFilePath();
    const QString pipe = dir.filePath("trajectory-pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(pipe, trj + "/late.trj"));
    // Pipes standing where the files are, as a listing of regular files would pass them over.
    const QString sbet = QFileInfo(missionDir + "/../SBET").absoluteFilePath();
    for (const QString& fifo : {trj + "/piped.trj", sbet + "/piped.out"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    {
        Mission m;
        QString err;
        ASSERT_TRUE(m.ReadMISFile(mis, err, utm())) << err.toStdString();
        EXPECT_EQ(m.cameraInfo.size(), 2u);
        EXPECT_EQ(m.trTrajectory[0].getSize(), 3) << "the regular trajectory file is still read";
        EXPECT_EQ(m.sbTrajectory[0].getSize(), 20) << "the regular SBET file is still read";
        const QString problems = m.readReport.problems.join('\n');
        // Each named once, although both cameras name the piped calibration.
        for (const QString& refused : {cal, trj + "/late.trj", trj + "/piped.trj", sbet + "/piped.out"})
            EXPECT_EQ(problems.count("Unable to open file: " + refused + "\nIt is not a regular file"), 1)
                << refused.toStdString() << "\n" << problems.toStdString();
    }
    // A pipe named as the image list is refused by name, not taken for a missing list.
    const QString iml = missionDir + "/run.iml";
    // mkfifo fails when the name is already taken, so the regular file has to go first. The same
    // holds for the mission file further down.
    QFile::remove(iml);
    ASSERT_EQ(::mkfifo(QFile::encodeName(iml).constData(), 0600), 0);
    {
        Mission m;
        QString err;
        EXPECT_FALSE(m.ReadMISFile(mis, err, utm()));
        EXPECT_EQ(err, notARegularFileText(iml));
    }
    QFile::remove(mis);
    ASSERT_EQ(::mkfifo(QFile::encodeName(mis).constData(), 0600), 0);
    Mission m;
    QString err;
    EXPECT_FALSE(m.ReadMISFile(mis, err, utm()));
    // The image list is still a pipe at this point, yet err names the mission file. The mission
    // file's own check therefore decides the outcome, and nothing it would lead to is reported.
    EXPECT_EQ(err, "Unable to open file: " + mis + "\nIt is not a regular file (a pipe, a device or a folder)");
}

// A file without line ends (2 GB of one line) is read no further than a line's bound: the
// load ends at once with the file, the line and the reason; a calibration file so broken is
// named among the problems and the camera keeps zeros, as for any broken calibration.
TEST(MissionFile, LinesWithoutEndAreRefusedWithTheFileAndLine)
{
    QTemporaryDir dir;
    const vxtest::MissionSpec spec = twoCameras();
    struct Case {
        const char* name;
        const char* file;
        int keptLines;
        int line;
    };
    const Case cases[] = {
        {"mission file at once", "run.mis", 0, 1},
        {"mission file in its header", "run.mis", 4, 5},
        {"mission file in a camera block", "run.mis", 14, 15},
        {"image list at once", "run.iml", 0, 1},
        {"image list after a record", "run.iml", 10, 11},
        {"calibration", "cam1.cal", 5, 6},
    };
    for (const Case& c : cases) {
        const QString mis = vxtest::writeMission(dir.path(), spec);
        const QString broken = QFileInfo(mis).absolutePath() + "/" + c.file;
        endlessLineAfter(broken, c.keptLines);
        Mission m;
        QString err;
        // The return value depends on which file is broken: a calibration costs just its own
        // camera, while the mission file or the image list ends the whole read.
        const bool read = m.ReadMISFile(mis, err, utm());
        const QString said = QStringLiteral("%1, line %2: a line longer than 65536 bytes").arg(broken).arg(c.line);
        if (QString(c.file).endsWith(".cal")) {
            ASSERT_TRUE(read) << c.name << ": " << err.toStdString();
            const QString problems = m.readReport.problems.join('\n');
            EXPECT_TRUE(problems.contains(said)) << c.name << ": " << problems.toStdString();
            EXPECT_DOUBLE_EQ(m.cameraInfo[0].calibration.TimeOffset, 0.5) << "the lines before it are kept";
            // The five kept lines include the time offset but not this coefficient, so it stays at
            // 0. A broken calibration is thus partly filled, not reset as a whole.
            EXPECT_DOUBLE_EQ(m.cameraInfo[0].calibration.LensA3, 0);
            EXPECT_EQ(m.cameraInfo[1].calibration.ImageSizeHeight, 480) << "the other camera's calibration";
        } else {
            EXPECT_FALSE(read) << c.name;
            EXPECT_TRUE(err.startsWith(said)) << c.name << ": " << err.toStdString();
        }
        // The stretched file is removed so that the next round starts without it and writeMission
        // puts a normal one in its place.
        QFile::remove(broken);
    }
}

TEST(MissionText, LinesAreBoundedEndsAreTakenOffAndACancelStopsBeforeTheNextLine)
{
    // Five lines, one for each way a line can end or be empty: "\r\n", "\n", nothing before the
    // end, exactly the largest length, and a last line with no end at all.
    QByteArray text = "first\r\nsecond\n\n" + QByteArray(MissionText::kMaxLineBytes, 'x') + "\nlast";
    QBuffer buffer(&text);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    std::atomic<bool> cancel{false};
    MissionText in(buffer, "list", &cancel);
    EXPECT_EQ(in.next(), "first");
    EXPECT_EQ(in.next(), "second");
    // An empty line and a stopped reader both give an empty result. A caller that needs to know
    // which it got has to ask stopped().
    EXPECT_EQ(in.next(), "");
    EXPECT_EQ(in.next().size(), MissionText::kMaxLineBytes) << "a line at the bound is whole";
    EXPECT_EQ(in.next(), "last");
    EXPECT_TRUE(in.atEnd());
    EXPECT_FALSE(in.stopped());

    QByteArray over = "a\n" + QByteArray(MissionText::kMaxLineBytes + 1, 'y') + "\nb\n";
    QBuffer overBuffer(&over);
    ASSERT_TRUE(overBuffer.open(QIODevice::ReadOnly));
    MissionText tooLong(overBuffer, "over.iml");
    EXPECT_EQ(tooLong.next(), "a");
    EXPECT_EQ(tooLong.next(), "");
    EXPECT_TRUE(tooLong.stopped() && tooLong.atEnd());
    EXPECT_EQ(tooLong.next(), "") << "nothing after the stop";
    EXPECT_TRUE(tooLong.error().startsWith("over.iml, line 2: a line longer than")) << tooLong.error().toStdString();

    // The first reader has used up the buffer, so it is wound back before a second reader is set
    // on it.
    buffer.seek(0);
    MissionText cancelled(buffer, "list", &cancel);
    EXPECT_EQ(cancelled.next(), "first");
    // The flag is looked at when the next line is asked for, so "second" is not delivered. A
    // cancel leaves error() empty, and callers have to tell it from a normal end by cancelled().
    cancel = true;
    EXPECT_EQ(cancelled.next(), "");
    EXPECT_TRUE(cancelled.stopped() && cancelled.cancelled());
    EXPECT_TRUE(cancelled.error().isEmpty());
}

// A record is eight lines: name, time, position, angles, camera, quality, colour and accuracy.
// Blank lines before a record are passed over. A record for a camera that does not exist is
// dropped and counted, and one cut off by the end of the file is kept with empty or zero values
// for the rest.
TEST(MissionFile, ImageListsWithBlankLinesShortRecordsAndUnknownCameras)
{
    QTemporaryDir dir;
    const QString mis = vxtest::writeMission(dir.path(), twoCameras());
    const QString iml = QFileInfo(mis).absolutePath() + "/run.iml";
    QFile f(iml);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Three photos: a.jpg is complete and belongs to camera 0, ghost.jpg names camera 7 of a
    // mission with two, and b.jpg ends after its quality of 2. The blank lines after the header
    // and between the first two records must not be taken for names.
    f.write("[TerraPhoto image list v5]\n\n\n"
            "a.jpg\n1.5\n1 2 3\n4 5 6\n0\n1\nRGB\n0.1\n"
            "\n"
            "ghost.jpg\n2\n1 2 3\n4 5 6\n7\n1\nRGB\n0.1\n"
            "b.jpg\n3\n7 8 9\n1 1 1\n1\n2\n");
    f.close();
    Mission m;
    QString err;
    ASSERT_TRUE(m.ReadMISFile(mis, err, utm())) << err.toStdString();
    ASSERT_EQ(m.cameraInfo[0].images.size(), 1u);
    EXPECT_EQ(m.cameraInfo[0].images[0].ImageFile, "a.jpg");
    EXPECT_DOUBLE_EQ(m.cameraInfo[0].images[0].Xyz.getZ(), 3);
    ASSERT_EQ(m.cameraInfo[1].images.size(), 1u) << "the record of camera 7 is skipped";
    const CameraImage& cut = m.cameraInfo[1].images[0];
    EXPECT_EQ(cut.Quality, 2);
    EXPECT_TRUE(cut.Color.empty()) << "missing lines read as empty";
    EXPECT_DOUBLE_EQ(cut.AccuracyXyz, 0);
    EXPECT_EQ(m.skippedImages, 1);
    EXPECT_TRUE(m.readReport.problems.join(' ').contains("1 image(s)"));
}

// The same photo is written once as bare values and once with a key before each value, and both
// must give equal fields. Camera 1 is the second camera, since the list counts from 0, so the
// first one has to stay without images.
TEST(MissionFile, ImageListsReadTheSameWithBareValuesOrKeyedLines)
{
    struct Case {
        const char* name;
        const char* list;
    };
    const Case cases[] = {
        {"bare", "[TerraPhoto image list v5]\n\nIMG_0001.jpg\n345600.5\n10 20 30\n90 1 2\n1\n3\nRGB\n0.05\n"},
        {"keyed",
         "[TerraPhoto image list v5]\n\nImage=IMG_0001.jpg\nTime=345600.5\nXyz=10 20 30\nHrp=90 1 2\nCamera=1\n"
         "Quality=3\nColor=RGB\nAccuracyXyz=0.05\n"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString mis = vxtest::writeMission(dir.path(), twoCameras());
        QFile f(QFileInfo(mis).absolutePath() + "/run.iml");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.list);
        f.close();
        Mission m;
        QString err;
        ASSERT_TRUE(m.ReadMISFile(mis, err, utm())) << c.name << ": " << err.toStdString();
        EXPECT_TRUE(m.cameraInfo[0].images.empty()) << c.name;
        ASSERT_EQ(m.cameraInfo[1].images.size(), 1u) << c.name << ": the photo of the second camera";
        const CameraImage& image = m.cameraInfo[1].images[0];
        EXPECT_EQ(image.ImageFile, "IMG_0001.jpg") << c.name;
        EXPECT_DOUBLE_EQ(image.Time, 345600.5) << c.name;
        EXPECT_DOUBLE_EQ(image.Xyz.getZ(), 30) << c.name;
        EXPECT_DOUBLE_EQ(image.Hrp.getX(), 90) << c.name;
        EXPECT_EQ(image.Quality, 3) << c.name;
        EXPECT_EQ(image.Color, "RGB") << c.name;
        EXPECT_DOUBLE_EQ(image.AccuracyXyz, 0.05) << c.name;
    }
}

// A list size of 1 does not prove that a trajectory was read, because an element without points is
// put in when there is none. Code that needs points has to check the element itself; GetBBox does
// not count it and returns false.
TEST(MissionFile, WithoutTrajectoryFoldersEachListHoldsOneEmptyElement)
{
    QTemporaryDir dir;
    vxtest::MissionSpec spec;
    spec.photos = {{"p.jpg", 1, 0, 0, 0, 0, 0}};
    const QString mis = vxtest::writeMission(dir.path(), spec);
    Mission m;
    QString err;
    ASSERT_TRUE(m.ReadMISFile(mis, err, utm()));
    EXPECT_EQ(m.sbTrajectory.size(), 1u);
    EXPECT_EQ(m.trTrajectory.size(), 1u);
    EXPECT_TRUE(m.videoFiles.empty());
    SDoubleBBox box;
    box.m_XMin = 42;
    EXPECT_FALSE(m.GetBBox(box));
}

TEST(VideoFileName, TakesTheTimesFromTheName)
{
    struct Case {
        const char* path;
        int start;
        int end;
    };
    // A single number is the end, with a start of 0: "a-100" gives 0 and 100. Text after the first
    // dot does not spoil the end time, so "x-1-2.part.webm" gives 1 and 2. A hyphen in a folder,
    // as in "/a-b/c.webm", is not taken for part of the name.
    for (const Case& c : {Case{"/v/clip.webm", 0, 0}, Case{"/v/a-100.webm", 0, 100}, Case{"x-1-2.part.webm", 1, 2},
                          Case{"/v/cam1-345600-346200.webm", 345600, 346200}, Case{"/a-b/c.webm", 0, 0}}) {
        VideoFileName v(c.path);
        EXPECT_EQ(v.getStartTrajTime(), c.start) << c.path;
        EXPECT_EQ(v.getEndTrajTime(), c.end) << c.path;
        EXPECT_EQ(v.getFileName(), c.path);
    }
}

// Four copies from one source folder, each into a target of its own so that files of an earlier
// copy can't satisfy a later check. copyDataFiles returns the files it could not copy, so an empty
// list means that it reports none.
TEST(MissionCopy, CopiesTheMissionAndNeverWritesOutsideTheChosenFolder)
{
    QTemporaryDir src, out;
    vxtest::MissionSpec spec = twoCameras();
    const QString mis = vxtest::writeMission(src.path(), spec);
    RecordingNotifier notifier;
    StringUtils::setNotifier(&notifier);
    {
        Mission m;
        m.setNotifier(&notifier);
        QString err;
        ASSERT_TRUE(m.ReadMISFile(mis, err, utm()));
        ASSERT_TRUE(m.copyDataFiles(out.filePath("export")).isEmpty());
        // The copy's folders are named in lower case, sbet and trajectory, whatever case the
        // source folders have.
        for (const char* file : {"export/mission/run.mis", "export/mission/run.mis.sgc", "export/mission/run.iml",
                                 "export/mission/cam2.cal", "export/mission/images/cam1/p1.jpg",
                                 "export/sbet/drive.out", "export/trajectory/run.trj"})
            EXPECT_TRUE(QFile::exists(out.filePath(file))) << file;
    }
    {
        // Names from the file that climb out of the folder or are absolute.
        spec.calibrationOf = "..\\..\\evil.cal";
        spec.directoriesOf = {"../../outside", "/tmp/abs"};
        const QString bad = vxtest::writeMission(src.path(), spec);
        // Puts a real file where the climbing name leads, one level above the source folder. The
        // calibration can then be found by the read, so its absence from the target below comes
        // from the copy and not from a missing source.
        QFile::copy(src.filePath("mission/cam1.cal"), QDir::cleanPath(src.filePath("mission/../../evil.cal")));
        Mission m;
        m.setNotifier(&notifier);
        QString err;
        ASSERT_TRUE(m.ReadMISFile(bad, err, utm()));
        // Drops what the read has reported, so that the error found below can come from the copy
        // alone.
        notifier.clear();
        // A refused name is not in the returned list; it is told through the notifier as an error.
        // Looking at the return value alone would miss it.
        EXPECT_TRUE(m.copyDataFiles(out.filePath("second")).isEmpty());
        // Joined to the target's mission folder, the name would climb two levels, out of "second"
        // and into the folder above it. That is the place looked at here.
        EXPECT_FALSE(QFile::exists(QDir::cleanPath(out.filePath("second/mission/../../evil.cal"))));
        EXPECT_FALSE(QFile::exists(QDir::cleanPath(out.filePath("second/mission/../../outside"))));
        EXPECT_TRUE(std::any_of(notifier.statuses.begin(), notifier.statuses.end(),
                                [](const auto& st) { return st.level == mlError && st.text.contains("outside"); }))
            << notifier.statusTexts().join('\n').toStdString();
        // This file lies outside the temporary folder, which would not remove it when it is
        // deleted.
        QFile::remove(QDir::cleanPath(src.filePath("mission/../../evil.cal")));
    }
    {
        // A calibration named with "\\" in a folder of its own, as surveys write it.
        spec.calibrationOf = "cal\\cam.cal";
        spec.directoriesOf.clear();
        const QString keyed = vxtest::writeMission(src.path(), spec);
        // QFile::copy makes no folders, so "cal" has to exist before the calibration is put there.
        QDir().mkpath(src.filePath("mission/cal"));
        QFile::copy(src.filePath("mission/cam1.cal"), src.filePath("mission/cal/cam.cal"));
        Mission m;
        m.setNotifier(&notifier);
        QString err;
        ASSERT_TRUE(m.ReadMISFile(keyed, err, utm()));
        // An unread calibration would leave this at 0, so 0.5 shows that "cal\\cam.cal" was found
        // as cal/cam.cal.
        EXPECT_DOUBLE_EQ(m.cameraInfo[0].calibration.TimeOffset, 0.5) << "the calibration was read";
        notifier.clear();
        EXPECT_TRUE(m.copyDataFiles(out.filePath("backslash")).isEmpty()) << notifier.statusTexts().join('\n').toStdString();
        EXPECT_TRUE(QFile::exists(out.filePath("backslash/mission/cal/cam.cal")));
        EXPECT_TRUE(QFile::exists(out.filePath("backslash/mission/images/cam1/p1.jpg")));
    }
    {
        QFile::remove(src.filePath("mission/run.mis.sgc"));
        spec.calibrationOf.clear();
        spec.directoriesOf.clear();
        vxtest::writeMission(src.path(), spec);
        // Must come after writeMission, which writes the ".sgc" again.
        QFile::remove(src.filePath("mission/run.mis.sgc"));
        Mission m;
        m.setNotifier(&notifier);
        QString err;
        ASSERT_TRUE(m.ReadMISFile(mis, err, utm()));
        // Without its ".sgc" the rest is still copied, and the missing file is named.
        const QStringList notCopied = m.copyDataFiles(out.filePath("third"));
        ASSERT_EQ(notCopied.size(), 1) << notCopied.join('\n').toStdString();
        // The entry starts with the source path, not the target's, so the user learns which
        // original is absent.
        EXPECT_TRUE(notCopied.first().startsWith(src.filePath("mission/run.mis.sgc")) && notCopied.first().contains("missing"))
            << notCopied.first().toStdString();
        for (const char* file : {"third/mission/run.mis", "third/mission/run.iml", "third/mission/cam2.cal",
                                 "third/mission/images/cam1/p1.jpg", "third/sbet/drive.out"})
            EXPECT_TRUE(QFile::exists(out.filePath(file))) << file;
        EXPECT_FALSE(QFile::exists(out.filePath("third/mission/run.mis.sgc")));
    }
    // The notifier is local to this test, so the shared pointer to it is cleared before it goes
    // out of scope.
    StringUtils::setNotifier(nullptr);
}

TEST(LoadMissionJob, ReadsIntoItsOwnMissionAndReportsOnce)
{
    QTemporaryDir dir;
    const QString mis = vxtest::writeMission(dir.path(), twoCameras());
    // The good round has to come first, as the second one breaks the same mission file for good.
    for (bool good : {true, false}) {
        if (!good)
            replaceLine(mis, 0, "nonsense");
        auto target = QSharedPointer<Mission>::create();
        LoadMissionJob job(mis, target, utm());
        QSignalSpy processed(&job, &LoadMissionJob::processed);
        QSignalSpy ready(&job, &LoadMissionJob::ready);
        QSignalSpy failed(&job, &LoadMissionJob::failed);
        QSignalSpy finished(&job, &LoadMissionJob::finished);
        // Called directly, so the job runs on this thread and the spies hold all signals when it
        // returns.
        job.run();
        EXPECT_EQ(ready.size(), good ? 1 : 0);
        EXPECT_EQ(failed.size(), good ? 0 : 1);
        EXPECT_EQ(finished.size(), 1);
        ASSERT_EQ(processed.size(), good ? 2 : 1) << "\"ready\" only when the mission was read";
        if (good) {
            EXPECT_EQ(processed[1][0].toString(), "Mission data analyze ready");
            EXPECT_EQ(target->cameraInfo.size(), 2u);
            Mission global;
            // The content changes places instead of being copied: the fresh Mission takes the
            // loaded one, and target is left with the empty content.
            global.swapContent(*target);
            EXPECT_EQ(global.missionFileName(), mis);
            EXPECT_EQ(global.cameraInfo.size(), 2u);
            EXPECT_TRUE(target->isEmpty());
        } else {
            EXPECT_TRUE(failed[0][0].toString().contains("header"));
        }
    }
}

// The job on its thread, as the panel starts it, over a 2 GB image list of one line: asked to
// stop, it ends (finished) within a bound and reports a failure, never a mission.
TEST(LoadMissionJob, ACancelDuringAnEndlessImageListEndsTheLoad)
{
    QTemporaryDir dir;
    const QString mis = vxtest::writeMission(dir.path(), twoCameras());
    endlessLineAfter(QFileInfo(mis).absolutePath() + "/run.iml", 1);
    auto target = QSharedPointer<Mission>::create();
    // The job has no parent, because an object with one can't be moved to another thread. Nothing
    // here owns it; the deleteLater connected below frees it when the thread has finished.
    auto* job = new LoadMissionJob(mis, target, utm());
    QThread thread;
    job->moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, job, &LoadMissionJob::run);
    // The QThread object belongs to the test's thread, so this quit is queued there and runs in
    // the event loop inside finished.wait. thread.wait runs no event loop and could not deliver
    // it.
    QObject::connect(job, &LoadMissionJob::finished, &thread, &QThread::quit);
    QObject::connect(&thread, &QThread::finished, job, &QObject::deleteLater);
    // The spies are set up before the thread starts, so no signal is missed, and they keep what
    // they recorded after the job is deleted.
    QSignalSpy finished(job, &LoadMissionJob::finished);
    QSignalSpy failed(job, &LoadMissionJob::failed);
    QSignalSpy ready(job, &LoadMissionJob::ready);
    thread.start();
    job->cancel();
    // wait notices just a signal that comes while it is waiting. The count covers a job that had
    // already finished by then.
    EXPECT_TRUE(finished.wait(120000) || finished.size() == 1) << "the load did not end";
    // The thread must have ended before its object is destroyed at the end of the test, as
    // destroying a running QThread aborts the program.
    EXPECT_TRUE(thread.wait(120000));
    EXPECT_EQ(ready.size(), 0);
    ASSERT_EQ(failed.size(), 1);
    const QString why = failed[0][0].toString();
    EXPECT_TRUE(why == "Mission reading cancelled" || why.contains("run.iml, line 2: a line longer than"))
        << why.toStdString();
}
