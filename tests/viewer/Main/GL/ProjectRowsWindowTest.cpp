// The project's rows and its one door in the real main window on the test command's virtual
// display: a project whose marker file, mission and raster are not there today (a disk not
// mounted) keeps their rows, shown as missing with their paths, through File > Save project,
// and reads them when it is opened again with the files back; a project whose origin and a
// marker's coordinate are no numbers says so, takes the origin from its cloud and keeps its rows
// (never the origin or the marker at 0); its rasters of kinds the viewer
// refuses keep their rows, saying why, and are saved as they were; every removal that would take
// marker changes or sheet items no file keeps asks first, naming them, and No keeps them; a
// project whose cloud no view has shown saves no camera, and its server downloads' waits
// leave with it; a project's server download whose cache is not there and a cloud that cannot
// be read keep their rows, each saying its reason, through Save, and are read once their files
// are back. Skips without a display.
#include "NeedsDisplay.h"
#include "ProgramWindow.h"
#include "ProjectAnswers.h"
#include "SquareRaster.h"
#include "SurveyTopView.h"

#include "Documents/DocItems/Line.h"
#include "Documents/Document.h"
#include "Main/MainWindowForm.h"
#include "Main/WindowDocument.h"
#include "Markers/Marker.h"
#include "Markers/MarkersList.h"
#include "PointsConversion/CloudFile.h"
#include "PointsInternal/ServerDownloadList.h"
#include "PointsInternal/cacheTools.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/Tree/MarkerNodes.h"
#include "ProjectManager/Tree/MissionGroupNode.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorEntry.h"
#include "ProjectManager/Tree/velkorSrcList.h"
#include "Settings/ViewerState.h"
#include "VelkorGeometry/GeometryQSSerializer.h"
#include "support/MissionFixtures.h"
#include "support/RefusedPort.h"
#include "support/WaitFor.h"
#include "support/WmsSourceFixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <sys/stat.h>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Point markers in the marker text format, at global coordinates, in one group.
bool writeMarkerFile(const QString& path, const QStringList& names, const QString& group, double x, double y, double z)
{
    QByteArray text;
    for (int i = 0; i < names.size(); ++i)
        text += "DESCRIPTION=Point Feature\r\nNAME=" + names[i].toLatin1() + "\r\nGROUP=" + group.toLatin1()
            + "\r\nGROUP_COLOR=255;0;0;255\r\nGROUP_LINES_WIDTH=1\r\nGROUP_MARKER_NAMES=Show\r\n"
            + QByteArray::number(x + 5 * i, 'f', 3) + "," + QByteArray::number(y, 'f', 3) + ","
            + QByteArray::number(z, 'f', 3) + "\r\n\r\n";
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// The project file lists `paths` in its array, each under `key`, as a save writes them.
void listRows(QSettings& qs, const QString& array, const QString& key, const QStringList& paths)
{
    qs.beginWriteArray(array, int(paths.size()));
    for (int i = 0; i < paths.size(); ++i) {
        qs.setArrayIndex(i);
        qs.setValue(key, paths[i]);
    }
    qs.endArray();
}

// The generated survey opened in the real window from a project that also lists what `write`
// puts in it; the window's boxes answered by `dialogs`.
struct ProjectOfRows {
    ProjectOfRows(UnattendedDialogs& dialogs, const std::function<void(QSettings&)>& write)
        : run(
              40000,
              [&](const QString& file, double) {
                  QSettings qs(file, QSettings::IniFormat);
                  qs.setValue("lowDiskSpaceGB", 0);
                  write(qs);
              },
              &dialogs)
    {
    }
    MainWindow& window() { return *run.window; }
    ProjectManagerWidget& panel() { return *run.window->getProjectMngr(); }
    treeModel& tree() { return *panel().model(); }
    SurveyTopView run;
};

QString shown(treeModel& tree, node* n, int role = Qt::DisplayRole)
{
    return tree.data(tree.indexOf(n), role).toString();
}

void select(ProjectManagerWidget& panel, node* n)
{
    panel.projectView()->selectionModel()->select(panel.model()->indexOf(n),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Several rows selected as the user does with Ctrl, the last one current (the one whose
// context menu opens).
void selectRows(ProjectManagerWidget& panel, const QList<node*>& rows)
{
    QItemSelectionModel& selection = *panel.projectView()->selectionModel();
    selection.clearSelection();
    for (node* n : rows)
        selection.setCurrentIndex(panel.model()->indexOf(n), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The current row's context menu opened on the tree, and `entry` chosen in it with the
// keyboard as the user does; false when the menu holds no such entry.
bool chooseInContextMenu(ProjectManagerWidget& panel, const QString& entry)
{
    bool found = false;
    QObject alive; // no look for the menu outlives the call
    std::function<void()> choose = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            QTimer::singleShot(10, &alive, choose);
            return;
        }
        for (QAction* action : menu->actions())
            if (!found && action->isEnabled() && action->text() == entry) {
                menu->setActiveAction(action);
                found = true;
            }
        if (found)
            QTest::keyClick(menu, Qt::Key_Return);
        else
            menu->close();
    };
    QTimer::singleShot(0, &alive, choose);
    emit panel.projectView()->customContextMenuRequested(QPoint(1, 1));
    return found;
}

// Files dropped on the window from a file manager.
void drop(MainWindow& w, const QStringList& files)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    mime.setUrls(urls);
    const QPoint at(w.width() / 2, w.height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    QDropEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// The user who keeps what is not saved: every question answered No, and recorded.
class AnswersNo : public UnattendedDialogs {
public:
    bool question(QWidget*, const QString& title, const QString& text, bool defaultYes) override
    {
        asked << title + "|" + text;
        defaults << defaultYes;
        if (std::function<void()> meanwhile = std::exchange(whileAsked, nullptr))
            meanwhile();
        return !yesTo.isEmpty() && text.contains(yesTo);
    }
    bool allowConnection(QWidget*, const QString&, const QString&) override { return connects; }
    std::optional<QString> getSaveFileName(QWidget*, const QString&, QString&) override
    {
        return saveTo.isEmpty() ? std::nullopt : std::optional<QString>(saveTo);
    }
    QStringList getOpenFileNames(QWidget*, const QString&, const QString&, const QString&) override { return open; }
    // A file dialog (Save project as) is accepted with `saveTo`, as the user picks it.
    int exec(QDialog& dialog) override
    {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (!files || saveTo.isEmpty())
            return UnattendedDialogs::exec(dialog);
        files->setOption(QFileDialog::DontUseNativeDialog);
        files->selectFile(saveTo);
        return QDialog::Accepted;
    }
    bool connects = false; // a map server the project names may be asked
    QString saveTo;        // the file Save markers and Save project as write
    QStringList open;      // the files Load markers reads
    std::function<void()> whileAsked; // done once while the next question is up
    QString yesTo;                    // a question whose text holds this is answered Yes
    QStringList asked;
    QList<bool> defaults;
};

// The generated survey and one marker file the project lists, marks.txt (M1 to M3 in group G1),
// in the real window, every question answered No; with `changed`, M3 deleted with the delete
// tool, so that the file no longer holds its markers.
struct MarkerFileProject {
    explicit MarkerFileProject(bool changed)
    {
        if (!data.isValid() || !writeMarkerFile(marks, {"M1", "M2", "M3"}, "G1", 500000, 400000, 100)) {
            m_problem = QStringLiteral("no marker file written");
            return;
        }
        p = std::make_unique<ProjectOfRows>(answers, [&](QSettings& qs) { listRows(qs, "Marker files", "markers", {marks}); });
        if (!p->run.ready()) {
            m_problem = p->run.problem();
            return;
        }
        file = p->tree().marker->getMarkersFileByName(marks);
        if (!file || file->getMarkers().size() != 3) {
            m_problem = QStringLiteral("marks.txt not read");
            return;
        }
        if (changed)
            p->panel().deleteMarker(file->getMarkers().last());
        answers.asked.clear();
    }
    QString problem() const { return m_problem; }
    // The project's question names the file's change.
    QString named() const { return "Markers of " + QDir::toNativeSeparators(marks) + " have been changed"; }

    QTemporaryDir data;
    const QString marks = data.filePath("marks.txt");
    AnswersNo answers;
    std::unique_ptr<ProjectOfRows> p;
    velkorMarkersFile* file = nullptr;

private:
    QString m_problem;
};

} // namespace

TEST(ProjectRowsWindow, RowsOfEveryKindNotThereTodayAreSavedAsTheyWereAndReadWhenTheFilesAreBack)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    const QString mounted = disk.filePath("survey-disk"); // not mounted: the folder is not there
    const QString marks = mounted + "/marks.txt";
    const QString ortho = mounted + "/ortho.tif";
    const QString mission = mounted + "/mission/run.mis";
    ProjectAnswers answers;
    ProjectOfRows p(answers, [&](QSettings& qs) {
        listRows(qs, "Marker files", "markers", {marks});
        listRows(qs, "Images", "image", {ortho});
        qs.setValue("Mission/MissionFile", mission);
    });
    const SurveyTopView& run = p.run;
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = p.window();
    treeModel& tree = p.tree();

    // Each shown as missing, its path in its tool tip.
    velkorMarkersFile* file = tree.marker->getMarkersFileByName(marks);
    ASSERT_TRUE(file);
    EXPECT_TRUE(shown(tree, file).endsWith("(missing)")) << shown(tree, file).toStdString();
    EXPECT_TRUE(shown(tree, file, Qt::ToolTipRole).contains(marks));
    ASSERT_EQ(tree.ImgEntries->childCount(), 1);
    EXPECT_TRUE(shown(tree, tree.ImgEntries->child(0)).endsWith("(missing)"));
    EXPECT_TRUE(shown(tree, tree.ImgEntries->child(0), Qt::ToolTipRole).contains(ortho));
    EXPECT_TRUE(shown(tree, tree.missions).endsWith("(missing)")) << shown(tree, tree.missions).toStdString();
    EXPECT_TRUE(shown(tree, tree.missions, Qt::ToolTipRole).contains(mission));

    w.form().actionSave_configuration->trigger();
    ASSERT_TRUE(appstate.lastSaveError().isEmpty()) << appstate.lastSaveError().toStdString();
    {
        QSettings saved(run.project, QSettings::IniFormat);
        EXPECT_EQ(saved.value("Marker files/size").toInt(), 1);
        EXPECT_EQ(saved.value("Marker files/1/markers").toString(), marks);
        EXPECT_EQ(saved.value("Images/size").toInt(), 1);
        EXPECT_EQ(saved.value("Images/1/image").toString(), ortho);
        EXPECT_EQ(saved.value("Mission/MissionFile").toString(), mission);
        EXPECT_EQ(saved.value("Clouds/size").toInt(), 1);
    }

    // The disk is back: the project reads all three.
    const CVector3d o = appstate.coordInfo.GetOrigin();
    const double x = o.m_X + run.centre.m_X, y = o.m_Y + run.centre.m_Y;
    ASSERT_TRUE(QDir().mkpath(mounted));
    ASSERT_TRUE(writeMarkerFile(marks, {"M1", "M2"}, "G1", x, y, o.m_Z + run.centre.m_Z));
    ASSERT_TRUE(writeSquareRaster(ortho, x - 20, y + 20, 40));
    vxtest::MissionSpec spec;
    spec.sbet = vxtest::straightDrive(11, x - 50, y, 10, 345600, 1);
    ASSERT_EQ(vxtest::writeMission(mounted, spec), mission);

    ASSERT_TRUE(w.LoadConfigFile(run.project)) << answers.boxes.join('\n').toStdString();
    VX_ASSERT_WITHIN(60000, tree.missions->childCount() == 1);
    file = tree.marker->getMarkersFileByName(marks);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getMarkers().size(), 2);
    EXPECT_FALSE(shown(tree, file).contains("(missing)"));
    ASSERT_EQ(tree.ImgEntries->childCount(), 1);
    VX_EXPECT_WITHIN(30000, tree.ImgEntries->child(0)->ready());
    EXPECT_FALSE(shown(tree, tree.missions).contains("(missing)"));
    EXPECT_TRUE(appstate.project.keysNotRead(ProjectRowKind::Raster).isEmpty());
}

// A project's rasters of kinds the viewer refuses (a GDAL virtual dataset, a suffix no raster
// format reads) keep their rows, shown as refused with the reason, and Save writes them as
// the project had them; opened again, they are there again.
TEST(ProjectRowsWindow, RastersOfRefusedKindsKeepTheirRowsThroughSaveAndReopening)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString vrt = data.filePath("mosaic.vrt");
    const QString other = data.filePath("scan.notaraster");
    for (const QString& path : {vrt, other}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<VRTDataset rasterXSize=\"1\" rasterYSize=\"1\"></VRTDataset>\n");
    }
    const QStringList refused{vrt, other};
    ProjectAnswers answers;
    ProjectOfRows p(answers, [&](QSettings& qs) { listRows(qs, "Images", "image", refused); });
    const SurveyTopView& run = p.run;
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = p.window();
    treeModel& tree = p.tree();

    const auto expectRefusedRows = [&](const char* when) {
        ASSERT_EQ(tree.ImgEntries->childCount(), 2) << when;
        for (int i = 0; i < 2; ++i) {
            node* row = tree.ImgEntries->child(i);
            EXPECT_TRUE(shown(tree, row).endsWith("(refused)")) << when << ": " << shown(tree, row).toStdString();
            const QString tip = shown(tree, row, Qt::ToolTipRole);
            EXPECT_TRUE(tip.contains(refused[i])) << when << ": " << tip.toStdString();
            EXPECT_TRUE(tip.contains(i == 0 ? "virtual dataset is not opened" : "names no raster format"))
                << when << ": " << tip.toStdString();
        }
        EXPECT_EQ(appstate.project.keysNotRead(ProjectRowKind::Raster), refused) << when;
    };
    expectRefusedRows("opened");

    w.form().actionSave_configuration->trigger();
    ASSERT_TRUE(appstate.lastSaveError().isEmpty()) << appstate.lastSaveError().toStdString();
    {
        QSettings saved(run.project, QSettings::IniFormat);
        EXPECT_EQ(saved.value("Images/size").toInt(), 2);
        EXPECT_EQ(saved.value("Images/1/image").toString(), vrt);
        EXPECT_EQ(saved.value("Images/2/image").toString(), other);
    }

    ASSERT_TRUE(w.LoadConfigFile(run.project)) << answers.boxes.join('\n').toStdString();
    expectRefusedRows("opened again");
}

