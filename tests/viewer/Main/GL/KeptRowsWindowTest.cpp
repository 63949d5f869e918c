// What a project holds comes back from File > Save project as it was, in the real main window
// on the test command's virtual display, through three openings and saves: a server connection
// whose login the user declined keeps its row, shown not connected with the reason, and its
// element whole; the views' cameras keep the depth of their stacks; a sheet never shown gets no
// origin and no page of 0 mm; a WMS layer whose extent nobody gave gets none; a cloud and a
// raster the user switched off stay off. "Project saved" is said for a project, never for the
// program's own settings at the start. Skips without a display.
#include "NeedsDisplay.h"
#include "ProgramWindow.h"
#include "ProjectAnswers.h"
#include "SquareRaster.h"
#include "SurveyTopView.h"

#include "CrossSections/CrossSectionManager.h"
#include "Main/MainWindowForm.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/Tree/VexalServerEntries.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorEntry.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"
#include "support/RefusedPort.h"
#include "support/WaitFor.h"
#include "support/WmsSourceFixture.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QSettings>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

QString shown(treeModel& tree, node* n, int role = Qt::DisplayRole)
{
    return tree.data(tree.indexOf(n), role).toString();
}

Qt::CheckState tick(treeModel& tree, node* n)
{
    return Qt::CheckState(tree.data(tree.indexOf(n), Qt::CheckStateRole).toInt());
}

// The row selected in the tree, and Remove chosen for it as the user does.
bool chooseRemove(ProjectManagerWidget& panel, node* n)
{
    if (!n)
        return false;
    panel.projectView()->selectionModel()->select(panel.model()->indexOf(n),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    panel.removeSelectedItems();
    return true;
}

// The project's connection as a save of an earlier day wrote it: its box, a download range
// and the overview it downloads from.
void writeConnection(QSettings& qs, int port)
{
    qs.beginWriteArray("Server connections", 1);
    qs.setArrayIndex(0);
    qs.setValue("Name", "north");
    qs.setValue("ConnId", "c-7");
    qs.setValue("Host", "127.0.0.1");
    qs.setValue("Port", QString::number(port));
    qs.setValue("User", "ewa");
    qs.setValue("Project", "Site A");
    qs.setValue("prj_XMin", 10.5);
    qs.setValue("ovNr", "2");
    qs.beginWriteArray("LoadBoxes", 1);
    qs.setArrayIndex(0);
    qs.setValue("box_XMin", 12.25);
    qs.setValue("box_ZMax", 40.0);
    qs.endArray();
    qs.endArray();
}

} // namespace

