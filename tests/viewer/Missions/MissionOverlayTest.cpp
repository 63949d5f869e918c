// The mission's overlays: track lines batch by batch in the trajectory colours, photo
// footprint wedges within their budget, the car sign's shape; the car's place along the
// SBET points at a GPS time; and the photos found at a picked point.
#include "Missions/DrawMissionSign.h"
#include "Missions/MissionVectorProviders.h"
#include "Missions/NearestPhotos.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

// Builds a track from rows of {GPS time, x, y, z}, keeping the order of the rows. Neither type can
// be deduced from the rows, so a call names both the line type and its record type. Fields other
// than these four keep the record's defaults.
template <class Line, class Rec>
Line track(std::initializer_list<std::array<double, 4>> points)
{
    Line line;
    for (const auto& p : points) {
        Rec r;
        r.gpstime = p[0];
        r.x = p[1];
        r.y = p[2];
        r.z = p[3];
        line.trajectory.push_back(r);
    }
    return line;
}

// Gives n points one unit apart along x at a constant y. A provider draws the stretches between
// points, so n points become n - 1 lines.
trjTrajectoryLine trjTrack(int n, double y)
{
    trjTrajectoryLine line;
    for (int i = 0; i < n; ++i) {
        trjrec r;
        r.x = i;
        r.y = y;
        line.trajectory.push_back(r);
    }
    return line;
}

// Photo i stands at (i, 0, 5), so the x of a drawn line tells which photo it belongs to. The
// heading is in degrees and goes into the first component of Hrp.
CameraInfo cameraWith(int photos, double heading = 0)
{
    CameraInfo c;
    for (int i = 0; i < photos; ++i) {
        CameraImage image;
        image.Xyz = double3(i, 0, 5);
        image.Hrp = double3(heading, 0, 0);
        c.images.push_back(image);
    }
    return c;
}

// Reads a provider to its end through an array of the given capacity and returns the number of
// lines. The provider must have been reset before; a drained one gives 0.
int drainLines(NewVectorProvider& p, int capacity, std::vector<vectorprovider::Line>* all = nullptr)
{
    std::vector<vectorprovider::Line> lines(static_cast<size_t>(capacity));
    int total = 0;
    // The count goes both ways: it enters as the room in the array and comes back as the number of
    // lines written. It has to be set to the capacity again before the next call, or a short batch
    // would shrink the room for the one after it.
    int count = capacity;
    while (p.getLines(count, lines.data())) {
        total += count;
        if (all)
            all->insert(all->end(), lines.begin(), lines.begin() + count);
        count = capacity;
    }
    return total;
}

} // namespace

TEST(MissionVectorProvider, TrjLinesInThePrimaryColourThenSbetInTheSecondary)
{
    std::vector<trjTrajectory> trj(1);
    // Tracks of 3 and 4 points give 2 + 3 = 5 lines, and the SBET track of 2 points gives one
    // more. With room for 4 the six lines come as 4 and then 2, so the second batch holds both
    // colours.
    trj[0].trLines = {trjTrack(3, 0), trjTrack(4, 1)};
    std::vector<sbetTrajectory> sbet(1);
    sbet[0].trLines = {track<sbetTrajectoryLine, sbetrec>({{1, 0, 5, 0}, {2, 1, 5, 0}})};
    MissionOverlayColors colors;
    colors.trjLine = SRGBA(1, 2, 3, 255);
    colors.sbetLine = SRGBA(9, 8, 7, 255);
    MissionVectorProvider p(sbjTrajectoryIterator<trjTrajectory>(&trj), sbjTrajectoryIterator<sbetTrajectory>(&sbet),
                            MissionDrawStyle(), colors);
    p.reset(1);
    std::vector<vectorprovider::Line> lines(4);
    int count = 4;
    ASSERT_TRUE(p.getLines(count, lines.data()));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(lines[0].colors[0], colors.trjLine);
    count = 4;
    ASSERT_TRUE(p.getLines(count, lines.data()));
    EXPECT_EQ(count, 2) << "the fifth TRJ line, then the SBET one";
    EXPECT_EQ(lines[0].colors[1], colors.trjLine);
    EXPECT_EQ(lines[1].colors[0], colors.sbetLine);
    // The SBET line ends at the second row of its track, whose x is 1.
    EXPECT_DOUBLE_EQ(lines[1].vertices[1].m_X, 1);
    count = 4;
    EXPECT_FALSE(p.getLines(count, lines.data()));

    // 5 lines through an array of 4: 4, then 1, then nothing.
    sbet[0].trLines.clear();
    // The provider holds pointers to the vectors, so the cleared SBET tracks are gone after a
    // reset, without a new provider. Only the five TRJ lines remain.
    p.reset(2);
    count = 4;
    ASSERT_TRUE(p.getLines(count, lines.data()));
    EXPECT_EQ(count, 4);
    count = 4;
    ASSERT_TRUE(p.getLines(count, lines.data()));
    EXPECT_EQ(count, 1);
    count = 4;
    EXPECT_FALSE(p.getLines(count, lines.data()));

    // Hidden trajectories give nothing at the first call; drawing never touches the mission.
    trj[0].setVisible(false);
    // The provider was already at its end, where it gives false anyway. Only after a reset does
    // the false answer come from the hidden trajectory.
    p.reset(1);
    count = 4;
    EXPECT_FALSE(p.getLines(count, lines.data()));
    // The trajectory's own coordinate pointer is still null after all three passes: the provider
    // reads the points without having the trajectory prepare its own drawing arrays.
    EXPECT_EQ(trj[0].mCoords, nullptr);
}

