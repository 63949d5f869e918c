// A cube cache whose proof is gone or cannot be trusted, in the real main window on the test
// command's virtual display (Mesa's software OpenGL), with the window's own cache of a generated
// survey in a cache root of this build:
// - its check record deleted, or written again as an earlier build's record (sizes only), and a
//   cube's body zeroed under its header or one coordinate byte changed: the next window finds
//   it at the open, builds it again and draws the picture it drew before; a cache of an earlier
//   build's root without a record is still used as it is;
// - one byte of a cube changed and the cache folder made read-only for an ordinary user: found
//   once, its rebuild tried once and said once, and nothing more drawn from it, however often
//   the view is drawn again;
// - a class code above 255 in a cube of a LAS file: found as the cube is drawn and built again;
//   a text cloud's classes of 300, 1000 and 65535 are its data: converted once, the classes a
//   view shows drawn, and the points of those no view shows or lists counted and said;
// - a version file that is empty or garbled excuses no cache: a cache whose record is lost is
//   found at the open and built again;
// - a rebuild that failed under a file-size limit: File > Open point cloud builds it once more;
// - the ids of a drawn cube changed on disk, then an area edited and saved: no point outside
//   the area changes in the survey.
// Skips without a display.
#include "GeneratedSurvey.h"
#include "GroundToBuilding.h"
#include "NeedsDisplay.h"
#include "SurveyCacheRun.h"
#include "ViewerRun.h"

#include "Commands/CmdOpenPointCloud.h"
#include "DisplayOptions/Dialogs/CloudDisplayModeWidget.h"
#include "DisplayOptions/Dialogs/DisplayModeDock.h"
#include "Commands/CmdSaveAllPointClouds.h"
#include "Main/Startup.h"
#include "Main/WindowEditor.h"
#include "PointsConversion/CloudConvertManager.h"
#include "PointsConversion/CloudFile.h"
#include "PointsEdition/Editor/Editor.h"
#include "PointsInternal/CacheCheck.h"
#include "PointsInternal/cacheTools.h"
#include "PointsInternal/detail/CubeFileLayout.h"
#include "PointsSelection/RectArea.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "las/LasReader.h"
#include "support/FileSizeLimit.h"
#include "support/WaitFor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace cachewindow;

// A cache root as the program's start-up leaves it (the version file of this build).
QString thisBuildsRoot(const QTemporaryDir& dir)
{
    const QString root = dir.filePath("cache");
    Startup::clearCacheFolders(root);
    return root;
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return differing;
}

struct ProofGone {
    const char* name;
    std::function<void(const QString& record)> record; // what becomes of the check record
    std::function<void(const QString& cube)> cube;     // and of the largest cube
};

const auto kDeleted = [](const QString& record) { ASSERT_TRUE(QFile::remove(record)); };
const auto kDowngraded = [](const QString& record) { cubetest::downgradeRecord(record); };
const auto kBodyZeroed = [](const QString& cube) {
    const QByteArray bytes = bytesOf(cube);
    writeOver(cube, bytes.left(CubeFileLayout::kHeaderSize) + QByteArray(bytes.size() - CubeFileLayout::kHeaderSize, '\0'));
};
// The second byte of the first point's x: a change of a few centimetres.
const auto kCoordinateByteChanged = [](const QString& cube) {
    QByteArray bytes = bytesOf(cube);
    bytes[CubeFileLayout::kHeaderSize + 1] = char(bytes[CubeFileLayout::kHeaderSize + 1] ^ 0x40);
    writeOver(cube, bytes);
};

const ProofGone kProofsGone[] = {
    {"RecordDeletedBodyZeroed", kDeleted, kBodyZeroed},
    {"RecordDeletedCoordinateByteChanged", kDeleted, kCoordinateByteChanged},
    {"RecordOfTheEarlierVersionBodyZeroed", kDowngraded, kBodyZeroed},
    {"RecordOfTheEarlierVersionCoordinateByteChanged", kDowngraded, kCoordinateByteChanged},
};

class CacheProofWindow : public ::testing::TestWithParam<ProofGone> {};