TEST(ProjectRowsWindow, EveryRemovalOfUnsavedMarkerChangesOrSheetItemsAsksNamingThemAndNoKeepsThem)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString marks = data.filePath("marks.txt");
    AnswersNo answers;
    ASSERT_TRUE(writeMarkerFile(marks, {"M1", "M2", "M3"}, "G1", 500000, 400000, 100));
    ProjectOfRows p(answers, [&](QSettings& qs) { listRows(qs, "Marker files", "markers", {marks}); });
    const SurveyTopView& run = p.run;
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = p.window();
    ProjectManagerWidget& panel = p.panel();
    treeModel& tree = p.tree();
    velkorMarkersFile* file = tree.marker->getMarkersFileByName(marks);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->getMarkers().size(), 3);
    ASSERT_TRUE(answers.asked.isEmpty()) << answers.asked.join('\n').toStdString();

    // M3 deleted (the delete tool's pick): the file's markers are no longer what it holds.
    Marker* m3 = nullptr;
    for (Marker* m : file->getMarkers())
        if (m->GetName() == "M3")
            m3 = m;
    ASSERT_TRUE(m3);
    panel.deleteMarker(m3);
    ASSERT_EQ(file->getMarkers().size(), 2);
    const QString named = "Markers of " + QDir::toNativeSeparators(marks) + " have been changed";

    // Each door: the file node's "Delete marker", "Delete group" on its only group, the
    // panel's Remove of the file's row.
    MarkersList& list = *tree.marker->getMarkerList();
    select(panel, file);
    list.ActionDeleteMarkerFromList->trigger();
    velkorMarkersFile* g1 = file->getGroupMarker("G1");
    ASSERT_TRUE(g1);
    select(panel, g1);
    panel.dispatchMenuEntry(g1, "Delete group");
    select(panel, file);
    panel.removeSelectedItems();
    ASSERT_EQ(answers.asked.size(), 3) << answers.asked.join('\n').toStdString();
    for (const QString& asked : answers.asked)
        EXPECT_TRUE(asked.contains(named)) << asked.toStdString();
    EXPECT_EQ(tree.marker->getMarkersFileByName(marks), file);
    EXPECT_EQ(file->getMarkers().size(), 2) << "No keeps them";

    // A line drawn on the sheet is the project's too: Open project, New project and Exit name
    // it with the markers, No the default, and No keeps both.
    Document& sheet = w.windowDocument()->document();
    sheet.addItem(QSharedPointer<Line>::create(1));
    answers.asked.clear();
    answers.defaults.clear();
    EXPECT_FALSE(w.LoadConfigFile(run.project));
    w.form().actionClear_Project_Data->trigger();
    w.close();
    ASSERT_EQ(answers.asked.size(), 3) << answers.asked.join('\n').toStdString();
    for (const QString& asked : answers.asked) {
        EXPECT_TRUE(asked.contains("Items of the sheet")) << asked.toStdString();
        EXPECT_TRUE(asked.contains(named)) << asked.toStdString();
    }
    EXPECT_TRUE(answers.asked[2].endsWith("Do you want to exit application without update?"));
    EXPECT_EQ(answers.defaults, (QList<bool>{false, false, false}));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(sheet.getItems().size(), 1);
    EXPECT_EQ(file->getMarkers().size(), 2);
    EXPECT_EQ(appstate.LASfiles.count(), 1);
}

