// A project from elsewhere that names a map server, in the real window against a port of this
// test that counts connections: the window asks once per server before any request; No
// sends nothing (the source stays in the project, switched off, and the project saved back
// still names it; switched on by hand it is asked about again), and the project's own
// "WMS/acceptedHosts" approves nothing; Yes sends the requests and is kept in the user's
// viewer.cfg, so a later window asks no more; a source put in the WMS dialog asks nothing.
// Skips without a display.
#include "Main/MainWindow.h"
#include "Main/MainWindowForm.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Renderer/Renderer.h"
#include "Settings/HostApprovals.h"
#include "Settings/ViewerState.h"
#include "WMS/WMSLayer.h"
#include "support/WatchedPort.h"
#include "support/WmsSourceFixture.h"

#include "NeedsDisplay.h"
#include "RealWindow.h"

#include <QOpenGLWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The user's answers: the connection question from a script, the WMS dialog's source.
class HostAnswers : public UnattendedDialogs {
public:
    bool allowConnection(QWidget*, const QString&, const QString& text) override
    {
        asked << text;
        return allow;
    }
    std::optional<wmssourcedef> editWmsSource(QWidget*, const wmssourcedef*) override { return dialogSource; }

    QStringList asked;
    bool allow = false;
    std::optional<wmssourcedef> dialogSource;
};

// A project of two sources on one server (one question for both), which also names that
// server among "its" accepted hosts.
void writeProject(const QString& path, const QString& url)
{
    QSettings qs(path, QSettings::IniFormat);
    qs.setValue("lowDiskSpaceGB", 0);
    qs.setValue("CoordinateSystem/EPSGCode", 2180);
    qs.setValue(HostApprovals::kKey, QStringList{HostApprovals::hostOf(url)});
    qs.beginWriteArray("WMSSources");
    for (int i = 0; i < 2; ++i) {
        qs.setArrayIndex(i);
        wmsSourceAt(QStringLiteral("ortho %1").arg(i), url + QStringLiteral("?map=%1").arg(i)).Write(qs);
    }
    qs.endArray();
}

// View 1 orthographic from the top, as the maps are drawn.
void lookDown(RealWindow& run)
{
    const ViewPtr view = run.renderer().getView(1);
    ASSERT_TRUE(view);
    view->camera->setProjection(CAMERA_PROJECTION_ORTHO);
    view->camera->setCamera(CVector3d(100, 100, 500), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
    view->zoomBoundingBox(SDoubleBBox{0, 0, -1, 200, 200, 1});
}

// Frames until the port saw a connection; false when none came within 30 s.
bool connected(RealWindow& run, const WatchedPort& port)
{
    return QTest::qWaitFor(
        [&] {
            run.renderer().forceRenderingEngineRepaint();
            return port.connections() > 0;
        },
        30000);
}

// Frames painted as the user sees them: a source the window asks asks as a frame is painted.
// What was asked: the requests the map layer made for view 1, and the port's connections.
int requestsAfterFrames(RealWindow& run, const WatchedPort& port)
{
    for (int i = 0; i < 3; ++i) {
        QSignalSpy swapped(run.gl, &QOpenGLWidget::frameSwapped);
        run.renderer().forceRenderingEngineRepaint();
        EXPECT_TRUE(swapped.wait(60000) || !swapped.isEmpty()) << "the window did not paint";
    }
    int asked = port.connections();
    if (auto* wms = dynamic_cast<WMSLayer*>(run.renderer().getNeighbours().wms))
        for (const WMSSimpleSourcePtr& source : wms->sources())
            asked += source->hasRequestedForView(1) ? 1 : 0;
    return asked;
}

QStringList acceptedIn(const QString& settingsFile)
{
    return QSettings(settingsFile, QSettings::IniFormat).value(HostApprovals::kKey).toStringList();
}

} // namespace