// The unattended answers, with every message kept; the open dialog chooses `filesToOpen`.
class MessagesKept : public UnattendedDialogs {
public:
    void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override
    {
        messages << text;
        UnattendedDialogs::message(parent, kind, title, text);
    }
    QStringList getOpenFileNames(QWidget*, const QString&, const QString&, const QString&) override
    {
        return filesToOpen;
    }
    QStringList messages;
    QStringList filesToOpen;
};

constexpr uid_t kNobody = 65534;

// `dir` and everything in it given to the user nobody.
void giveToNobody(const QString& dir)
{
    EXPECT_EQ(::lchown(QFile::encodeName(dir).constData(), kNobody, kNobody), 0);
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_EQ(::lchown(QFile::encodeName(it.next()).constData(), kNobody, kNobody), 0);
}

// This process as an ordinary user (nobody) for as long as the object lives, every thread of
// it: the files of `dir` are given to that user first. Nothing changes when the process is no
// root already.
class OrdinaryUser {
public:
    explicit OrdinaryUser(const QString& dir)
    {
        if (::geteuid() != 0)
            return;
        giveToNobody(dir);
        m_active = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
    }
    ~OrdinaryUser()
    {
        if (m_active) {
            EXPECT_EQ(::seteuid(0), 0);
            EXPECT_EQ(::setegid(0), 0);
        }
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;
    bool ordinary() const { return ::geteuid() != 0; }

private:
    bool m_active = false;
};

// The folder of `base` and its files may not be written.
void makeReadOnly(const QString& base)
{
    const QString folder = QFileInfo(base).path();
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        ASSERT_EQ(::chmod(QFile::encodeName(file.filePath()).constData(), 0444), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
}

// The survey's classes by point, with the x and y of each point.
struct LasClasses {
    std::vector<int> classes;
    std::vector<double> xs, ys;
};
LasClasses readClasses(const QString& path)
{
    LasReader reader(QFile::encodeName(path).toStdString());
    LasPoint p;
    LasClasses out;
    while (reader.readNextPoint(p)) {
        out.classes.push_back(p.classification);
        out.xs.push_back(p.x);
        out.ys.push_back(p.y);
    }
    return out;
}

} // namespace

TEST_P(CacheProofWindow, IsFoundAtTheOpenBuiltAgainAndThePictureIsTheSame)
{
    VX_SKIP_WITHOUT_GL();

    const SurveyFolder surveyed(60000);
    const QTemporaryDir& dir = surveyed.dir;
    const QString& home = surveyed.home;
    const QString& las = surveyed.survey;
    appstate.app_cache_dir = thisBuildsRoot(dir);

    const FirstWindow first = openInAFirstWindow(home, las);
    const QImage& before = first.picture;
    const QString& base = first.base;
    ASSERT_FALSE(base.isEmpty());
    const QString cube = cubesBySize(base).value(0);
    const QByteArray bytes = bytesOf(cube);
    GetParam().record(base + CacheCheck::kSuffix);
    GetParam().cube(cube);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(bytesOf(cube), bytes);

    SurveyRun again(home);
    ASSERT_TRUE(again.exposed);
    again.open(las);
    EXPECT_EQ(again.said("The cache of " + las + " is damaged"), 1) << again.window->statusHistory().join("\n").toStdString();
    EXPECT_EQ(again.said("Added point cloud file"), 1) << "found at the open: converted once";
    // The notice is still on the line after the routine lines of the same load.
    EXPECT_TRUE(again.window->infoLine()->text().startsWith("The cache of")) << again.window->infoLine()->text().toStdString();
    again.lookFromAboveByClass();
    const QImage after = again.settledFrame();
    again.window->getProjectMngr()->clearTree();

    EXPECT_EQ(bytesOf(cube), bytes) << "the cube was built again";
    EXPECT_TRUE(QFile::exists(base + CacheCheck::kSuffix));
    EXPECT_EQ(differingPixels(after, before), 0) << "pixels differ from the picture before the cache was garbled";
}

INSTANTIATE_TEST_SUITE_P(All, CacheProofWindow, ::testing::ValuesIn(kProofsGone),
                         [](const auto& info) { return std::string(info.param.name); });

// A version file of this build's root that is empty or garbled is not taken for an earlier
// build's: it stays as it is, and a cache whose record is then lost, with a zeroed cube, is
// found at the open and built again, the picture the one drawn before.
struct VersionFileText {
    const char* name;
    QByteArray text;
};

const VersionFileText kVersionFileTexts[] = {{"Empty", QByteArray("")}, {"Garbled", cubetest::noise(300)}};

class VersionFileWindow : public ::testing::TestWithParam<VersionFileText> {};

TEST_P(VersionFileWindow, ExcusesNoCacheWhoseRecordIsLost)
{
    VX_SKIP_WITHOUT_GL();

    const SurveyFolder surveyed(60000);
    const QTemporaryDir& dir = surveyed.dir;
    const QString& home = surveyed.home;
    const QString& las = surveyed.survey;
    const QString root = thisBuildsRoot(dir);
    appstate.app_cache_dir = root;
    const FirstWindow first = openInAFirstWindow(home, las);
    const QImage& before = first.picture;
    const QString& base = first.base;
    ASSERT_FALSE(base.isEmpty());
    cubetest::writeBytes(root + "/cache_ver.txt", GetParam().text);
    Startup::clearCacheFolders(root); // the next start of this build
    EXPECT_EQ(bytesOf(root + "/cache_ver.txt"), GetParam().text) << "left as it is";
    ASSERT_TRUE(QFile::remove(base + CacheCheck::kSuffix));
    const QString cube = cubesBySize(base).value(0);
    const QByteArray bytes = bytesOf(cube);
    kBodyZeroed(cube);
    ASSERT_FALSE(HasFatalFailure());

    SurveyRun again(home);
    ASSERT_TRUE(again.exposed);
    again.open(las);
    EXPECT_EQ(again.said("The cache of " + las + " is damaged"), 1) << again.window->statusHistory().join("\n").toStdString();
    again.lookFromAboveByClass();
    const QImage after = again.settledFrame();
    again.window->getProjectMngr()->clearTree();
    EXPECT_EQ(bytesOf(cube), bytes) << "the cube was built again";
    EXPECT_EQ(differingPixels(after, before), 0) << "pixels differ from the picture before the cache was garbled";
    EXPECT_EQ(bytesOf(root + "/cache_ver.txt"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(All, VersionFileWindow, ::testing::ValuesIn(kVersionFileTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// A root whose version file an earlier build wrote keeps that build's caches, which hold no
// record: one is used as it is, and not built again.
TEST(CacheProofWindow, ACacheOfAnEarlierBuildWithoutARecordIsUsedAsItIs)
{
    VX_SKIP_WITHOUT_GL();

    const SurveyFolder surveyed(60000);
    const QTemporaryDir& dir = surveyed.dir;
    const QString& home = surveyed.home;
    const QString& las = surveyed.survey;
    const QString root = dir.filePath("cache");
    appstate.app_cache_dir = root;
    const FirstWindow first = openInAFirstWindow(home, las);
    const QImage& before = first.picture;
    const QString& base = first.base;
    ASSERT_FALSE(base.isEmpty());
    ASSERT_TRUE(QFile::remove(base + CacheCheck::kSuffix));
    cubetest::writeBytes(root + "/cache_ver.txt", "3.0.1415"); // as the earlier build wrote it
    const QString cube = cubesBySize(base).value(0);
    const QDateTime written = QFileInfo(cube).lastModified();
    Startup::clearCacheFolders(root); // the start-up of this build

    SurveyRun again(home);
    ASSERT_TRUE(again.exposed);
    again.open(las);
    again.lookFromAboveByClass();
    const QImage after = again.settledFrame();
    EXPECT_EQ(again.said("The cache of"), 0) << again.window->statusHistory().join("\n").toStdString();
    again.window->getProjectMngr()->clearTree();
    EXPECT_EQ(QFileInfo(cube).lastModified(), written) << "not built again";
    EXPECT_FALSE(QFile::exists(base + CacheCheck::kSuffix));
    EXPECT_EQ(differingPixels(after, before), 0);
}

// One byte of a cube changed, and the cache folder may not be written by the user: the window
// finds the damage as it draws the cube, tries one rebuild, which says once why it failed, and
// then draws nothing of the survey, however often the view is drawn again (another survey beside
// it keeps the view drawing).
TEST(CacheProofWindow, ADamagedCacheThatCannotBeWrittenIsSaidOnceAndNothingMoreIsDrawnFromIt)
{
    VX_SKIP_WITHOUT_GL();

    const SurveyFolder surveyed(60000);
    const QTemporaryDir& dir = surveyed.dir;
    const QString& home = surveyed.home;
    const QString& las = surveyed.survey;
    SampleSurveyOptions otherOptions = generatedSurveyOptions(20000);
    otherOptions.seed = 2;
    const QString other = writeGeneratedSurvey(dir, otherOptions, "other.las");
    appstate.app_cache_dir = thisBuildsRoot(dir);
    const QString base = openInAFirstWindow(home, las).base;
    ASSERT_FALSE(base.isEmpty());
    kCoordinateByteChanged(cubesBySize(base).value(0));
    ASSERT_FALSE(HasFatalFailure());

    static QAtomicInt damageFound;
    damageFound = 0;
    const QtMessageHandler earlier = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.startsWith("HDDPointsCache - the cache of") && text.contains("survey.las is damaged"))
            damageFound.ref();
    });
    {
        const OrdinaryUser user(dir.path());
        ASSERT_TRUE(user.ordinary());
        makeReadOnly(base);
        MessagesKept answers;
        SurveyRun again(home, &answers);
        ASSERT_TRUE(again.exposed);
        again.open(other);
        const QImage otherAlone = again.settledFrame();
        bool warn = true;
        again.window->openCloud(las, warn, 0, 1);
        const auto failed = [&answers] { return answers.messages.filter("Unable to write the cache of").size(); };
        VX_ASSERT_WITHIN(180000, failed() > 0);
        // Drawn again and again: nothing more is found, started or said.
        QImage last;
        for (int i = 0; i < 4; ++i) {
            again.renderer().requestFullRenderAllViews(false);
            last = again.settledFrame();
        }
        EXPECT_EQ(failed(), 1) << answers.messages.join("\n").toStdString();
        EXPECT_EQ(answers.messages.filter("Unable to write the cache of " + las + ": ").size(), 1)
            << "naming the survey and the reason";
        EXPECT_EQ(again.said("The cache of " + las + " is damaged"), 1) << "one rebuild started";
        EXPECT_EQ(damageFound.loadRelaxed(), 1);
        EXPECT_EQ(differingPixels(last, otherAlone), 0) << "nothing of the damaged cache is drawn";
        again.window->getProjectMngr()->clearTree();
    }
    qInstallMessageHandler(earlier);
}

// A class code no LAS can hold, in one portion of a cube: found as the cube is drawn, the cache
// built again, and the picture the one drawn before.
TEST(CacheProofWindow, AClassCodeAbove255IsDamageAndTheCacheIsBuiltAgain)
{
    VX_SKIP_WITHOUT_GL();

    const SurveyFolder surveyed(60000);
    const QTemporaryDir& dir = surveyed.dir;
    const QString& home = surveyed.home;
    const QString& las = surveyed.survey;
    appstate.app_cache_dir = thisBuildsRoot(dir);
    const FirstWindow first = openInAFirstWindow(home, las);
    const QImage& before = first.picture;
    const QString& base = first.base;
    ASSERT_FALSE(base.isEmpty());
    // Every class of the largest cube's first portion set to 1000, in place, as an edit writes
    // classes (they keep no digest).
    const QString cube = cubesBySize(base).value(0);
    const QByteArray bytes = bytesOf(cube);
    const int record = CubeFileLayout::pointRecordSize(bytes[0] == 0, bytes[1] == 0);
    const qint64 points = (bytes.size() - CubeFileLayout::kHeaderSize) / record;
    const qint64 n = std::min<qint64>(points, CubeFileLayout::kPortionPoints);
    QByteArray garbled = bytes;
    const qint64 classesAt = CubeFileLayout::kHeaderSize
        + n * (CubeFileLayout::kCoordBytes + CubeFileLayout::kColorBytes + CubeFileLayout::kIntensityBytes);
    for (qint64 i = 0; i < n; ++i)
        qToLittleEndian<qint16>(1000, garbled.data() + classesAt + 2 * i);
    writeOver(cube, garbled);

    SurveyRun again(home);
    ASSERT_TRUE(again.exposed);
    again.open(las);
    VX_ASSERT_WITHIN(60000, again.said("The cache of " + las + " is damaged") == 1);
    VX_ASSERT_WITHIN(180000, again.said("Added point cloud file") == 2);
    EXPECT_EQ(again.window->statusHistory().filter("class code 1000").size(), 1);
    again.lookFromAboveByClass();
    const QImage after = again.settledFrame();
    again.window->getProjectMngr()->clearTree();
    EXPECT_EQ(bytesOf(cube), bytes) << "the cube was built again";
    EXPECT_EQ(differingPixels(after, before), 0);
}

// A text cloud of 200 x 200 points 1 m apart over a terrain, one class per quadrant of
// `codes` (south-west, south-east, north-west, north-east), read with the layout XYZC.
QString writeQuadrantCloud(const QTemporaryDir& dir, const QString& name, const std::array<int, 4>& codes)
{
    const QString cloud = dir.filePath(name);
    QByteArray lines;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            lines += QStringLiteral("%1 %2 %3 %4\n")
                         .arg(500000.0 + x, 0, 'f', 2)
                         .arg(6000000.0 + y, 0, 'f', 2)
                         .arg(350.0 + 0.1 * ((x + y) % 17), 0, 'f', 2)
                         .arg(codes[std::size_t((y >= 100 ? 2 : 0) + (x >= 100 ? 1 : 0))])
                         .toLatin1();
    EXPECT_TRUE(writeTextCloud(cloud, lines));
    return cloud;
}

// A pixel of a point's colour: the view's background and its title bar and direction box are
// greys, the class colours (brown ground, the red of a class the table has no colour for) not.
bool isPoint(QRgb p)
{
    return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 25;
}

// Points' pixels of a picture from above, by quadrant of the lit area (south-west, south-east,
// north-west, north-east, north up), leaving out a band of `margin` pixels along the lines that
// part them, where the points of two quadrants meet.
struct Quadrants {
    QRect lit;
    std::array<int, 4> count{};
};
Quadrants litByQuadrant(const QImage& picture, const QRect& area, int margin = 4)
{
    Quadrants q;
    q.lit = area;
    const QPoint centre = area.center();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!isPoint(picture.pixel(x, y)) || std::abs(x - centre.x()) < margin
                || std::abs(y - centre.y()) < margin)
                continue;
            ++q.count[std::size_t((y < centre.y() ? 2 : 0) + (x > centre.x() ? 1 : 0))];
        }
    return q;
}
QRect litArea(const QImage& picture)
{
    QRect area;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (isPoint(picture.pixel(x, y)))
                area |= QRect(x, y, 1, 1);
    return area;
}

struct ClassRun {
    QImage picture;
    QStringList said;
    QVector<int> classes;
    QStringList listed; // the Display mode dock's class list for view 1
    int conversions = 0;
};
ClassRun drawByClass(const QString& home, const QString& cloud)
{
    ClassRun r;
    SurveyRun run(home);
    EXPECT_TRUE(run.exposed);
    if (!run.exposed)
        return r;
    run.open(cloud);
    run.lookFromAboveByClass();
    for (int i = 0; i < 3; ++i) {
        run.renderer().requestFullRenderAllViews(false);
        r.picture = run.settledFrame();
    }
    // The count of what no view shows comes off the window's thread, once the cloud is drawn.
    VX_EXPECT_WITHIN(60000, run.said("Point cloud file " + cloud + " holds") > 0);
    r.said = run.window->statusHistory();
    r.classes = appstate.LASfiles.GetCurrentClasses();
    std::sort(r.classes.begin(), r.classes.end());
    const QListWidget* list = run.window->getDisplayModeEditor()->cloudEditor()->classList();
    for (int i = 0; i < list->count(); ++i)
        r.listed << list->item(i)->text();
    r.conversions = run.window->conversions().waitingCount() + run.window->conversions().startedCount();
    run.window->getProjectMngr()->clearTree();
    return r;
}

// A text cloud's classes of 300, 1000 and 65535 are its data, not damage: it is converted once
// and its class-2 quadrant drawn as the same cloud with 299 in place of the three draws it,
// while the other three quadrants, whose classes no view shows, stay black; the status line
// says so once, naming the classes and counting their points. Class 299, which the class
// colour table does not name, is drawn, and said to be left out of the class lists. The codes
// are carried unsigned: 65535 is listed among the cloud's classes, and the Display mode dock
// lists only the class the table names, " 2 :: Ground".
TEST(CacheProofWindow, ATextCloudWithClassesAbove255IsConvertedOnceAndWhatNoViewShowsIsSaid)
{
    VX_SKIP_WITHOUT_GL();

    QTemporaryDir dir;
    appstate.app_cache_dir = thisBuildsRoot(dir);
    const QString wide = writeQuadrantCloud(dir, "wide.txt", {2, 300, 1000, 65535});
    const QString shown = writeQuadrantCloud(dir, "shown.txt", {2, 299, 299, 299});

    const ClassRun reference = drawByClass(dir.filePath("user1"), shown);
    const ClassRun run = drawByClass(dir.filePath("user2"), wide);
    ASSERT_FALSE(HasFatalFailure());

    const QRect area = litArea(reference.picture);
    ASSERT_GT(area.width(), 100);
    const Quadrants all = litByQuadrant(reference.picture, area);
    const Quadrants some = litByQuadrant(run.picture, area);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_GT(all.count[i], all.count[0] / 2) << "class 299 is drawn in quadrant " << i;
        EXPECT_EQ(some.count[i], 0) << "quadrant " << i << " holds classes no view shows";
    }
    EXPECT_GT(some.count[0], 1000);
    EXPECT_NEAR(some.count[0], all.count[0], all.count[0] / 50) << "the class-2 quadrant is drawn whole";