// A project's WMS source whose map server does not answer today and its sheet (a line drawn,
// an item of a kind this version does not draw) are rows of the project: Save writes both as
// they were, and they are there when the project is opened again. Removing the WMS sources
// asks the project's one question; No keeps them.
TEST(ProjectRowsWindow, AWmsSourceWhoseServerIsAwayAndTheSheetSurviveSaveAndReopening)
{
    VX_SKIP_WITHOUT_GL();
    const RefusedPort away;
    ASSERT_GT(away.port(), 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/wms?map=ortho").arg(away.port());
    const wmssourcedef source = wmsSourceAt(QStringLiteral("ortho 2019"), url);
    AnswersNo answers;
    answers.connects = true;
    ProjectOfRows p(answers, [&](QSettings& qs) {
        qs.beginWriteArray("WMSSources", 1);
        qs.setArrayIndex(0);
        source.Write(qs);
        qs.endArray();
        qs.setValue("Document/currentViewId", 1);
        qs.beginGroup("Document");
        qs.beginWriteArray("Items", 1);
        qs.setArrayIndex(0);
        qs.setValue("type", "Hologram");
        qs.setValue("label", "kept as it was");
        qs.setValue("corner/x", 12.5);
        qs.endArray();
        qs.endGroup();
    });
    const SurveyTopView& run = p.run;
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = p.window();
    ProjectManagerWidget& panel = p.panel();
    treeModel& tree = p.tree();
    Document& sheet = w.windowDocument()->document();

    const auto expectRows = [&](const char* when, int drawn) {
        ASSERT_EQ(tree.WmsEntries->childCount(), 1) << when;
        EXPECT_EQ(appstate.project.keys(ProjectRowKind::WmsSource), QStringList{source.name}) << when;
        EXPECT_TRUE(appstate.project.row(ProjectRowKind::Sheet, kSheetRow)) << when;
        EXPECT_EQ(sheet.getItems().size(), drawn) << when;
        EXPECT_EQ(sheet.unreadItemCount(), 1) << when;
    };
    expectRows("opened", 0);
    EXPECT_TRUE(appstate.project.unsavedWork(DiscardingAction::Exit).isEmpty());

    // A line drawn: the sheet's row holds it until a save.
    sheet.addItem(QSharedPointer<Line>::create(1));
    EXPECT_EQ(appstate.project.row(ProjectRowKind::Sheet, kSheetRow)->state, ProjectRowState::Edited);

    // Removing the sources asks; No keeps them.
    select(panel, tree.WmsEntries);
    panel.removeSelectedItems();
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_EQ(answers.asked[0], "Project Manager|Delete all WMS?");
    EXPECT_EQ(tree.WmsEntries->childCount(), 1);

    w.form().actionSave_configuration->trigger();
    ASSERT_TRUE(appstate.lastSaveError().isEmpty()) << appstate.lastSaveError().toStdString();
    EXPECT_TRUE(appstate.project.unsavedWork(DiscardingAction::Exit).isEmpty());
    const auto expectSaved = [&](const char* when) {
        QSettings saved(run.project, QSettings::IniFormat);
        EXPECT_EQ(saved.value("WMSSources/size").toInt(), 1) << when;
        EXPECT_EQ(saved.value("WMSSources/1/Name").toString(), source.name) << when;
        EXPECT_EQ(saved.value("WMSSources/1/Url").toString(), url) << when;
        EXPECT_EQ(saved.value("WMSSources/1/Layers/1/Layer").toString(), "ortho") << when;
        EXPECT_EQ(saved.value("Document/Items/size").toInt(), 2) << when;
        EXPECT_EQ(saved.value("Document/Items/1/type").toString(), "class Line") << when;
        EXPECT_EQ(saved.value("Document/Items/2/type").toString(), "Hologram") << when;
        EXPECT_EQ(saved.value("Document/Items/2/label").toString(), "kept as it was") << when;
        EXPECT_EQ(saved.value("Document/Items/2/corner/x").toDouble(), 12.5) << when;
    };
    expectSaved("saved");

    ASSERT_TRUE(w.LoadConfigFile(run.project));
    expectRows("opened again", 1);
    w.form().actionSave_configuration->trigger();
    ASSERT_TRUE(appstate.lastSaveError().isEmpty()) << appstate.lastSaveError().toStdString();
    expectSaved("saved again");
    w.getProjectMngr()->clearTree();
    EXPECT_TRUE(appstate.project.keys(ProjectRowKind::WmsSource).isEmpty());
}

// A project of one LAS and no camera whose cloud no view shows (its disk is away) saves no
// camera: opened again with the cloud there, view 1 frames it. Waits for the project's server
// downloads go with New project.
TEST(ProjectRowsWindow, ACloudNoViewShowedSavesNoCameraAndTheProjectsWaitsLeaveWithIt)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = dir.filePath("away/survey.las");
    const QString project = dir.filePath("p.qvp");
    {
        QSettings qs(project, QSettings::IniFormat);
        qs.setValue("lowDiskSpaceGB", 0);
        listRows(qs, "Clouds", "cloud", {survey});
    }
    ProjectAnswers answers;
    const std::unique_ptr<MainWindow> window = programWindow(answers, {project});
    MainWindow& w = *window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    VX_ASSERT_WITHIN(60000, appstate.LASfiles.count() == 1);

    w.form().actionSave_configuration->trigger();
    ASSERT_TRUE(appstate.lastSaveError().isEmpty()) << appstate.lastSaveError().toStdString();
    {
        QSettings saved(project, QSettings::IniFormat);
        EXPECT_EQ(saved.value("Clouds/size").toInt(), 1);
        EXPECT_EQ(saved.value("Cameras/size", 0).toInt(), 0) << "no camera was the project's";
        EXPECT_FALSE(saved.contains("Cameras/1/pos_x"));
    }

    // The cloud is back: converted, and view 1 frames it.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("away")));
    QTemporaryDir made;
    ASSERT_TRUE(QFile::copy(writeGeneratedSurvey(made, generatedSurveyOptions(20000)), survey));
    ASSERT_TRUE(w.LoadConfigFile(project));
    VX_ASSERT_WITHIN(180000, WindowScreenshot::isDrawn(w, 1)) << WindowScreenshot::waitingFor(w, 1).toStdString();
    Renderer& r = *w.getRendererPtr();
    SDoubleBBox extent;
    SDoubleBBox_init(extent);
    ASSERT_TRUE(r.getScanScene().getBoundingBoxPointClouds(extent, 1));
    const CVector3d eye = r.getView(1)->camera->getOrigin();
    const double size = std::max(extent.m_XMax - extent.m_XMin, extent.m_YMax - extent.m_YMin);
    EXPECT_LT(std::abs(eye.m_X - (extent.m_XMin + extent.m_XMax) / 2), 5 * size) << "view 1 looks at the survey";
    EXPECT_LT(std::abs(eye.m_Y - (extent.m_YMin + extent.m_YMax) / 2), 5 * size);

    // The project's downloads wait on its connections' rows; New project takes them.
    SDoubleBBox box{0, 0, 0, 10, 10, 10};
    w.downloadBoxesWhenConnected({"north"}, {box});
    EXPECT_EQ(appstate.project.awaitedConnections(), QStringList{"north"});
    w.form().actionClear_Project_Data->trigger();
    EXPECT_TRUE(appstate.project.awaitedConnections().isEmpty());
    EXPECT_TRUE(appstate.project.awaitedBoxes().isEmpty());
    w.downloadBoxesWhenConnected({"south"}, {box});
    ASSERT_TRUE(w.LoadConfigFile(project));
    EXPECT_TRUE(appstate.project.awaitedConnections().isEmpty()) << "Open project takes them too";
    w.getProjectMngr()->clearTree();
    w.close();
}