TEST(VVectorProvider, FootprintsWithinTheirBudgetAndRefusesNoRoom)
{
    struct Case {
        int photos;
        int wedges;
    };
    // The spacing between drawn photos grows in whole steps. 100000 photos are thinned to every
    // fifth, 20000 wedges; 39999 are still drawn nearly all, while two photos more, 40001, halve
    // the number to 20000. The cases sit on both sides of that jump.
    for (const Case& c : {Case{100000, 20000}, Case{39999, 39998}, Case{40001, 40000 / 2}}) {
        std::vector<CameraInfo> cameras{cameraWith(c.photos)};
        MissionDrawStyle style;
        // The thinning works from this total, which the caller supplies in the style, so it has to
        // match the photos in the cameras.
        style.totalImages = c.photos;
        VVectorProvider p(sbjTrajectoryIterator<CameraInfo>(&cameras), style);
        p.reset(1);
        // A wedge is drawn as its two sides, hence two lines for each.
        EXPECT_EQ(drainLines(p, 1000), 2 * c.wedges) << c.photos << " photos";
    }
    // With 100000 photos every fifth is drawn.
    std::vector<CameraInfo> many{cameraWith(100000)};
    MissionDrawStyle style;
    style.totalImages = 100000;
    VVectorProvider p(sbjTrajectoryIterator<CameraInfo>(&many), style);
    p.reset(1);
    std::vector<vectorprovider::Line> lines;
    drainLines(p, 5000, &lines);
    EXPECT_DOUBLE_EQ(lines[2].vertices[0].m_X, 5);

    int zero = 0;
    vectorprovider::Line one;
    // No room and no array are refused with an exception. A false return would read as the end of
    // the lines, and a caller would take the drawing for complete.
    EXPECT_THROW(p.getLines(zero, &one), std::invalid_argument);
    int some = 3;
    EXPECT_THROW(p.getLines(some, nullptr), std::invalid_argument);
}