    EXPECT_EQ(run.classes, QVector<int>({2, 300, 1000, 65535}));
    EXPECT_EQ(run.listed, QStringList({" 2 :: Ground"}));
    EXPECT_EQ(run.said.filter("Added point cloud file " + wide).size(), 1);
    EXPECT_EQ(run.said.filter("The cache of").size(), 0) << run.said.join("\n").toStdString();
    EXPECT_EQ(run.conversions, 0);
    const QString unshown = QStringLiteral("Point cloud file %1 holds 30000 points of classes no view shows (views "
                                           "show classes 0 to 299): 300, 1000, 65535")
                                .arg(wide);
    EXPECT_EQ(run.said.filter(unshown).size(), 1) << run.said.join("\n").toStdString();
    EXPECT_EQ(run.said.filter(" holds ").size(), 1) << "said once";

    EXPECT_EQ(reference.listed, QStringList({" 2 :: Ground"}));
    const QString unlisted = QStringLiteral("Point cloud file %1 holds 30000 points of classes drawn but not listed, "
                                            "so never switched off (the class colour table names classes 0 to 31): 299")
                                 .arg(shown);
    EXPECT_EQ(reference.said.filter(unlisted).size(), 1) << reference.said.join("\n").toStdString();
}

// A damaged cache whose rebuild cannot be written under a file-size limit is said once and not
// drawn; with the limit gone, File > Open point cloud on the same file builds it once more,
// says so, and draws the picture of the clean cache.
TEST(CacheProofWindow, FileOpenBuildsAFailedCacheOnceMore)
{
    VX_SKIP_WITHOUT_GL();

    const SurveyFolder surveyed(60000);
    const QTemporaryDir& dir = surveyed.dir;
    const QString& home = surveyed.home;
    const QString& las = surveyed.survey;
    appstate.app_cache_dir = thisBuildsRoot(dir);
    const FirstWindow first = openInAFirstWindow(home, las);
    const QImage& before = first.picture;
    const QString& base = first.base;
    ASSERT_FALSE(base.isEmpty());
    const QString cube = cubesBySize(base).value(0);
    const QByteArray bytes = bytesOf(cube);
    kCoordinateByteChanged(cube);
    ASSERT_FALSE(HasFatalFailure());

    MessagesKept answers;
    SurveyRun again(home, &answers);
    ASSERT_TRUE(again.exposed);
    const auto failed = [&answers] { return answers.messages.filter("Unable to write the cache of").size(); };
    {
        // No cube of the survey fits: every write of the rebuild fails.
        const vxtest::FileSizeLimit full(4096);
        ASSERT_TRUE(full.active());
        again.open(las);
        again.renderer().requestFullRenderAllViews(false);
        VX_ASSERT_WITHIN(180000, failed() == 1);
        VX_ASSERT_WITHIN(60000, again.window->conversions().waitingCount() + again.window->conversions().startedCount() == 0);
    }
    EXPECT_EQ(again.window->getProjectMngr()->askedCloudsNotLoaded(), QStringList{las});

    answers.filesToOpen = {las};
    CmdOpenPointCloud().execute();
    EXPECT_EQ(again.said("Building the cache of " + las + " again"), 1) << again.window->statusHistory().join("\n").toStdString();
    VX_ASSERT_WITHIN(180000, again.said("Added point cloud file " + las) == 2);
    again.lookFromAboveByClass();
    const QImage after = again.settledFrame();
    EXPECT_EQ(failed(), 1);
    EXPECT_EQ(again.said(las + " already on list"), 0);
    EXPECT_TRUE(again.window->getProjectMngr()->askedCloudsNotLoaded().isEmpty());
    // Opened once more while drawn: said to be listed, nothing built.
    CmdOpenPointCloud().execute();
    EXPECT_EQ(again.said(las + " already on list"), 1);
    EXPECT_EQ(again.said("Building the cache of " + las + " again"), 1);
    again.window->getProjectMngr()->clearTree();
    EXPECT_EQ(bytesOf(cube), bytes) << "the cube was built again";
    EXPECT_EQ(differingPixels(after, before), 0);
}