TEST(KeptRowsWindow, SaveWritesWhatTheProjectHeldAndWhatTheUserSwitchedOffThroughThreeCycles)
{
    VX_SKIP_WITHOUT_GL();
    const RefusedPort away;
    ASSERT_GT(away.port(), 0);
    // The map server's source is kept switched off: nothing asks for maps from it.
    const wmssourcedef source = wmsSourceAt(QStringLiteral("ortho 2019"),
                                            QStringLiteral("http://127.0.0.1:%1/wms").arg(away.port()));
    ProjectAnswers answers; // the login to the project's server: No
    SurveyTopView run(
        40000,
        [&](const QString& file, double) {
            QSettings qs(file, QSettings::IniFormat);
            qs.setValue("lowDiskSpaceGB", 0);
            writeConnection(qs, away.port());
            qs.beginWriteArray("WMSSources", 1);
            qs.setArrayIndex(0);
            source.Write(qs);
            qs.setValue("Visible", false);
            qs.endArray();
            // A sheet never shown, holding one item of a later version.
            qs.setValue("Document/currentViewId", 1);
            qs.setValue("Document/Items/size", 1);
            qs.setValue("Document/Items/1/type", "Hologram");
        },
        &answers);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    ProjectManagerWidget& panel = *w.getProjectMngr();
    treeModel& tree = *panel.model();
    EXPECT_FALSE(w.statusHistory().contains("Project saved")) << "nothing was saved at the start";

    // The declined connection keeps its row, not connected, saying why.
    ASSERT_EQ(tree.QSCEntries->childCount(), 1);
    EXPECT_TRUE(shown(tree, tree.QSCEntries->child(0)).contains("not connected"))
        << shown(tree, tree.QSCEntries->child(0)).toStdString();
    const std::optional<SProjectRow> connection = appstate.project.row(ProjectRowKind::ServerConnection, "north");
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->state, ProjectRowState::Failed);
    EXPECT_TRUE(connection->reason.contains("declined")) << connection->reason.toStdString();

    // A raster and a text strip beside the survey; then the user switches them and the survey off.
    const CVector3d o = appstate.coordInfo.GetOrigin();
    const double x = o.m_X + run.centre.m_X, y = o.m_Y + run.centre.m_Y, z = o.m_Z + run.centre.m_Z;
    const QString folder = QFileInfo(run.project).absolutePath();
    const QString ortho = folder + "/ortho.tif";
    ASSERT_TRUE(writeSquareRaster(ortho, x - 20, y + 20, 40));
    panel.addIMGfile(ortho, true);
    const QString strip = folder + "/strip.txt";
    {
        QByteArray text;
        for (int i = 0; i < 400; ++i)
            text += QByteArray::number(x + i % 20, 'f', 2) + " " + QByteArray::number(y + i / 20, 'f', 2) + " "
                + QByteArray::number(z, 'f', 2) + " 2\n";
        QFile points(strip), layout(strip + ".fmt");
        ASSERT_TRUE(points.open(QIODevice::WriteOnly) && points.write(text) == text.size());
        ASSERT_TRUE(layout.open(QIODevice::WriteOnly) && layout.write("XYZC\n") == 5);
    }
    bool warn = true;
    panel.addLASFile(strip, warn, 0, 1);
    ASSERT_EQ(tree.ImgEntries->childCount(), 1);
    VX_ASSERT_WITHIN(60000, tree.ImgEntries->child(0)->ready() && appstate.project.isRead(ProjectRowKind::Cloud, strip));
    ASSERT_EQ(tree.lasEntries->childCount(), 2);
    for (node* n : {static_cast<node*>(tree.lasEntries->child(0)), static_cast<node*>(tree.lasEntries->child(1)),
                    static_cast<node*>(tree.ImgEntries->child(0))})
        ASSERT_TRUE(tree.setData(tree.indexOf(n), Qt::Unchecked, Qt::CheckStateRole));

    int stackDepth = -1;
    for (int cycle = 1; cycle <= 3; ++cycle) {
        const std::string when = "cycle " + std::to_string(cycle);
        w.form().actionSave_configuration->trigger();
        ASSERT_TRUE(appstate.lastSaveError().isEmpty()) << appstate.lastSaveError().toStdString();
        EXPECT_EQ(w.statusHistory().first(), "Project saved") << when;
        {
            QSettings saved(run.project, QSettings::IniFormat);
            EXPECT_EQ(saved.value("Server connections/size").toInt(), 1) << when;
            saved.beginGroup("Server connections/1");
            const std::pair<const char*, QVariant> kept[] = {
                {"Name", "north"},         {"ConnId", "c-7"},           {"Host", "127.0.0.1"},
                {"Port", away.port()},     {"User", "ewa"},             {"Project", "Site A"},
                {"prj_XMin", 10.5},        {"ovNr", "2"},               {"LoadBoxes/size", 1},
                {"LoadBoxes/1/box_XMin", 12.25}, {"LoadBoxes/1/box_ZMax", 40.0}};
            for (const auto& [key, value] : kept)
                EXPECT_EQ(saved.value(key).toString(), value.toString()) << when << " " << key;
            EXPECT_FALSE(saved.contains("Pass")) << when;
            saved.endGroup();

            EXPECT_FALSE(saved.contains("WMSSources/1/Layers/1/CRS_minx")) << when << ": no extent was given";
            EXPECT_FALSE(saved.contains("WMSSources/1/SRS_XMin")) << when;
            EXPECT_FALSE(saved.value("WMSSources/1/Visible", true).toBool()) << when;

            EXPECT_FALSE(saved.contains("Document/origin_x")) << when << ": the sheet was never placed";
            EXPECT_EQ(saved.value("Document/horizontalSizeInMM").toDouble(), 200.0) << when;
            EXPECT_EQ(saved.value("Document/verticalSizeInMM").toDouble(), 290.0) << when;
            EXPECT_EQ(saved.value("Document/scale").toDouble(), 0.5) << when;
            EXPECT_EQ(saved.value("Document/Items/size").toInt(), 1) << when;

            const int depth = saved.value("Cameras/1/matrixStack/size").toInt();
            EXPECT_GE(depth, 1) << when;
            if (stackDepth < 0)
                stackDepth = depth;
            EXPECT_EQ(depth, stackDepth) << when << ": no camera is pushed at each save";

            EXPECT_EQ(saved.value("Clouds/size").toInt(), 2) << when;
            EXPECT_FALSE(saved.value("Clouds/1/Visible", true).toBool()) << when;
            EXPECT_FALSE(saved.value("Clouds/2/Visible", true).toBool()) << when << ": the text strip too";
            EXPECT_FALSE(saved.value("Images/1/Visible", true).toBool()) << when;
        }

        ASSERT_TRUE(w.LoadConfigFile(run.project)) << answers.boxes.join('\n').toStdString();
        ASSERT_EQ(tree.QSCEntries->childCount(), 1) << when;
        EXPECT_TRUE(shown(tree, tree.QSCEntries->child(0)).contains("not connected")) << when;
        ASSERT_EQ(tree.lasEntries->childCount(), 2) << when;
        ASSERT_EQ(tree.ImgEntries->childCount(), 1) << when;
        VX_ASSERT_WITHIN(60000, appstate.LASfiles.count() == 2
                                    && appstate.project.isRead(ProjectRowKind::Cloud, appstate.LASfiles.GetNameAt(0))
                                    && appstate.project.isRead(ProjectRowKind::Cloud, strip)
                                    && tree.ImgEntries->child(0)->ready())
            << when;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(tick(tree, tree.lasEntries->child(i)), Qt::Unchecked) << when << ": switched off stays off";
            EXPECT_FALSE(appstate.LASfiles.isVisible(i)) << when;
        }
        EXPECT_EQ(tick(tree, tree.ImgEntries->child(0)), Qt::Unchecked) << when;
        EXPECT_FALSE(appstate.IMGfiles.isVisible(0)) << when;
    }

    // Switched on again, it is saved on.
    ASSERT_TRUE(tree.setData(tree.indexOf(tree.lasEntries->child(0)), Qt::Checked, Qt::CheckStateRole));
    w.form().actionSave_configuration->trigger();
    ASSERT_TRUE(appstate.lastSaveError().isEmpty()) << appstate.lastSaveError().toStdString();
    EXPECT_TRUE(QSettings(run.project, QSettings::IniFormat).value("Clouds/1/Visible").toBool());
    panel.clearTree();
}