TEST(VVectorProvider, WedgesOpenAlongTheHeadingAndSkipCamerasWithoutPhotos)
{
    std::vector<CameraInfo> cameras{cameraWith(0), cameraWith(1, 0), cameraWith(1, 90)};
    // The correction is added to the photo's heading: 90 - 90 = 0. The third camera must therefore
    // draw the same wedge as the second, whose heading is 0 without any correction.
    cameras[2].calibration.AttitudeCorrections_HRP = double3(-90, 0, 0);
    MissionDrawStyle style;
    style.totalImages = 2;
    style.footprintMeters = 2.5;
    style.origin = CVector3d(0, 0, 1);
    VVectorProvider p(sbjTrajectoryIterator<CameraInfo>(&cameras), style);
    p.reset(1);
    std::vector<vectorprovider::Line> lines;
    ASSERT_EQ(drainLines(p, 10, &lines), 4) << "the camera without photos is skipped, the others drawn";
    // The sides stand 18 degrees (pi / 10) to either side of the heading and are 2.5 long. Their
    // ends lie about 0.773 to the side and 2.378 ahead of the photo.
    const double s18 = std::sin(M_PI / 10), c18 = std::cos(M_PI / 10);
    for (int cam = 0; cam < 2; ++cam) {
        // Of the two lines of a wedge the first is the side towards +x and the second the side
        // towards -x. Both start at the photo.
        const auto& a = lines[size_t(cam * 2)];
        const auto& b = lines[size_t(cam * 2 + 1)];
        EXPECT_DOUBLE_EQ(a.vertices[0].m_Z, 4) << "flat at the photo's height, minus the origin";
        EXPECT_NEAR(a.vertices[1].m_X - a.vertices[0].m_X, 2.5 * s18, 1e-5);
        EXPECT_NEAR(a.vertices[1].m_Y, 2.5 * c18, 1e-5);
        EXPECT_NEAR(b.vertices[1].m_X - b.vertices[0].m_X, -2.5 * s18, 1e-5);
        EXPECT_NEAR(b.vertices[1].m_Y, 2.5 * c18, 1e-5) << "heading 0 (or corrected to 0) points along +y";
    }
    // Hidden cameras are not drawn.
    for (auto& c : cameras)
        c.setVisible(false);
    // Without this reset the drained provider would return 0 whatever the visibility, and the
    // check would prove nothing.
    p.reset(1);
    EXPECT_EQ(drainLines(p, 10), 0);
}

TEST(MissionSignVectorProvider, ACone6GreyAndABall224Red)
{
    MissionSignVectorProvider sign;
    sign.reset(1);
    // The sign has 6 + 224 = 230 triangles, more than the array holds, so it has to arrive in
    // several batches and the loop has to restore the count each time.
    std::vector<vectorprovider::Triangle> t(100);
    int grey = 0, red = 0;
    double minZ = 0, maxR = 0;
    int count = 100;
    while (sign.getTriangles(count, t.data())) {
        for (int i = 0; i < count; ++i) {
            const auto& tri = t[size_t(i)];
            (tri.colors[0] == SRGBA(160, 160, 160, 255) ? grey : red)++;
            for (const auto& v : tri.vertices) {
                // The minimum runs over the cone and the ball together, while the radius is taken
                // from red triangles only. Measured from the origin, it shows that the ball is
                // centred there.
                minZ = std::min(minZ, v.m_Z);
                if (tri.colors[0] == SRGBA(255, 0, 0, 255))
                    maxR = std::max(maxR, std::sqrt(v.m_X * v.m_X + v.m_Y * v.m_Y + v.m_Z * v.m_Z));
            }
            // The ball's triangles carry the same upward normal at their second vertex as the
            // cone's, not one that follows the sphere.
            EXPECT_DOUBLE_EQ(tri.normals[1].m_Z, 1);
        }
        count = 100;
    }
    EXPECT_EQ(grey, 6);
    EXPECT_EQ(red, 224);
    EXPECT_DOUBLE_EQ(minZ, -2) << "the apex 2 units along -z";
    EXPECT_NEAR(maxR, 0.3, 1e-9);
    count = 100;
    // Once at its end the provider stays there until the next reset.
    EXPECT_FALSE(sign.getTriangles(count, t.data()));
}

