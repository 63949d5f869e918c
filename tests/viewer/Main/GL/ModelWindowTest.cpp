// A surface model in the real window (Mesa's software OpenGL on the test command's virtual
// display): a ridge opened through the window, view 1 set to a solid model without points in
// the display-mode dock, shows a lit surface whose slope facing the light (from the north-west)
// is brighter than the other; "Load entire model" prepares every level and closes its dialog.
// Skips without a display.
#include "DisplayOptions/Dialogs/CloudDisplayModeWidget.h"
#include "DisplayOptions/Dialogs/DisplayModeDock.h"
#include "DisplayOptions/Dialogs/ModelDisplayModeWidget.h"
#include "Main/MainWindow.h"
#include "Main/UnattendedDialogs.h"
#include "Models/ModelProvider.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"
#include "las/LasWriter.h"

#include "CloudsAdded.h"
#include "RealWindow.h"
#include "NeedsDisplay.h"
#include "support/ModalWatch.h"
#include "support/WaitFor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A ridge along the line y = x with 45-degree slopes, 1 m apart: north-west of it the ground
// faces the light, south-east of it the ground faces away.
void writeRidge(const QString& path)
{
    std::vector<LasPoint> points;
    for (int i = 0; i <= 120; ++i)
        for (int j = 0; j <= 120; ++j) {
            LasPoint p;
            p.x = 1000.0 + i;
            p.y = 2000.0 + j;
            p.z = 100.0 - std::fabs(double(i - j)) / std::sqrt(2.0);
            p.classification = 2;
            p.returnNumber = p.numberOfReturns = 1;
            points.push_back(p);
        }
    LasWriter writer(QFile::encodeName(path).toStdString(), LasWriter::newHeader(2, 1, LasScaling()));
    writer.writePoints(points.data(), points.size());
    writer.close();
}

double meanGrey(const QImage& image, const QRect& area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / double(area.width() * area.height());
}

} // namespace

TEST(ModelWindow, ASolidModelIsLitFromTheNorthWestAndTheWholeModelLoads)
{
    VX_SKIP_WITHOUT_GL();

    QTemporaryDir dir;
    const QString home = dir.filePath("user");
    const QString ridge = dir.filePath("ridge.las");
    writeRidge(ridge);
    appstate.app_cache_dir = dir.filePath("cache");
    RealWindow run(home);
    appstate.lowDiskSpaceGB = 0; // not this machine's free space
    ASSERT_TRUE(run.exposed);
    ASSERT_TRUE(run.gl);
    const std::unique_ptr<MainWindow>& window = run.window;
    QOpenGLWidget* gl = run.gl;

    bool warn = true;
    window->openCloud(ridge, warn, 0, 1);
    VX_ASSERT_WITHIN(120000, cloudsAdded(*window, 1));
    Renderer& renderer = *window->getRendererPtr();
    const ViewPtr view = renderer.getView(1);
    ASSERT_TRUE(view);

    // Points off, a solid model on, through the dock as a user would.
    DisplayModeDock& dock = *window->getDisplayModeEditor();
    dock.cloudEditor()->modeCombo()->setCurrentText("None");
    dock.modelEditor()->modeCombo()->setCurrentText("Solid");
    ASSERT_EQ(view->getDisplayOptions().getModelDisplayMode(), EDM_SOLID);
    renderer.zoomAll(1);
    VX_ASSERT_WITHIN(60000, view->getModelRenderingProgress() >= 1.0f);

    // The vertex buffers reach the card at the first frame after their fill: a few frames.
    QImage frame;
    double lit = 0;
    double shaded = 0;
    (void)QTest::qWaitFor(
        [&] {
            frame = gl->grabFramebuffer();
            // View 1 fills the drawing area; screen up is north, so the north-west slope lies
            // above the ridge's diagonal from the top left to the bottom right.
            const int w = frame.width();
            const int h = frame.height();
            lit = meanGrey(frame, QRect(int(w * 0.40), int(h * 0.30), w / 20, h / 20));
            shaded = meanGrey(frame, QRect(int(w * 0.55), int(h * 0.65), w / 20, h / 20));
            return lit - shaded > 30;
        },
        60000);
    frame.save(dir.filePath("frame.png"));
    EXPECT_GT(lit - shaded, 30) << "lit " << lit << ", shaded " << shaded;

    // "Load entire model": the modal dialog closes by itself once every level is prepared.
    auto provider = view->getDisplayOptions().modelProvider.dynamicCast<ModelProvider>();
    ASSERT_TRUE(provider);
    int prepared = 0;
    bool closedFromOutside = false;
    {
        QObject alive; // what the test counts goes with it
        QObject::connect(provider.data(), &ModelProvider::wholeModelPrepared, &alive, [&] { ++prepared; });
        // A dialog that never closed would hold the click for good: past a bound no preparation
        // takes, it is closed from outside and the test fails.
        const ModalWatch watch(QStringLiteral("the model's dialog closing by itself"), [](QWidget*) {}, 300000);
        dock.modelEditor()->loadButton()->click(); // returns once the dialog has closed
        closedFromOutside = watch.overran();
    }
    EXPECT_FALSE(closedFromOutside) << "the dialog did not close by itself";
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    window->getProjectMngr()->clearTree();
}