namespace {

// A Shapefile of one point feature with a Name field, written by GDAL.
bool writePointShapefile(const QString& path, const char* name)
{
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    GDALDataset* ds = driver ? driver->Create(QFile::encodeName(path).constData(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
    if (!ds)
        return false;
    OGRLayer* layer = ds->CreateLayer("points", nullptr, wkbPoint25D, nullptr);
    OGRFieldDefn field("Name", OFTString);
    bool made = layer && layer->CreateField(&field) == OGRERR_NONE;
    if (made) {
        OGRFeature* feature = OGRFeature::CreateFeature(layer->GetLayerDefn());
        feature->SetField("Name", name);
        OGRPoint point(500000, 400000, 100);
        feature->SetGeometry(&point);
        made = layer->CreateFeature(feature) == OGRERR_NONE;
        OGRFeature::DestroyFeature(feature);
    }
    GDALClose(ds);
    return made;
}

} // namespace

// A marker Shapefile whose export was killed between its renames: beside its files lies the
// record of the renames still to come, made as the writer makes it. Its project opens with
// the row kept and shown not read, the reason naming the interrupted save in the message
// list; nothing of the folder changes, and Save project keeps the row.
TEST(ProjectRowsWindow, AMarkerShapefileWhoseSaveWasKilledBetweenItsFilesIsSaidAndItsRowKept)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString key = data.filePath("marks.shp");
    const QString points = data.filePath("marks_point.shp");
    ASSERT_TRUE(writePointShapefile(points, "W1"));
    // The new .dbf still waits under its temporary name; the record names it by its inode.
    const QString waiting = data.filePath(".marks.shp.tmp-Ab1cD2");
    ASSERT_TRUE(QFile::copy(data.filePath("marks_point.dbf"), waiting));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(waiting).constData(), &st), 0);
    const auto field = [](const QByteArray& text) { return text + QByteArray(1, '\0'); };
    const QByteArray record = "VXFILESET2\n" + field("R") + field(".marks.shp.tmp-Ab1cD2") + field("marks_point.dbf")
        + field(QByteArray::number(qulonglong(st.st_ino))) + field("E");
    {
        QFile f(data.filePath(".marks.shp.tmp-Rec0r9"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(record), record.size());
    }
    const QStringList before = QDir(data.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    AnswersNo answers;
    ProjectOfRows p(answers, [&](QSettings& qs) { listRows(qs, "Marker files", "markers", {points}); });
    const SurveyTopView& run = p.run;
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    treeModel& tree = p.tree();
    velkorMarkersFile* file = tree.marker->getMarkersFileByName(points);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->getMarkers().isEmpty());
    EXPECT_TRUE(shown(tree, file).endsWith("(not read)")) << shown(tree, file).toStdString();
    const QStringList said = p.window().statusHistory().filter("the program ended while it saved the markers as " + key);
    EXPECT_FALSE(said.isEmpty()) << p.window().statusHistory().join('\n').toStdString();
    EXPECT_EQ(QDir(data.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);

    p.window().form().actionSave_configuration->trigger();
    ASSERT_TRUE(appstate.lastSaveError().isEmpty()) << appstate.lastSaveError().toStdString();
    QSettings saved(run.project, QSettings::IniFormat);
    EXPECT_EQ(saved.value("Marker files/size").toInt(), 1);
    EXPECT_EQ(saved.value("Marker files/1/markers").toString(), points);
}

// Every door that takes rows of a multi-selection, reached through the tree's context menu:
// with changes of two marker files no file keeps, each asks once, naming both files, and No
// keeps every row of the selection (the cloud's too) with its markers. Loading a listed file
// again would read it in place of its row: it asks the same question, and No keeps the row.
TEST(ProjectRowsWindow, EveryDoorOfAMultiSelectionAsksOnceNamingAllItTakesAndNoKeepsIt)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString marks = data.filePath("marks.txt"), more = data.filePath("more.txt");
    ASSERT_TRUE(writeMarkerFile(marks, {"M1", "M2", "M3"}, "G1", 500000, 400000, 100));
    ASSERT_TRUE(writeMarkerFile(more, {"N1", "N2"}, "G2", 500000, 400010, 100));
    AnswersNo answers;
    ProjectOfRows p(answers, [&](QSettings& qs) { listRows(qs, "Marker files", "markers", {marks, more}); });
    const SurveyTopView& run = p.run;
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = p.window();
    ProjectManagerWidget& panel = p.panel();
    treeModel& tree = p.tree();
    velkorMarkersFile* a = tree.marker->getMarkersFileByName(marks);
    velkorMarkersFile* b = tree.marker->getMarkersFileByName(more);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(tree.lasEntries->childCount(), 1);
    // The last marker of each file deleted with the delete tool: neither file holds its markers.
    panel.deleteMarker(a->getMarkers().last());
    panel.deleteMarker(b->getMarkers().last());
    const QStringList named{"Markers of " + QDir::toNativeSeparators(marks), QDir::toNativeSeparators(more)};

    struct Door {
        const char* what;
        QList<node*> rows; // selected, the last current
        QString entry;     // chosen in its context menu
    };
    const Door doors[] = {
        {"Remove of both files and the cloud", {a, b, tree.lasEntries->child(0)}, "&Remove"},
        {"Delete marker of both files", {a, b}, "&Delete marker"},
        {"Delete group of a group of each", {a->getGroupMarker("G1"), b->getGroupMarker("G2")}, "Delete group"},
    };
    for (const Door& door : doors) {
        SCOPED_TRACE(door.what);
        answers.asked.clear();
        selectRows(panel, door.rows);
        ASSERT_TRUE(chooseInContextMenu(panel, door.entry));
        ASSERT_EQ(answers.asked.size(), 1) << answers.asked.join("\n---\n").toStdString();
        for (const QString& name : named)
            EXPECT_TRUE(answers.asked[0].contains(name)) << answers.asked[0].toStdString();
        EXPECT_EQ(tree.marker->getMarkersFileByName(marks), a);
        EXPECT_EQ(tree.marker->getMarkersFileByName(more), b);
        EXPECT_EQ(a->getMarkers().size(), 2);
        EXPECT_EQ(b->getMarkers().size(), 1);
        EXPECT_EQ(tree.lasEntries->childCount(), 1);
        EXPECT_EQ(appstate.LASfiles.count(), 1);
    }

    // Load markers of a listed, changed file: the question names the change, and No keeps the
    // row as it is, never the file's markers beside it.
    answers.asked.clear();
    answers.open = {marks};
    selectRows(panel, {a});
    ASSERT_TRUE(chooseInContextMenu(panel, "Load markers"));
    ASSERT_EQ(answers.asked.size(), 1) << answers.asked.join('\n').toStdString();
    EXPECT_TRUE(answers.asked[0].contains(named[0])) << answers.asked[0].toStdString();
    EXPECT_EQ(a->getMarkers().size(), 2);
    answers.asked.clear();
    w.form().actionClear_Project_Data->trigger();
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].contains(named[0])) << answers.asked[0].toStdString();
    EXPECT_EQ(tree.marker->getMarkersFileByName(marks), a);
}