TEST(DrawMissionSign, TheCarStandsAtTheNextPointAndLooksBack)
{
    std::vector<sbetTrajectory> sbet(2);
    sbet[0].trLines = {track<sbetTrajectoryLine, sbetrec>({{99.5, 0, 0, 0}, {100.0, 1, 0, 0}, {100.5, 2, 0, 0}}),
                       track<sbetTrajectoryLine, sbetrec>({{101, 3, 0, 0}, {103, 5, 0, 0}})};
    sbet[0].trLines[1].setVisible(false);
    // A second trajectory interleaves by time and replaces an equal time.
    sbet[1].trLines = {track<sbetTrajectoryLine, sbetrec>({{102, 4, 0, 0}, {103, 50, 0, 0}})};
    DrawMissionSign sign;
    sign.getSbetTrajectoryDataVector(sbet);
    // Five records and two more make seven, and the two at time 103 count as one. The points of
    // the hidden track are included.
    EXPECT_EQ(sign.pointCount(), 6);
    // The place is the first point strictly later than the time asked for. The order of these
    // calls matters: the direction behind the car also depends on where the previous answer put
    // it.
    auto at = sign.placeAt(100.0);
    ASSERT_TRUE(at);
    EXPECT_DOUBLE_EQ(at->position.m_X, 2) << "t = 100 gives the point at 100.5";
    EXPECT_DOUBLE_EQ(at->towardsBehind.m_X, -1) << "the first answer looks back along the track";
    auto same = sign.placeAt(100.2);
    EXPECT_DOUBLE_EQ(same->position.m_X, 2);
    // 100.2 still leads to the point at 100.5. The car has not moved, so the earlier direction is
    // kept instead of collapsing to zero.
    EXPECT_DOUBLE_EQ(same->towardsBehind.m_X, -1);
    EXPECT_DOUBLE_EQ(sign.placeAt(101.5)->position.m_X, 4) << "the hidden track and the other trajectory count";
    EXPECT_DOUBLE_EQ(sign.placeAt(102.5)->position.m_X, 50) << "an equal time later replaces the earlier one";
    // 99.9 leads to the point at 100, x = 1, while the previous answer stood at x = 50. The
    // direction goes from the new place towards the old one, which is +x here.
    auto back = sign.placeAt(99.9);
    EXPECT_GT(back->towardsBehind.m_X, 0) << "going back in time points forward along the track";
    EXPECT_FALSE(sign.placeAt(103)) << "past the last point there is no place";
    DrawMissionSign none;
    none.getSbetTrajectoryDataVector({});
    EXPECT_FALSE(none.placeAt(0));
}

TEST(NearestPhotos, TiesCompanionsAndWhereTheCarStands)
{
    Mission m;
    m.cameraInfo.resize(2);
    // A photo's index within its camera is the order in which it is added, and the expected pairs
    // below are {camera, index}.
    auto add = [&](int cam, double t, double x, double y) {
        CameraImage i;
        i.Time = t;
        i.Xyz = double3(x, y, 0);
        i.Camera = cam;
        i.ImageFile = QStringLiteral("c%1_%2").arg(cam).arg(t);
        m.cameraInfo[size_t(cam)].images.push_back(i);
    };
    add(0, 10, 0, 0);
    add(0, 11, 10, 0);
    add(0, 12, 20, 0);
    add(1, 11.3, 10, 5.0005); // ties with camera 0's second photo within 1 mm
    // Camera 1 is deliberately out of time order: 20 comes before 11.6. Companions must therefore
    // be found by their times and not by neighbouring indices.
    add(1, 20, 100, 0);
    add(1, 11.6, 50, 50);     // within 0.5 s of the tied photo of camera 1
    // The distances are 2.5 to camera 0's photo and 2.5005 to camera 1's, a difference of 0.5 mm,
    // so both count as nearest.
    const PhotosAtPoint r = photosAtPoint(m, 10, 2.5);
    ASSERT_EQ(r.nearest.size(), 2u);
    EXPECT_EQ(r.nearest[0], (CameraInfoImageIndex{0, 1}));
    EXPECT_EQ(r.nearest[1], (CameraInfoImageIndex{1, 0}));
    EXPECT_DOUBLE_EQ(r.nearestTime, 11) << "the time of the first in camera order";
    // Companions within 0.5 s of each nearest photo, in order (may repeat).
    const std::vector<CameraInfoImageIndex> shown{{0, 1}, {1, 0}, {1, 2}};
    // Companions come from the nearest photo's own camera. The photo at 11.3 lies within 0.5 s of
    // camera 0's at 11, yet appears once, through its own camera, followed by the one at 11.6.
    EXPECT_EQ(r.shown, shown);
    // The car for the last of the set: camera 1's first photo looks from its second.
    EXPECT_DOUBLE_EQ(r.carPosition.m_X, 100);
    // The car follows the last of the nearest photos, {1, 0}, and not the last one shown, {1, 2},
    // which stands at x = 50.
    EXPECT_DOUBLE_EQ(r.carBehind.m_X, 10);

    // The pick is 3 units from camera 0's first photo, which has no photo before it to look back
    // to. The pair is taken the other way round, with the first photo behind the car.
    const PhotosAtPoint first = photosAtPoint(m, -3, 0);
    EXPECT_DOUBLE_EQ(first.carPosition.m_X, 10) << "at a camera's first photo the car stands at its second";
    EXPECT_DOUBLE_EQ(first.carBehind.m_X, 0);

    Mission lone;
    lone.cameraInfo.resize(1);
    CameraImage only;
    only.Xyz = double3(7, 7, 1);
    lone.cameraInfo[0].images.push_back(only);
    const PhotosAtPoint l = photosAtPoint(lone, 0, 0);
    // A single photo has no neighbour to give a direction, so both places are the same point.
    // Callers must expect a zero vector between them.
    EXPECT_EQ(l.carPosition, l.carBehind);
    EXPECT_FALSE(photosAtPoint(Mission(), 0, 0).found());
}