// The ids of the largest cube's first portion moved on by a third of the survey on disk after the
// cube was drawn; then the cube's area is turned from ground into building and saved. The ids
// are proven as the edit reads them: the cache is found damaged, and no point of the survey
// outside the area changes class.
TEST(CacheProofWindow, IdsChangedAfterTheyWereDrawnNeverSendAnEditOutsideItsArea)
{
    VX_SKIP_WITHOUT_GL();

    QTemporaryDir dir;
    const int count = 60000;
    const QString las = writeGeneratedSurvey(dir, generatedSurveyOptions(count));
    const LasClasses original = readClasses(las);
    appstate.app_cache_dir = thisBuildsRoot(dir);

    SurveyRun run(dir.filePath("user"));
    ASSERT_TRUE(run.exposed);
    run.open(las);
    run.settledFrame();
    const QString base = run.cacheBase(las);
    const QString cube = cubesBySize(base).value(0);
    QByteArray bytes = bytesOf(cube);
    ASSERT_EQ(bytes[0], 0) << "the cube holds ids";
    const int record = CubeFileLayout::pointRecordSize(true, bytes[1] == 0);
    const qint64 points = (bytes.size() - CubeFileLayout::kHeaderSize) / record;
    const qint64 n = std::min<qint64>(points, CubeFileLayout::kPortionPoints);
    const qint64 idsAt = CubeFileLayout::kHeaderSize
        + n * (CubeFileLayout::kCoordBytes + CubeFileLayout::kColorBytes + CubeFileLayout::kIntensityBytes
               + CubeFileLayout::kClassBytes);
    for (qint64 i = 0; i < n; ++i) {
        const qint32 id = qFromLittleEndian<qint32>(bytes.constData() + idsAt + 4 * i);
        qToLittleEndian<qint32>((id + count / 3) % count, bytes.data() + idsAt + 4 * i);
    }
    writeOver(cube, bytes);
    // The cube's box (absolute), from its header.
    const CubeFileLayout::Header header = CubeFileLayout::parseHeader(bytes.constData());
    const double xMin = header.box[0], xMax = header.box[1], yMin = header.box[2], yMax = header.box[3];

    auto* windowEditor = dynamic_cast<WindowEditor*>(&run.window->getEditorPtr());
    ASSERT_TRUE(windowEditor);
    Editor& editor = windowEditor->editor();
    GroundToBuilding rules;
    editor.setRules(&rules);
    const SDoubleBBox all = run.lookFromAboveByClass();
    run.settledFrame();
    const Camera& camera = *run.renderer().getView(1)->camera;
    const double ox = appstate.coordInfo.GetOriginX();
    const double oy = appstate.coordInfo.GetOriginY();
    const CVector3d origin(ox, oy, appstate.coordInfo.GetOriginZ());
    editor.executeCurrentFunction(
        1, RectArea(camera.getGlobalToCamera() * CVector3d(xMin - ox, yMax - oy, all.m_ZMax),
                    camera.getGlobalToCamera() * CVector3d(xMax - ox, yMin - oy, all.m_ZMax), camera, origin));
    VX_ASSERT_WITHIN(60000, run.said("The cache of " + las + " is damaged") == 1);
    CmdSaveAllPointClouds().execute();
    VX_ASSERT_WITHIN(180000, run.said("Added point cloud file") == 2);
    run.window->getProjectMngr()->clearTree();

    const LasClasses saved = readClasses(las);
    ASSERT_EQ(saved.classes.size(), original.classes.size());
    int outsideChanged = 0;
    for (std::size_t i = 0; i < saved.classes.size(); ++i) {
        const bool outside = saved.xs[i] < xMin - 0.01 || saved.xs[i] > xMax + 0.01 || saved.ys[i] < yMin - 0.01
                             || saved.ys[i] > yMax + 0.01;
        outsideChanged += outside && saved.classes[i] != original.classes[i] ? 1 : 0;
    }
    EXPECT_EQ(outsideChanged, 0) << "points outside the edited area changed class";
}