// Save markers onto a marker file the project lists (Yes to the project's question) replaces
// what the project reads from it: the listed file's markers are then kept by no file, so New
// project names them (No keeps them), and Save project keeps them in the project, where the
// next opening finds them.
TEST(ProjectRowsWindow, SavingMarkersOverAListedMarkerFileLeavesItsMarkersToTheProject)
{
    VX_SKIP_WITHOUT_GL();
    MarkerFileProject project(false);
    ASSERT_TRUE(project.problem().isEmpty()) << project.problem().toStdString();
    const SurveyTopView& run = project.p->run;
    MainWindow& w = project.p->window();
    ProjectManagerWidget& panel = project.p->panel();
    treeModel& tree = project.p->tree();
    AnswersNo& answers = project.answers;
    const QString& marks = project.marks;
    velkorMarkersFile* file = project.file;
    Marker pole(QStringLiteral("Pole"), run.centre.m_X, run.centre.m_Y, run.centre.m_Z);
    pole.SetGroup(QStringLiteral("Poles"));
    pole.SetTypeFromCoords();
    ASSERT_TRUE(panel.addMarker(pole, QString()));
    w.form().actionSave_configuration->trigger();
    ASSERT_TRUE(appstate.lastSaveError().isEmpty()) << appstate.lastSaveError().toStdString();
    ASSERT_TRUE(appstate.project.unsavedWork(DiscardingAction::Exit).isEmpty());

    // The marker of no file saved over the listed file.
    velkorMarkersFile* own = tree.marker->getMarkersFileByName("Cache");
    ASSERT_TRUE(own);
    answers.saveTo = marks;
    answers.yesTo = "Do you want to replace it?";
    select(panel, own->getGroupMarker("Poles"));
    panel.on_actionSave_markers_triggered();
    answers.yesTo.clear();
    {
        QFile written(marks);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        ASSERT_TRUE(text.contains("NAME=Pole") && !text.contains("NAME=M1")) << text.toStdString();
    }
    answers.asked.clear();
    w.form().actionClear_Project_Data->trigger();
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].contains(project.named())) << answers.asked[0].toStdString();
    ASSERT_EQ(tree.marker->getMarkersFileByName(marks), file);
    EXPECT_EQ(file->getMarkers().size(), 3);

    w.form().actionSave_configuration->trigger();
    ASSERT_TRUE(appstate.lastSaveError().isEmpty()) << appstate.lastSaveError().toStdString();
    ASSERT_TRUE(w.LoadConfigFile(run.project));
    file = tree.marker->getMarkersFileByName(marks);
    ASSERT_TRUE(file);
    QStringList names;
    for (const Marker* m : file->getMarkers())
        names << m->GetName();
    names.sort();
    EXPECT_EQ(names, (QStringList{"M1", "M2", "M3"}));
}

