// Hand classification end to end on the test command's virtual display (Mesa's software
// OpenGL): a generated survey, as LAS and as LAZ, opened in the real main window and shown by
// class. An area over the west half of view 1 handed to the window's editor turns ground into
// building: the view shows it, the project tree marks both clouds and their caches carry the
// edit marker. "Undo" and "Redo" on the editor tool bar take the pixels back and forth.
// "Save all point clouds" writes both files (read back; the LAZ also decoded by laz-perf when
// it is installed) and removes the markers; a new window then reuses the LAS cache (its cube
// files untouched) and shows the saved classes. Skips without a display.
#include "GeneratedSurvey.h"
#include "RealWindow.h"

#include "Commands/CmdSaveAllPointClouds.h"
#include "Main/WindowEditor.h"
#include "PointsConversion/CloudFile.h"
#include "PointsSelection/RectArea.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "las/LasReader.h"
#include "las/LasWriter.h"
#include "laz/LazPerf.h"
#include "NeedsDisplay.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

const QColor kGround(166, 112, 60); // class 2 in the shipped class scheme

bool shaded(QRgb p, const QColor& c)
{
    const QColor q(p);
    return q.saturation() > 40 && std::abs(q.hue() - c.hue()) <= 3 && std::abs(q.saturation() - c.saturation()) <= 12;
}