TEST(WmsHostWindow, AProjectsMapServerIsAskedForOnceAndOnlyAfterYes)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WatchedPort port;
    ASSERT_GT(port.port(), 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/wms").arg(port.port());
    const QString host = HostApprovals::hostOf(url);
    const QString project = dir.filePath("site.qvp");
    writeProject(project, url);
    const QString home = dir.filePath("user");
    const QString userSettings = home + "/viewer.cfg";
    HostAnswers answers;

    {
        RealWindow run(home, &answers);
        ASSERT_TRUE(run.exposed);
        MainWindow& window = *run.window;
        ASSERT_NO_FATAL_FAILURE(lookDown(run));

        // No: nothing is sent, though the project "accepts" its own server.
        ASSERT_TRUE(window.LoadConfigFile(project));
        ASSERT_EQ(answers.asked.size(), 1) << answers.asked.join('\n').toStdString();
        EXPECT_TRUE(answers.asked[0].contains(host)) << answers.asked[0].toStdString();
        ASSERT_EQ(appstate.WMSsources.count(), 2);
        EXPECT_FALSE(appstate.WMSsources.isVisible(0));
        EXPECT_EQ(window.statusHistory().filter("not connected").size(), 2) << window.statusHistory().join('\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(lookDown(run));
        EXPECT_EQ(requestsAfterFrames(run, port), 0);
        // Switched on by hand: asked again; No switches it off again, and nothing is sent.
        appstate.WMSsources.setVisible(appstate.WMSsources.GetNameAt(0));
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers.asked.size() == 2; }, 30000));
        EXPECT_FALSE(appstate.WMSsources.isVisible(0));
        EXPECT_EQ(requestsAfterFrames(run, port), 0);
        EXPECT_FALSE(acceptedIn(userSettings).contains(host));

        // Saved back, the project still names both sources as they were.
        window.saveConfig();
        QSettings saved(project, QSettings::IniFormat);
        ASSERT_EQ(saved.beginReadArray("WMSSources"), 2);
        saved.setArrayIndex(1);
        EXPECT_EQ(saved.value("Url").toString(), url + "?map=1");
        saved.endArray();

        // Opened again: asked again; Yes sends the requests and the user's settings keep it.
        answers.allow = true;
        ASSERT_TRUE(window.LoadConfigFile(project));
        ASSERT_EQ(answers.asked.size(), 3);
        ASSERT_NO_FATAL_FAILURE(lookDown(run));
        EXPECT_TRUE(connected(run, port)) << "no map request after Yes";
        EXPECT_TRUE(acceptedIn(userSettings).contains(host)) << acceptedIn(userSettings).join(',').toStdString();
        window.getProjectMngr()->clearTree();
    }

    // A later window of this user: the project opens without a question and asks for maps.
    WatchedPort other;
    ASSERT_GT(other.port(), 0);
    {
        answers.allow = false;
        const int before = port.connections();
        RealWindow run(home, &answers);
        ASSERT_TRUE(run.exposed);
        ASSERT_TRUE(run.window->LoadConfigFile(project));
        EXPECT_EQ(answers.asked.size(), 3) << answers.asked.join('\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(lookDown(run));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                run.renderer().forceRenderingEngineRepaint();
                return port.connections() > before;
            },
            30000))
            << "no map request from the accepted server";

        // A source put in the WMS dialog is the user's own: no question, its maps are asked.
        answers.dialogSource = wmsSourceAt(QStringLiteral("mine"), QStringLiteral("http://127.0.0.1:%1/wms").arg(other.port()));
        run.window->form().actionOpen_WMS->trigger();
        ASSERT_EQ(appstate.WMSsources.count(), 3);
        ASSERT_NO_FATAL_FAILURE(lookDown(run));
        EXPECT_TRUE(connected(run, other)) << "no map request for the dialog's source";
        EXPECT_EQ(answers.asked.size(), 3) << answers.asked.join('\n').toStdString();
        run.window->getProjectMngr()->clearTree();
    }
}