// Every marker of a listed marker file deleted, by the delete tool one by one or by "Delete
// group" on its only group: the file keeps its row, empty and edited, so that New project
// names the deletion (No keeps it), Save project keeps the file with none of its markers,
// and the project opened again shows it empty, asking nothing, the user's file untouched.
TEST(ProjectRowsWindow, AMarkerFileEmptiedByTheUserKeepsItsRowAndSaveKeepsTheDeletion)
{
    VX_SKIP_WITHOUT_GL();
    const struct {
        const char* how;
        std::function<void(MarkerFileProject&)> empty;
    } ways[] = {
        {"the delete tool on each marker",
         [](MarkerFileProject& project) {
             while (!project.file->getMarkers().isEmpty())
                 project.p->panel().deleteMarker(project.file->getMarkers().first());
         }},
        {"Delete group on its only group",
         [](MarkerFileProject& project) {
             selectRows(project.p->panel(), {project.file->getGroupMarker("G1")});
             ASSERT_TRUE(chooseInContextMenu(project.p->panel(), "Delete group"));
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        MarkerFileProject project(false);
        ASSERT_TRUE(project.problem().isEmpty()) << project.problem().toStdString();
        const SurveyTopView& run = project.p->run;
        MainWindow& w = project.p->window();
        treeModel& tree = project.p->tree();
        AnswersNo& answers = project.answers;
        const QString& marks = project.marks;
        way.empty(project);
        EXPECT_TRUE(answers.asked.isEmpty()) << "an unchanged file's markers are the user's to delete";
        ASSERT_EQ(tree.marker->getMarkersFileByName(marks), project.file);
        EXPECT_TRUE(project.file->getMarkers().isEmpty());
        EXPECT_EQ(tree.marker->getMarkerList()->getCount(), 0u);

        w.form().actionClear_Project_Data->trigger();
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_TRUE(answers.asked[0].contains(project.named())) << answers.asked[0].toStdString();
        ASSERT_EQ(tree.marker->getMarkersFileByName(marks), project.file) << "No keeps it";

        w.form().actionSave_configuration->trigger();
        ASSERT_TRUE(appstate.lastSaveError().isEmpty()) << appstate.lastSaveError().toStdString();
        EXPECT_TRUE(appstate.project.unsavedWork(DiscardingAction::Exit).isEmpty());
        {
            QSettings saved(run.project, QSettings::IniFormat);
            ASSERT_EQ(saved.beginReadArray("Marker files"), 1);
            saved.setArrayIndex(0);
            EXPECT_TRUE(saved.contains("edited/size"));
            EXPECT_EQ(saved.value("edited/size").toInt(), 0);
            saved.endArray();
        }
        answers.asked.clear();
        ASSERT_TRUE(w.LoadConfigFile(run.project));
        EXPECT_TRUE(answers.asked.isEmpty()) << answers.asked.join('\n').toStdString();
        velkorMarkersFile* reopened = tree.marker->getMarkersFileByName(marks);
        ASSERT_TRUE(reopened);
        EXPECT_TRUE(reopened->getMarkers().isEmpty()) << "the deleted markers do not come back";
        EXPECT_EQ(tree.marker->getMarkerList()->getCount(), 0u);
        EXPECT_TRUE(appstate.project.unsavedWork(DiscardingAction::Exit).isEmpty());
        QFile file(marks);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("NAME=M3")) << "the user's file is as it was";
    }
}

// "Delete all markers" asks one question by both its doors (the window's action, which its
// key Ctrl+4 and the commands reach, and the marker tool bar's entry as the tree's context
// menu shows it): the plain one while every marker is kept, the project's naming the change
// once a marker was deleted; No keeps the markers.
TEST(ProjectRowsWindow, DeleteAllMarkersAsksOneQuestionByEveryDoor)
{
    VX_SKIP_WITHOUT_GL();
    MarkerFileProject project(false);
    ASSERT_TRUE(project.problem().isEmpty()) << project.problem().toStdString();
    MainWindow& w = project.p->window();
    ProjectManagerWidget& panel = project.p->panel();
    AnswersNo& answers = project.answers;
    const struct {
        const char* door;
        std::function<void()> open;
    } doors[] = {
        {"the window's action", [&] { w.form().actionDelete_all_markers->trigger(); }},
        {"the tree's entry",
         [&] {
             selectRows(panel, {project.file});
             ASSERT_TRUE(chooseInContextMenu(panel, "Delete &all markers"));
         }},
    };
    for (bool changed : {false, true}) {
        if (changed)
            panel.deleteMarker(project.file->getMarkers().last());
        const int left = changed ? 2 : 3;
        for (const auto& door : doors) {
            SCOPED_TRACE(std::string(door.door) + (changed ? ", a marker deleted" : ""));
            answers.asked.clear();
            door.open();
            ASSERT_EQ(answers.asked.size(), 1) << answers.asked.join("\n---\n").toStdString();
            if (changed) {
                EXPECT_TRUE(answers.asked[0].startsWith("Project Manager|" + project.named()))
                    << answers.asked[0].toStdString();
                EXPECT_TRUE(answers.asked[0].endsWith("Do you want to delete all markers without update?"));
            } else {
                EXPECT_EQ(answers.asked[0], "Project Manager|Delete all Markers?");
            }
            ASSERT_EQ(project.p->tree().marker->getMarkersFileByName(project.marks), project.file);
            EXPECT_EQ(project.file->getMarkers().size(), left);
        }
    }
}

// A save onto a file the project lists (Save markers onto its marker file, Save project as onto
// its point cloud) asks the project's question naming what the file is to the project, though
// the file dialog asked its own; No leaves the file byte for byte.
TEST(ProjectRowsWindow, ASaveOntoAFileTheProjectListsNamesWhatItIsAndNoKeepsIt)
{
    VX_SKIP_WITHOUT_GL();
    MarkerFileProject project(false);
    ASSERT_TRUE(project.problem().isEmpty()) << project.problem().toStdString();
    const SurveyTopView& run = project.p->run;
    MainWindow& w = project.p->window();
    ProjectManagerWidget& panel = project.p->panel();
    AnswersNo& answers = project.answers;
    ASSERT_EQ(appstate.LASfiles.count(), 1);
    const QString survey = appstate.LASfiles.GetNameAt(0);
    Marker pole(QStringLiteral("Pole"), run.centre.m_X, run.centre.m_Y, run.centre.m_Z);
    pole.SetGroup(QStringLiteral("Poles"));
    pole.SetTypeFromCoords();
    ASSERT_TRUE(panel.addMarker(pole, QString()));
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const struct {
        const char* save;
        QString onto;
        const char* role;
        std::function<void()> act;
    } saves[] = {
        {"Save markers", project.marks, "a marker file",
         [&] {
             select(panel, project.p->tree().marker->getMarkersFileByName("Cache")->getGroupMarker("Poles"));
             panel.on_actionSave_markers_triggered();
         }},
        {"Save project as", survey, "a point cloud", [&] { w.form().actionSave_project_as->trigger(); }},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.save);
        const QByteArray before = bytes(save.onto);
        ASSERT_FALSE(before.isEmpty());
        answers.asked.clear();
        answers.saveTo = save.onto;
        save.act();
        ASSERT_EQ(answers.asked.size(), 1) << answers.asked.join("\n---\n").toStdString();
        EXPECT_TRUE(answers.asked[0].contains(QDir::toNativeSeparators(save.onto) + " is " + save.role
                                              + " of this project: saving replaces its data."))
            << answers.asked[0].toStdString();
        EXPECT_TRUE(answers.asked[0].endsWith("Do you want to replace it?")) << answers.asked[0].toStdString();
        EXPECT_EQ(bytes(save.onto), before) << "No leaves it";
    }
    answers.saveTo.clear();
}