namespace {

// The user who keeps what is not saved: every question answered No, and recorded.
class KeepsEverything : public ProjectAnswers {
public:
    bool question(QWidget*, const QString& title, const QString& text, bool) override
    {
        asked << title + "|" + text;
        return false;
    }
    QStringList asked;
};

// The generated survey opened from a project in the real window, every question answered No.
struct SurveyKeptByNo {
    KeepsEverything answers;
    SurveyTopView run{40000,
                      [](const QString& file, double) { QSettings(file, QSettings::IniFormat).setValue("lowDiskSpaceGB", 0); },
                      &answers};
};

} // namespace

// A server connection made since the project was opened is project data no file holds yet:
// File > New project, Open project, Exit and removing the connections name it, and No keeps
// it; once saved, they ask only their plain questions. Every group removal and Clear cache ask
// through the project's one door, in its words.
TEST(KeptRowsWindow, AConnectionMadeSinceTheProjectWasOpenedIsNamedByEveryDoorAndNoKeepsIt)
{
    VX_SKIP_WITHOUT_GL();
    SurveyKeptByNo survey;
    KeepsEverything& answers = survey.answers;
    SurveyTopView& run = survey.run;
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    ProjectManagerWidget& panel = *w.getProjectMngr();
    treeModel& tree = *panel.model();

    // As the server plug-in reports a connection the user typed in its dialog.
    ASSERT_EQ(panel.addVexalServerConnection("c-1", "office", "127.0.0.1;1;ewa;;Site A;0;0#10#0#10#0#10", {}), "office");
    const QString named = "Server connections made (office) are kept by no project yet";
    const auto askedOnce = [&](const char* door, const QString& words) {
        ASSERT_EQ(answers.asked.size(), 1) << door << ": " << answers.asked.join('\n').toStdString();
        EXPECT_TRUE(answers.asked.first().contains(words)) << door << ": " << answers.asked.first().toStdString();
        EXPECT_EQ(tree.QSCEntries->childCount(), 1) << door << ": No keeps it";
        answers.asked.clear();
    };
    w.form().actionClear_Project_Data->trigger();
    askedOnce("New project", named);
    answers.project = run.project;
    w.form().actionOpen_configuration->trigger();
    askedOnce("Open project", named);
    EXPECT_FALSE(w.close());
    askedOnce("Exit", named);
    panel.removeVexalServerConnections_All();
    askedOnce("Remove all connections", named);
    ASSERT_TRUE(chooseRemove(panel, tree.QSCEntries->child(0)));
    askedOnce("Remove the connection", named);

    // Kept by the project: the plain questions, in the one table's words.
    w.form().actionSave_configuration->trigger();
    ASSERT_TRUE(appstate.lastSaveError().isEmpty()) << appstate.lastSaveError().toStdString();
    EXPECT_TRUE(appstate.project.unsavedWork(DiscardingAction::Exit).isEmpty());
    panel.removeVexalServerConnections_All();
    askedOnce("Remove all connections, saved", "|Delete all server connections?");
    panel.removeIMG_All(); // no raster: nothing asked
    EXPECT_TRUE(answers.asked.isEmpty());
    panel.removeLAS_All();
    askedOnce("Remove all clouds", "|Delete all point clouds?");
    EXPECT_EQ(tree.lasEntries->childCount(), 1);
    panel.clearTree();
    w.form().actionClear_cache->trigger();
    ASSERT_EQ(answers.asked, QStringList{"|Please confirm deleting ALL files from point cloud's cache directory."});
}