TEST(NearestPhotos, FindsThePictureInTheCameraDirectoriesWithItsExtension)
{
    QTemporaryDir dir;
    Mission m;
    m.cameraInfo.resize(1);
    CameraInfo& c = m.cameraInfo[0];
    c.missionStartDir = dir.path();
    // The first directory does not exist and must be passed over, and the second is written with a
    // backslash, which has to be taken as a separator.
    c.Directories = {"first", "images\\second"};
    CameraImage image;
    image.ImageFile = "NAME";
    c.images.push_back(image);
    QDir().mkpath(dir.filePath("images/second"));
    QFile f(dir.filePath("images/second/NAME.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file stays empty: the photo is located by its name, without its content being a picture.
    f.close();
    const auto found = locatePhoto(m, {0, 0});
    ASSERT_EQ(found.size(), 1u);
    // The directory comes back joined to the mission's folder, with forward slashes and a closing
    // one, so that a file name can be appended directly.
    EXPECT_EQ(found[0].directory, dir.path() + "/images/second/");
    EXPECT_EQ(found[0].fileName, "NAME.jpg");
}

// Image lists name photos without a suffix, and cameras write it in upper case: the photo is
// found whatever the case of its suffix, and a name given with its suffix finds the file whose
// suffix differs only in case. The same name but for case in the rest is another file.
TEST(NearestPhotos, FindsThePhotoWhateverTheCaseOfItsSuffix)
{
    struct Case {
        const char* listed;
        std::vector<const char*> files;
        const char* found; // "" when none
    };
    // When several files fit, the .Jpg is preferred to the .TIFF, and a file named exactly as
    // listed to one with a suffix added. A listed suffix may change its case but not its kind, so
    // .jpg does not find .TIF. A .png is not tried, and .JPG counts only at the very end of the
    // name.
    const Case cases[] = {
        {"IMG_0006", {"IMG_0006.JPG"}, "IMG_0006.JPG"},
        {"IMG_0006", {"IMG_0006.Jpeg"}, "IMG_0006.Jpeg"},
        {"IMG_0006", {"IMG_0006.TIFF", "IMG_0006.Jpg"}, "IMG_0006.Jpg"},
        {"IMG_0006", {"IMG_0006", "IMG_0006.JPG"}, "IMG_0006"},
        {"IMG_0006.jpg", {"IMG_0006.JPG"}, "IMG_0006.JPG"},
        {"IMG_0006.jpg", {"IMG_0006.TIF"}, ""},
        {"IMG_0006", {"img_0006.jpg", "IMG_0006.png"}, ""},
        {"IMG_0006", {"IMG_0006.JPG.txt"}, ""},
    };
    for (const Case& c : cases) {
        // Each case gets a new directory, so a file of an earlier case cannot satisfy a later one.
        QTemporaryDir dir;
        Mission m;
        m.cameraInfo.resize(1);
        m.cameraInfo[0].missionStartDir = dir.path();
        m.cameraInfo[0].Directories = {"photos"};
        CameraImage image;
        image.ImageFile = c.listed;
        m.cameraInfo[0].images.push_back(image);
        QDir().mkpath(dir.filePath("photos"));
        for (const char* name : c.files) {
            QFile f(dir.filePath(QStringLiteral("photos/") + name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const auto found = locatePhoto(m, {0, 0});
        if (*c.found == 0) {
            // The streamed message is evaluated only when the expectation fails, so found[0] is
            // read only if there is an element.
            EXPECT_TRUE(found.empty()) << c.listed << " found " << found[0].fileName.toStdString();
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.listed << " with " << c.files[0];
        EXPECT_EQ(found[0].directory, dir.path() + "/photos/");
        EXPECT_EQ(found[0].fileName, c.found) << c.listed;
    }
}