// A project dropped on the window asks the project's question once it is found to be a project
// to open: a file that is none is refused without asking; a project asks once, naming the
// changes it would take, and No keeps them.
TEST(ProjectRowsWindow, ADroppedProjectAsksOnlyWhenItWouldOpenAndNoKeepsTheChanges)
{
    VX_SKIP_WITHOUT_GL();
    MarkerFileProject project(true);
    ASSERT_TRUE(project.problem().isEmpty()) << project.problem().toStdString();
    const QString garbage = project.data.filePath("other.qvp");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("PK\x03\x04\x00\x00\xff\xfe binary", 18));
    }
    MainWindow& w = project.p->window();
    treeModel& tree = project.p->tree();
    AnswersNo& answers = project.answers;
    velkorMarkersFile* file = project.file;

    drop(w, {garbage});
    EXPECT_TRUE(answers.asked.isEmpty()) << answers.asked.join('\n').toStdString();
    drop(w, {project.p->run.project});
    ASSERT_EQ(answers.asked.size(), 1) << answers.asked.join("\n---\n").toStdString();
    EXPECT_TRUE(answers.asked[0].contains(project.named())) << answers.asked[0].toStdString();
    ASSERT_EQ(tree.marker->getMarkersFileByName(project.marks), file);
    EXPECT_EQ(file->getMarkers().size(), 2);
    EXPECT_EQ(appstate.LASfiles.count(), 1);
}

// While the project's question or a dialog of the window is up, no other door takes anything:
// a close and New project arriving meanwhile (from the command link, or a close the system
// sends) ask nothing and keep the window and the changes; once the dialog is answered, Exit
// asks as before.
TEST(ProjectRowsWindow, WhileAQuestionOrADialogIsUpNoOtherDoorAsksOrTakesAnything)
{
    VX_SKIP_WITHOUT_GL();
    MarkerFileProject project(true);
    ASSERT_TRUE(project.problem().isEmpty()) << project.problem().toStdString();
    MainWindow& w = project.p->window();
    treeModel& tree = project.p->tree();
    AnswersNo& answers = project.answers;
    const QString& marks = project.marks;
    velkorMarkersFile* file = project.file;
    const auto expectKept = [&](const char* when) {
        EXPECT_TRUE(w.isVisible()) << when;
        ASSERT_EQ(tree.marker->getMarkersFileByName(marks), file) << when;
        EXPECT_EQ(file->getMarkers().size(), 2) << when;
        EXPECT_EQ(appstate.LASfiles.count(), 1) << when;
    };

    // Open project's question up: the window closed and New project chosen meanwhile.
    answers.whileAsked = [&] {
        w.windowHandle()->close();
        w.form().actionClear_Project_Data->trigger();
    };
    EXPECT_FALSE(w.LoadConfigFile(project.p->run.project));
    EXPECT_EQ(answers.asked.size(), 1) << answers.asked.join("\n---\n").toStdString();
    expectKept("after the question");

    // A dialog of the window up: the close waits for it.
    answers.asked.clear();
    QDialog dialog(&w);
    dialog.setModal(true);
    bool closedMeanwhile = false;
    QTimer::singleShot(0, &dialog, [&] {
        closedMeanwhile = true;
        w.windowHandle()->close();
        dialog.reject();
    });
    dialog.exec();
    ASSERT_TRUE(closedMeanwhile);
    EXPECT_TRUE(answers.asked.isEmpty()) << answers.asked.join("\n---\n").toStdString();
    expectKept("after the dialog");
    w.close();
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].contains(project.named())) << answers.asked[0].toStdString();
    expectKept("after Exit's No");
}