// The program as the user nobody, who may not write the cache folder: a picture run of a survey
// whose largest cube has one byte changed finds the damage as it draws the cube, its rebuild
// cannot be written, and the run ends as soon as that is so (far within its 300 s limit) with
// exit code 1, naming the survey and the reason.
TEST(CacheProofProgram, APictureRunWhoseRebuildFailsEndsWithExit1NamingTheCloud)
{
    VX_SKIP_WITHOUT_DISPLAY();
    if (::geteuid() != 0)
        GTEST_SKIP() << "the run is made as the user nobody, which takes root";
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString las = writeGeneratedSurvey(dir, generatedSurveyOptions(60000));
    const ViewerRun first = runViewer(home, {"--screenshot", dir.filePath("first.png"), las}, 180000);
    ASSERT_TRUE(first.finished) << first.report();
    ASSERT_EQ(first.exitCode, 0) << first.report();
    const QString name = cacheTools::getEncryptedFileName(las);
    QString base;
    for (QDirIterator it(home, {name + ".hdr"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        base = it.next().chopped(4);
    ASSERT_FALSE(base.isEmpty()) << "the first run's cache";
    kCoordinateByteChanged(cubesBySize(base).value(0));
    giveToNobody(dir.path());
    makeReadOnly(base);
    ASSERT_FALSE(HasFatalFailure());

    // The display's key, where the display asks for one, readable by nobody for this run.
    const QByteArray authority = qgetenv("XAUTHORITY");
    if (!authority.isEmpty()) {
        const QString copy = dir.filePath("Xauthority");
        ASSERT_TRUE(QFile::copy(QFile::decodeName(authority), copy));
        ASSERT_EQ(::lchown(QFile::encodeName(copy).constData(), kNobody, kNobody), 0);
        qputenv("XAUTHORITY", QFile::encodeName(copy));
    }
    const ViewerRun run = runViewer(home, {"--screenshot", dir.filePath("second.png"), las}, 150000, QString(),
                                    {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    if (!authority.isEmpty())
        qputenv("XAUTHORITY", authority);
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << "the run waited for a cloud whose rebuild had failed" << run.report();
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.report();
    EXPECT_EQ(run.exitCode, 1) << run.report();
    EXPECT_TRUE(run.err.contains("point cloud not loaded: " + las + ": Unable to write the cache of " + las + ": "))
        << run.report();
    EXPECT_TRUE(run.err.contains("cannot be written")) << run.report();
    EXPECT_FALSE(run.err.contains("still waiting")) << run.report();
}