int groundPixels(const QImage& image)
{
    int n = 0;
    for (int y = 30; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += shaded(image.pixel(x, y), kGround) ? 1 : 0;
    return n;
}

// Ground into building, by hand.
class GroundToBuilding : public NoClassificationRules {
public:
    QSet<short> getInClasses() const override { return {2}; }
    short getOutClass() const override { return 6; }
};

class EditRun : public RealWindow {
public:
    using RealWindow::RealWindow;

    QImage settled() { return settledFrame(); }
    void open(const QStringList& files)
    {
        for (const QString& f : files) {
            bool warn = true;
            window->openCloud(f, warn, 0, 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(appstate.LASfiles.count() == files.size()
                                     && !appstate.LASfiles.GetCurrentClasses().isEmpty()
                                     && WindowScreenshotIdle(),
                                 180000);
        // From straight above, orthographic, everything in view, by class.
        box = lookFromAboveByClass();
    }
    // No conversion is waiting or running any more.
    bool WindowScreenshotIdle() const { return window->getProjectMngr()->getLoadedClouds().first == appstate.LASfiles.count(); }
    // As the Undo and Redo commands do: the editor tool bar's action of that text.
    void trigger(const QString& text) { window->operationTollBarClick(text); }
    QString marker(const QString& file) const
    {
        auto* cloud = dynamic_cast<const CloudFile*>(appstate.LASfiles.getListEntry(file)->cloudFile.get());
        return cloud ? cloud->internalNameXYZ + ".edit" : QString();
    }

    SDoubleBBox box;
};

// The classes of a LAS or LAZ file by point, and the x of each point.
void readClasses(const QString& path, std::vector<int>& classes, std::vector<double>& xs)
{
    LasReader reader(QFile::encodeName(path).toStdString());
    LasPoint p;
    classes.clear();
    xs.clear();
    while (reader.readNextPoint(p)) {
        classes.push_back(p.classification);
        xs.push_back(p.x);
    }
}

QDateTime newestCube(const QString& base)
{
    const QFileInfo info(base);
    QDateTime newest;
    for (const QFileInfo& f : QDir(info.path()).entryInfoList({info.fileName() + "_*.cache"}, QDir::Files))
        newest = std::max(newest, f.lastModified());
    return newest;
}

} // namespace

TEST(ClassEditWindow, AnAreaTurnsGroundIntoBuildingUndoRedoSaveAndRestart)
{
    VX_SKIP_WITHOUT_GL();

    QTemporaryDir dir;
    const QString home = dir.filePath("user");
    const QString las = writeGeneratedSurvey(dir, generatedSurveyOptions(60000));
    const QString laz = dir.filePath("survey-copy.laz");
    {
        LasReader source(QFile::encodeName(las).toStdString());
        auto copy = LasWriter::copyOf(QFile::encodeName(laz).toStdString(), source);
        LasPointBlock block;
        while (source.readBlock(block) > 0)
            copy->writeBlock(block);
        copy->close();
    }
    std::vector<int> before, after;
    std::vector<double> xs;
    readClasses(las, before, xs);
    appstate.app_cache_dir = dir.filePath("cache");

    GroundToBuilding rules;
    QString lasCache;
    QDateTime cubesSaved;
    int editedGround = 0;
    double westOf = 0.0; // absolute x of the area's east edge
    {
        EditRun run(home);
        ASSERT_TRUE(run.exposed);
        ASSERT_TRUE(run.gl);
        run.open({las, laz});
        auto* windowEditor = dynamic_cast<WindowEditor*>(&run.window->getEditorPtr());
        ASSERT_TRUE(windowEditor);
        Editor& editor = windowEditor->editor();
        editor.setRules(&rules);
        const int ground = groundPixels(run.settled());
        ASSERT_GT(ground, 2000);

        // The west half, drawn in view 1's camera space.
        const SDoubleBBox& e = run.box;
        const Camera& camera = *run.renderer().getView(1)->camera;
        const double middle = (e.m_XMin + e.m_XMax) / 2;
        const RectArea area(camera.getGlobalToCamera() * CVector3d(e.m_XMin - 1, e.m_YMax + 1, e.m_ZMax),
                            camera.getGlobalToCamera() * CVector3d(middle, e.m_YMin - 1, e.m_ZMax), camera,
                            CVector3d(appstate.coordInfo.GetOriginX(), appstate.coordInfo.GetOriginY(),
                                      appstate.coordInfo.GetOriginZ()));
        westOf = middle + appstate.coordInfo.GetOriginX();
        editor.executeCurrentFunction(1, area);
        editedGround = groundPixels(run.settled());
        EXPECT_LT(editedGround, ground * 3 / 4) << "the west half's ground is building now";
        EXPECT_GT(editedGround, ground / 5) << "the east half's ground stays";
        for (const QString& f : {las, laz}) {
            EXPECT_TRUE(appstate.LASfiles.getListEntry(f)->hasChanged()) << f.toStdString();
            EXPECT_TRUE(QFile::exists(run.marker(f))) << f.toStdString();
        }
        EXPECT_TRUE(run.window->getEditorPtr().hasUncommittedEdits(QString()));

        run.trigger("Undo");
        EXPECT_GT(groundPixels(run.settled()), ground * 9 / 10);
        EXPECT_FALSE(appstate.LASfiles.getListEntry(las)->hasChanged());
        EXPECT_FALSE(QFile::exists(run.marker(las)));
        run.trigger("Redo");
        EXPECT_LT(groundPixels(run.settled()), ground * 3 / 4);

        CmdSaveAllPointClouds().execute();
        EXPECT_FALSE(run.window->getEditorPtr().hasUncommittedEdits(QString()));
        for (const QString& f : {las, laz}) {
            EXPECT_FALSE(appstate.LASfiles.getListEntry(f)->hasChanged()) << f.toStdString();
            EXPECT_FALSE(QFile::exists(run.marker(f))) << f.toStdString();
        }
        lasCache = run.marker(las).chopped(5);
        cubesSaved = newestCube(lasCache);
        run.window->getProjectMngr()->clearTree();
    }

    // Both files hold the new classes: ground west of the area's edge is building, nothing
    // else changed.
    for (const QString& f : {las, laz}) {
        std::vector<double> fileXs;
        readClasses(f, after, fileXs);
        ASSERT_EQ(after.size(), before.size()) << f.toStdString();
        int turned = 0, wrong = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            const int expected = before[i] == 2 && fileXs[i] < westOf - 0.01 ? 6 : before[i];
            if (before[i] == 2 && fileXs[i] < westOf + 0.01 && fileXs[i] > westOf - 0.01)
                continue; // on the edge: either way
            turned += after[i] == 6 && before[i] == 2 ? 1 : 0;
            wrong += after[i] != expected ? 1 : 0;
        }
        EXPECT_GT(turned, 1000) << f.toStdString();
        EXPECT_EQ(wrong, 0) << f.toStdString();
    }
    {
        std::string why;
        const laztest::LazPerfResult decoded =
            laztest::decodeWithLazPerf(QFile::encodeName(laz).toStdString(), dir.filePath("lazperf.bin").toStdString());
        if (decoded.available) {
            ASSERT_TRUE(decoded.ok) << decoded.message;
            LasReader ours(QFile::encodeName(laz).toStdString());
            std::vector<uint8_t> records(size_t(ours.pointCount()) * ours.recordLength());
            ASSERT_EQ(ours.readRawRecords(records.data(), size_t(ours.pointCount())), size_t(ours.pointCount()));
            EXPECT_TRUE(decoded.records == records) << "laz-perf reads the saved LAZ as we do";
        } else {
            std::cout << "laz-perf check skipped: " << decoded.message << "\n";
        }
    }

    // A new window reuses the saved LAS's cache and shows the saved classes.
    EditRun again(home);
    ASSERT_TRUE(again.exposed);
    again.open({las});
    EXPECT_LT(groundPixels(again.settled()), editedGround * 5 / 4 + 200);
    EXPECT_EQ(newestCube(lasCache), cubesSaved) << "the cube files were not written again";
    again.window->getProjectMngr()->clearTree();
}