// A project of a survey, a cloud that cannot be read (garbage where a LAS should be) and a
// server download whose cache is not there today: every row stays, its text and tool tip
// saying what the project model says of it, and Save writes the three as the project gave
// them, the download with its box. With the files back (the survey's bytes, the download's
// delivered cubes beside the downloads), the project opened again reads them all.
TEST(ProjectRowsWindow, AMissingDownloadAndAFailedCloudKeepTheirRowsAndAreReadWhenTheFilesAreBack)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = writeGeneratedSurvey(dir, generatedSurveyOptions(20000), "survey.las");
    const QString broken = dir.filePath("broken.las");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x5a'));
    }
    const QString download = "north_2026-12-25-10-00";
    const QString entry = download + ".hdr";
    const SDoubleBBox given{500010.1, 400020.1, 90.1, 500089.9, 400079.9, 149.9};
    const QString project = dir.filePath("p.qvp");
    {
        QSettings qs(project, QSettings::IniFormat);
        qs.setValue("lowDiskSpaceGB", 0);
        listRows(qs, "Clouds", "cloud", {survey, broken});
        qs.beginWriteArray("SrvDownloads", 1);
        qs.setArrayIndex(0);
        qs.setValue("srvDownload", entry);
        GeometryQSSerializer::writeBBox(given, "bbox", qs);
        qs.endArray();
    }
    ProjectAnswers answers;
    const std::unique_ptr<MainWindow> window = programWindow(answers, {project});
    MainWindow& w = *window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    treeModel& tree = *w.getProjectMngr()->model();
    const auto rowState = [](ProjectRowKind kind, const QString& key) {
        const std::optional<SProjectRow> row = appstate.project.row(kind, key);
        return row ? row->state : ProjectRowState::Waiting;
    };
    VX_ASSERT_WITHIN(120000, rowState(ProjectRowKind::Cloud, broken) == ProjectRowState::Failed
                                 && appstate.project.isRead(ProjectRowKind::Cloud, survey));

    // Each row says what the model holds of it: after its name, and its reason as the tool tip.
    ASSERT_EQ(tree.lasEntries->childCount(), 2);
    node* brokenRow = tree.lasEntries->child(1);
    const QString failed = appstate.project.row(ProjectRowKind::Cloud, broken)->reason;
    EXPECT_TRUE(failed.contains(broken)) << failed.toStdString();
    EXPECT_EQ(shown(tree, brokenRow), "broken.las (conversion failed)");
    EXPECT_EQ(shown(tree, brokenRow, Qt::ToolTipRole), failed);
    EXPECT_EQ(w.getProjectMngr()->whyNotLoaded(broken), failed);
    ASSERT_EQ(tree.dwnEntries->childCount(), 1);
    node* downloadRow = tree.dwnEntries->child(0);
    const std::optional<SProjectRow> away = appstate.project.row(ProjectRowKind::Download, entry);
    ASSERT_TRUE(away);
    EXPECT_EQ(away->state, ProjectRowState::Missing);
    EXPECT_TRUE(away->reason.contains(entry)) << away->reason.toStdString();
    EXPECT_EQ(shown(tree, downloadRow), entry + " (missing)");
    EXPECT_EQ(shown(tree, downloadRow, Qt::ToolTipRole), away->reason);

    w.form().actionSave_configuration->trigger();
    ASSERT_TRUE(appstate.lastSaveError().isEmpty()) << appstate.lastSaveError().toStdString();
    {
        QSettings saved(project, QSettings::IniFormat);
        EXPECT_EQ(saved.value("Clouds/size").toInt(), 2);
        EXPECT_EQ(saved.value("Clouds/2/cloud").toString(), broken);
        EXPECT_EQ(saved.value("SrvDownloads/size").toInt(), 1);
        EXPECT_EQ(saved.value("SrvDownloads/1/srvDownload").toString(), entry);
        saved.beginReadArray("SrvDownloads");
        saved.setArrayIndex(0);
        const SDoubleBBox kept = GeometryQSSerializer::readBBox("bbox", saved).value_or(SDoubleBBox{});
        saved.endArray();
        EXPECT_EQ(kept.m_XMin, given.m_XMin) << "the box the project gave, not the empty cloud's zeros";
        EXPECT_EQ(kept.m_YMax, given.m_YMax);
        EXPECT_EQ(kept.m_ZMin, given.m_ZMin);
    }

    // The files are back: the survey's bytes where the garbage was, and the download's cubes
    // (the survey's own, as its server would deliver them) with their list beside the downloads.
    auto* cloud = dynamic_cast<const CloudFile*>(appstate.LASfiles.getListEntry(survey)->cloudFile.get());
    ASSERT_TRUE(cloud);
    const QFileInfo base(cloud->internalNameXYZ);
    const QString downloads = appstate.getCacheDir() + "/VexalServerCache/Downloaded/";
    const QString folder = downloads + base.fileName().left(CACHE_PREFIX_COUNT) + "/";
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList delivered;
    for (const QString& name : cacheTools::listCubeFiles(base.path(), base.fileName())
                                   + QStringList{base.fileName() + ".box", base.fileName() + ".classList"}) {
        ASSERT_TRUE(QFile::copy(base.path() + "/" + name, folder + name)) << name.toStdString();
        delivered << "http://127.0.0.1:1/files/" + base.fileName() + "/" + name;
    }
    ServerDownloadList::write(ServerDownloadList::listPath(downloads, download), delivered);
    ASSERT_TRUE(QFile::remove(broken));
    ASSERT_TRUE(QFile::copy(survey, broken));

    ASSERT_TRUE(w.LoadConfigFile(project)) << answers.boxes.join('\n').toStdString();
    VX_ASSERT_WITHIN(180000, appstate.project.isRead(ProjectRowKind::Cloud, broken)
                                 && appstate.project.isRead(ProjectRowKind::Download, entry));
    EXPECT_TRUE(appstate.project.keysNotRead(ProjectRowKind::Cloud).isEmpty());
    ASSERT_EQ(tree.dwnEntries->childCount(), 1);
    for (node* row : {static_cast<node*>(tree.dwnEntries->child(0)), static_cast<node*>(tree.lasEntries->child(1))}) {
        EXPECT_FALSE(shown(tree, row).contains('(')) << shown(tree, row).toStdString();
        EXPECT_TRUE(shown(tree, row, Qt::ToolTipRole).isEmpty()) << shown(tree, row, Qt::ToolTipRole).toStdString();
    }
    w.getProjectMngr()->clearTree();
    EXPECT_TRUE(appstate.project.keys(ProjectRowKind::Download).isEmpty()) << "the rows leave with the tree";
    w.close();
}

// A project whose origin is no number and one of whose markers has a coordinate that is none
// (a hand-edited or damaged file, opened under the suite's decimal-comma locale): the window
// says both, naming the file, the key and the text; the origin is its cloud's (never 0), the
// marker is left out rather than put at 0, and every other row stays: the cloud drawn, the other
// marker kept, and a save writes the cloud's row.
TEST(ProjectRowsWindow, AProjectsNumbersThatAreNoneAreSaidAndItsRowsStay)
{
    VX_SKIP_WITHOUT_GL();
    ProjectAnswers answers;
    ProjectOfRows p(answers, [&](QSettings& qs) {
        qs.setValue("originX", "east");
        qs.setValue("originY", "5000,5");
        qs.setValue("originZ", "0");
        qs.beginWriteArray("Markers", 2);
        for (int i = 0; i < 2; ++i) {
            qs.setArrayIndex(i);
            qs.setValue("name", QStringLiteral("M%1").arg(i + 1));
            qs.setValue("type", 1);
            qs.beginWriteArray("coords", 1);
            qs.setArrayIndex(0);
            qs.setValue("coord_x", "12.5");
            qs.setValue("coord_y", i == 0 ? QStringLiteral("north") : QStringLiteral("7"));
            qs.setValue("coord_z", "1");
            qs.endArray();
        }
        qs.endArray();
    });
    const SurveyTopView& run = p.run;
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    const QStringList history = p.window().statusHistory();
    EXPECT_EQ(history.filter(run.project + ": the origin (east, 5000,5, 0) is not a usable position and is ignored").size(),
              1)
        << history.join('\n').toStdString();
    EXPECT_EQ(history
                  .filter(run.project
                          + ": the marker M1 has a coordinate that is no number (Markers/1/coords/1/coord_y = \u201cnorth\u201d)")
                  .size(),
              1)
        << history.join('\n').toStdString();

    EXPECT_TRUE(appstate.coordInfo.isGOSet());
    EXPECT_NE(appstate.coordInfo.GetOriginX(), 0.0) << "the origin is the cloud's, not 0";
    EXPECT_NE(appstate.coordInfo.GetOriginY(), 5000.0);
    treeModel& tree = p.tree();
    EXPECT_EQ(tree.lasEntries->childCount(), 1);
    QStringList markers;
    for (const Marker* m : tree.marker->getUnsavedMarkers())
        markers << m->GetName();
    EXPECT_EQ(markers, QStringList{"M2"});

    p.window().form().actionSave_configuration->trigger();
    ASSERT_TRUE(appstate.lastSaveError().isEmpty()) << appstate.lastSaveError().toStdString();
    QSettings saved(run.project, QSettings::IniFormat);
    EXPECT_EQ(saved.value("Clouds/size").toInt(), 1);
    bool number = false;
    EXPECT_EQ(saved.value("originX").toString().toDouble(&number), appstate.coordInfo.GetOriginX());
    EXPECT_TRUE(number) << "the origin written is the one in use";
}