// A cross section drawn and a camera of the user's made since the project was opened are
// project data no file holds yet: New project and Exit name them, and No keeps them; saved,
// nothing is named any more.
TEST(KeptRowsWindow, ASectionAndAUsersCameraMadeSinceTheProjectWasOpenedAreNamedAndNoKeepsThem)
{
    VX_SKIP_WITHOUT_GL();
    SurveyKeptByNo survey;
    KeepsEverything& answers = survey.answers;
    SurveyTopView& run = survey.run;
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    EXPECT_TRUE(appstate.project.unsavedWork(DiscardingAction::Exit).isEmpty()) << "the project as it was read";

    // A section across the survey, drawn in view 1 (seen from above) into view 1.
    auto& sections = dynamic_cast<CrossSectionManager&>(w.getCrossSectionManager());
    const SDoubleBBox& e = run.extent;
    const auto at = [&](double fx, double fy) {
        return CVector3d(e.m_XMin + fx * (e.m_XMax - e.m_XMin), e.m_YMin + fy * (e.m_YMax - e.m_YMin), e.m_ZMin);
    };
    appstate.crossSectionSettings.FromView_id = 1;
    appstate.crossSectionSettings.ToView_id = 1;
    const ViewPtr view = w.getRendererPtr()->getView(1);
    sections.edit(at(0.2, 0.5), at(0.8, 0.5), at(0.8, 0.55), view);
    sections.edit(at(0.2, 0.5), at(0.8, 0.5), at(0.8, 0.55), view, 2);
    sections.commit(QStringLiteral("across"));
    ASSERT_TRUE(sections.hasAnyCrossSection());

    w.form().actionClear_Project_Data->trigger();
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked.first().contains("Cross sections and clipping boxes made or changed are kept by no project yet"))
        << answers.asked.first().toStdString();
    EXPECT_TRUE(sections.hasAnyCrossSection()) << "No keeps it";

    w.form().actionSave_configuration->trigger();
    ASSERT_TRUE(appstate.lastSaveError().isEmpty()) << appstate.lastSaveError().toStdString();
    EXPECT_TRUE(appstate.project.unsavedWork(DiscardingAction::Exit).isEmpty()) << "the project holds it";

    w.getViewWindow()->getCameraManagerImplementation().newCamera();
    answers.asked.clear();
    EXPECT_FALSE(w.close());
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked.first().contains("The user's cameras made or changed are kept by no project yet"))
        << answers.asked.first().toStdString();
    EXPECT_FALSE(answers.asked.first().contains("Cross sections")) << answers.asked.first().toStdString();
    w.getProjectMngr()->clearTree();
}
