// Markers end to end on the test command's virtual display (Mesa's software OpenGL): in the
// real main window a generated survey is opened and seen from above; "Place point marker"
// and a click put a red pin (the Default group's colour) where the click was, listed in the
// project panel under Cache and Default; the shape tool's three clicks and a right click
// draw a red ring; the delete tool's click on the pin takes it out of the picture, the list
// and the tree. Skips without a display.
#include "NeedsDisplay.h"
#include "SurveyTopView.h"
#include "ViewerRun.h"

#include "FunctionStack/FunctionStack.h"
#include "Main/HangUpQuestion.h"
#include "Main/MainWindowForm.h"
#include "Main/WindowMarkers.h"
#include "Markers/Dialogs/MarkerPlacementDialogs.h"
#include "Markers/MarkersList.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/Tree/MarkerNodes.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"

#include "Main/UnattendedDialogs.h"
#include "Settings/ViewerState.h"
#include "support/WaitFor.h"
#include "fileio/InterruptCleanup.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QShortcut>
#include <QStandardPaths>
#include <QTreeView>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
namespace {

bool isRed(QRgb p) { return qRed(p) > 170 && qGreen(p) < 80 && qBlue(p) < 80; }

int redPixels(const QImage& image, const QRect& area) { return SurveyTopView::count(image, area, isRed); }

QRect around(QPoint p, int half) { return SurveyTopView::around(p, half); }

// A user who answers every question `yes`, saves markers to `saveFile`, opens `openFiles`
// and saves the project as `saveProjectAs`.
class MarkerFileAnswers : public UnattendedDialogs {
public:
    bool question(QWidget*, const QString& title, const QString& text, bool) override
    {
        questions << title + "|" + text;
        return yes;
    }
    bool question(QWidget*, const QString& title, const QString& text) override
    {
        questions << title + "|" + text;
        return yes;
    }
    std::optional<QString> getSaveFileName(QWidget*, const QString&, QString&) override { return saveFile; }
    QStringList getOpenFileNames(QWidget*, const QString&, const QString&, const QString&) override
    {
        return openFiles;
    }
    int exec(QDialog& dialog) override
    {
        auto* files = dynamic_cast<QFileDialog*>(&dialog);
        if (!files || saveProjectAs.isEmpty())
            return QDialog::Rejected;
        files->selectFile(saveProjectAs);
        return QDialog::Accepted;
    }
    QStringList questions;
    QString saveFile;
    QStringList openFiles;
    QString saveProjectAs;
    bool yes = true;
};

// The Markers entry of the project panel chosen, so that "Save markers" saves them all.
void selectAllMarkers(ProjectManagerWidget& panel)
{
    panel.projectView()->selectionModel()->select(panel.model()->indexOf(panel.model()->marker),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// What ogrinfo says of a file's layer; empty without GDAL's tools.
QString ogrSummary(const QString& file)
{
    const QString exe = QStandardPaths::findExecutable("ogrinfo");
    if (exe.isEmpty())
        return QString();
    QProcess p;
    p.start(exe, {"-al", "-so", file});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// All markers of the tree saved: as Shapefile after the relative-height question, one file
// per kind that GDAL reads; as text, read back with the line still a line.
TEST(MarkersWindow, SavedMarkersAskAboutRelativeHeightsAndComeBackOfTheirKind)
{
    VX_SKIP_WITHOUT_GL();
    MarkerFileAnswers answers;
    SurveyTopView run(40000, {}, &answers);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    ProjectManagerWidget& panel = *w.getProjectMngr();
    MarkersList& list = *panel.model()->marker->getMarkerList();
    ViewMouse& mouse = *run.mouse;

    list.ActionPlacePointMarker->trigger();
    mouse.click(run.at(0.3, 0.3));
    list.ActionPlaceDzMarker->trigger();
    ASSERT_EQ(w.getViewWindow()->getFunctionStack().getFunctionOnTop(), DzMarkerFunctionId);
    mouse.move(run.at(0.5, 0.5));
    mouse.click(run.at(0.5, 0.5));
    mouse.move(run.at(0.6, 0.55));
    mouse.click(run.at(0.6, 0.55));
    list.ActionPlaceLineMarker->trigger();
    for (const CVector3d& p : {run.at(0.2, 0.7), run.at(0.4, 0.8), run.at(0.7, 0.75)})
        mouse.click(p);
    mouse.click(run.at(0.7, 0.75), Qt::RightButton);
    ASSERT_EQ(list.getCount(), 3u);
    ASSERT_TRUE(list.getMarkerPtr(1)->IsMultiPoint25Marker());
    const Marker line = *list.getMarkerPtr(2);
    ASSERT_TRUE(line.IsLineStringMarker());
    ASSERT_EQ(line.GetCoordsNumber(), 3);

    selectAllMarkers(panel);
    answers.saveFile = run.dir.filePath("markers.shp");
    list.ActionSaveMarkers->trigger();
    EXPECT_EQ(answers.questions, QStringList{"Information|dZ markers will be saved into SHP format as point "
                                             "markers.\nDo you want to continue?"});
    for (const char* kind : {"markers_point.shp", "markers_dz.shp", "markers_linestring.shp"}) {
        const QString file = run.dir.filePath(kind);
        ASSERT_TRUE(QFile::exists(file)) << kind;
        const QString summary = ogrSummary(file);
        if (!summary.isEmpty()) {
            EXPECT_TRUE(summary.contains("Feature Count: 1")) << kind << summary.toStdString();
        }
    }

    answers.saveFile = run.dir.filePath("markers.txt");
    list.ActionSaveMarkers->trigger();
    answers.openFiles = {answers.saveFile};
    list.ActionLoadMarkers->trigger();
    ASSERT_EQ(list.getCount(), 6u);
    const Marker* back = nullptr;
    for (unsigned i = 3; i < 6; ++i)
        if (list.getMarkerPtr(int(i))->GetName() == line.GetName())
            back = list.getMarkerPtr(int(i));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsLineStringMarker());
    ASSERT_EQ(back->GetCoordsNumber(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(back->GetCoords()[size_t(i)].getX(), line.GetCoords()[size_t(i)].getX(), 0.0006) << i;
        EXPECT_NEAR(back->GetCoords()[size_t(i)].getY(), line.GetCoords()[size_t(i)].getY(), 0.0006) << i;
        EXPECT_NEAR(back->GetCoords()[size_t(i)].getZ(), line.GetCoords()[size_t(i)].getZ(), 0.0006) << i;
    }
}

TEST(MarkersWindow, APinPlacedWithAClickIsListedDrawnAndDeletedAgain)
{
    VX_SKIP_WITHOUT_GL();
    SurveyTopView run;
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    const SDoubleBBox& e = run.extent;
    const CVector3d& centre = run.centre;
    const QImage before = run.frame();
    ASSERT_FALSE(before.isNull());

    WindowMarkers& markers = *w.windowMarkers();
    MarkersList& list = *w.getProjectMngr()->model()->marker->getMarkerList();
    velkorMarkers& tree = *w.getProjectMngr()->model()->marker;
    ViewMouse& mouse = *run.mouse;
    const double dx = e.m_XMax - e.m_XMin, dy = e.m_YMax - e.m_YMin;
    const CVector3d pin(e.m_XMin + 0.3 * dx, e.m_YMin + 0.3 * dy, centre.m_Z);
    const int redBefore = redPixels(before, around(mouse.at(pin), 12));

    // "Place point marker" and a click.
    list.ActionPlacePointMarker->trigger();
    ASSERT_EQ(w.getViewWindow()->getFunctionStack().getFunctionOnTop(), PointMarkerFunctionId);
    EXPECT_TRUE(markers.pointDialog().isVisible());
    mouse.click(pin);
    ASSERT_EQ(list.getCount(), 1u);
    velkorMarkersFile* cache = tree.getMarkersFileByName("Cache");
    ASSERT_TRUE(cache);
    ASSERT_TRUE(cache->getGroupMarker("Default"));
    ASSERT_EQ(cache->getGroupMarker("Default")->childCount(), 1);
    EXPECT_EQ(cache->getGroupMarker("Default")->child(0)->data(node::nameCol).toString(), "Marker1");
    EXPECT_EQ(markers.pointDialog().getMarkerName(), "Marker2");
    // Marker1's coordinates do not stand beside the name "Marker2"; the pointer's next
    // move shows where it is again.
    const QLineEdit* markerX = markers.pointDialog().findChild<QLineEdit*>("markerX");
    ASSERT_TRUE(markerX);
    EXPECT_EQ(markerX->text(), QString());
    mouse.move(pin + CVector3d(0.1 * dx, 0, 0));
    EXPECT_FALSE(markerX->text().isEmpty());
    const QImage placed = run.frame();
    EXPECT_GT(redPixels(placed, around(mouse.at(pin), 12)), redBefore + 10) << "a red pin at the click";

    // The shape tool: three clicks and a right click make a ring.
    list.ActionPlaceShapeMarker->trigger();
    ASSERT_EQ(w.getViewWindow()->getFunctionStack().getFunctionOnTop(), ShapeMarkerFunctionId);
    const CVector3d a(e.m_XMin + 0.55 * dx, e.m_YMin + 0.55 * dy, centre.m_Z);
    const CVector3d b(e.m_XMin + 0.85 * dx, e.m_YMin + 0.55 * dy, centre.m_Z);
    const CVector3d c(e.m_XMin + 0.70 * dx, e.m_YMin + 0.85 * dy, centre.m_Z);
    for (const CVector3d& p : {a, b, c})
        mouse.click(p);
    const QPoint edge = mouse.at((a + b) * 0.5);
    const int edgeBefore = redPixels(before, around(edge, 6));
    mouse.click(c, Qt::RightButton);
    ASSERT_EQ(list.getCount(), 2u);
    EXPECT_TRUE(list.getMarkerPtr(1)->IsPolygonMarker());
    EXPECT_EQ(list.getMarkerPtr(1)->GetCoordsNumber(), 4);
    const QImage ringed = run.frame();
    EXPECT_GT(redPixels(ringed, around(edge, 6)), edgeBefore + 3) << "the ring's side in red";

    // The delete tool takes the pin out of the picture, the list and the tree.
    list.ActionDeleteMarker->trigger();
    ASSERT_EQ(w.getViewWindow()->getFunctionStack().getFunctionOnTop(), chooseViewportFunctionId);
    mouse.click(pin);
    ASSERT_EQ(list.getCount(), 1u);
    EXPECT_TRUE(list.getMarkerPtr(0)->IsPolygonMarker());
    EXPECT_EQ(cache->getGroupMarker("Default")->childCount(), 1);
    const QImage deleted = run.frame();
    EXPECT_LE(redPixels(deleted, around(mouse.at(pin), 12)), redBefore + 2) << "the pin is gone";
    EXPECT_GT(redPixels(deleted, around(edge, 6)), edgeBefore + 3) << "the ring stays";
}

// Markers read from a file, and a tick of their file in the project panel, change the
// picture at once: the frame last drawn into the drawing widget (read back without drawing
// one) shows the pins after Load markers and loses them when the file is unticked, with no
// camera move or click in between.
TEST(MarkersWindow, LoadedMarkersAndATickOfTheirFileRepaintTheViews)
{
    VX_SKIP_WITHOUT_GL();
    MarkerFileAnswers answers;
    SurveyTopView run(40000, {}, &answers);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    ProjectManagerWidget& panel = *w.getProjectMngr();
    MarkersList& list = *panel.model()->marker->getMarkerList();
    Renderer& r = run.renderer();
    ASSERT_FALSE(run.frame().isNull());

    // Two pins in the survey's south-west and north-east, in the file's global coordinates.
    const CVector3d pins[] = {run.at(0.3, 0.3), run.at(0.7, 0.7)};
    const QString file = run.dir.filePath(QStringLiteral("słupy ścieżki.txt"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const CVector3d origin = appstate.coordInfo.GetOrigin();
        int n = 0;
        for (const CVector3d& p : pins)
            out.write(QStringLiteral("DESCRIPTION=Point Feature\r\nNAME=Pole%1\r\nGROUP=Default\r\nGROUP_COLOR=255;0;0;255\r\n"
                                     "GROUP_LINES_WIDTH=1\r\nGROUP_MARKER_NAMES=Hide\r\n%2,%3,%4\r\n\r\n")
                          .arg(++n)
                          .arg(p.m_X + origin.m_X, 0, 'f', 3)
                          .arg(p.m_Y + origin.m_Y, 0, 'f', 3)
                          .arg(p.m_Z + origin.m_Z, 0, 'f', 3)
                          .toLatin1());
    }
    const QImage before = r.grabFrameBuffer();
    int redBefore = 0;
    for (const CVector3d& p : pins)
        redBefore += redPixels(before, around(run.mouse->at(p), 12));
    auto redNow = [&] {
        const QImage shown = r.grabFrameBuffer();
        int n = 0;
        for (const CVector3d& p : pins)
            n += redPixels(shown, around(run.mouse->at(p), 12));
        return n;
    };

    answers.openFiles = {file};
    list.ActionLoadMarkers->trigger();
    ASSERT_EQ(list.getCount(), 2u);
    VX_EXPECT_WITHIN(15000, redNow() > redBefore + 20) << "the loaded pins are not drawn";

    velkorMarkers& tree = *panel.model()->marker;
    QString node;
    for (const QString& f : tree.getMarkerFiles())
        if (f != QLatin1String("Cache"))
            node = f;
    const QModelIndex index = tree.getMarkersFileIndex(node);
    ASSERT_TRUE(index.isValid()) << tree.getMarkerFiles().join(", ").toStdString();
    ASSERT_TRUE(panel.model()->setData(index, Qt::Unchecked, Qt::CheckStateRole));
    VX_EXPECT_WITHIN(15000, redNow() <= redBefore + 4) << "the unticked pins are still drawn";
    ASSERT_TRUE(panel.model()->setData(index, Qt::Checked, Qt::CheckStateRole));
    VX_EXPECT_WITHIN(15000, redNow() > redBefore + 20) << "the ticked pins are not drawn again";
}

// A text file an earlier version wrote, with names that end in a line break or hold an empty
// line, loads whole in the window; saved again as text, the status line says which names
// were written on one line, and says it on one line, with the names as the file holds them.
TEST(MarkersWindow, NamesWithLineBreaksLoadWholeAndStayOnOneStatusLine)
{
    VX_SKIP_WITHOUT_GL();
    MarkerFileAnswers answers;
    SurveyTopView run(40000, {}, &answers);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    ProjectManagerWidget& panel = *w.getProjectMngr();
    MarkersList& list = *panel.model()->marker->getMarkerList();
    const CVector3d origin = appstate.coordInfo.GetOrigin();
    const CVector3d a = run.at(0.3, 0.3) + origin, b = run.at(0.6, 0.6) + origin;
    auto vertex = [](const CVector3d& p) {
        return QStringLiteral("%1,%2,%3\r\n").arg(p.m_X, 0, 'f', 3).arg(p.m_Y, 0, 'f', 3).arg(p.m_Z, 0, 'f', 3).toLatin1();
    };
    const QString file = run.dir.filePath(QStringLiteral("earlier.txt"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("DESCRIPTION=Point Feature\r\nNAME=trail\n\r\nGROUP=Default\r\nGROUP_COLOR=255;0;0;255\r\n"
                  "GROUP_LINES_WIDTH=1\r\nGROUP_MARKER_NAMES=Show\r\n" + vertex(a) + "\r\n"
                  "DESCRIPTION=Point Feature\r\nNAME=a\n\nb\r\nGROUP=Default\r\nGROUP_COLOR=255;0;0;255\r\n"
                  "GROUP_LINES_WIDTH=1\r\nGROUP_MARKER_NAMES=Show\r\n" + vertex(b) + "\r\n"
                  "DESCRIPTION=Point Feature\r\nNAME=two\nlines\r\nGROUP=Default\r\nGROUP_COLOR=255;0;0;255\r\n"
                  "GROUP_LINES_WIDTH=1\r\nGROUP_MARKER_NAMES=Show\r\n" + vertex((a + b) * 0.5) + "\r\n");
    }
    answers.openFiles = {file};
    list.ActionLoadMarkers->trigger();
    EXPECT_EQ(list.getCount(), 3u);
    EXPECT_TRUE(answers.questions.isEmpty());

    selectAllMarkers(panel);
    answers.saveFile = run.dir.filePath("again.txt");
    // The status line shows what fits its width; the window logs the whole text it was given.
    static QStringList said;
    said.clear();
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.startsWith(QLatin1String("StatusInfo:")))
            said << text;
    });
    list.ActionSaveMarkers->trigger();
    qInstallMessageHandler(before);
    ASSERT_TRUE(QFile::exists(answers.saveFile));
    const QString shown = w.infoLine()->text();
    EXPECT_FALSE(shown.contains('\n') || shown.contains('\r') || shown.contains(QChar::LineSeparator))
        << shown.toStdString();
    ASSERT_EQ(said.size(), 1);
    const QString status = said[0];
    EXPECT_FALSE(status.contains('\n') || status.contains('\r')) << status.toStdString();
    // The panel sorts the markers it lists: the names may come in any order.
    EXPECT_TRUE(status.contains("\"trail_\"") && status.contains("\"a__b\"") && status.contains("\"two_lines\""))
        << status.toStdString();
}

// The "Place point marker" helper window (Name, Group, X, Y, Z) goes with its tool however
// the tool ends: Escape, another tool started, File > New project; each start of the tool
// shows it again.
TEST(MarkersWindow, ThePointToolsHelperWindowClosesWhenTheToolEndsHoweverItEnds)
{
    VX_SKIP_WITHOUT_GL();
    SurveyTopView run;
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    FunctionStack& stack = w.getViewWindow()->getFunctionStack();
    MarkersList& list = *w.getProjectMngr()->model()->marker->getMarkerList();
    PointMarkerDialog& helper = w.windowMarkers()->pointDialog();
    QShortcut* escape = nullptr;
    for (QShortcut* shortcut : w.findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence(Qt::Key_Escape))
            escape = shortcut;
    ASSERT_TRUE(escape);
    auto* newProject = w.findChild<QAction*>("actionClear_Project_Data");
    ASSERT_TRUE(newProject);

    const struct {
        const char* how;
        std::function<void()> end;
    } ends[] = {
        {"Escape", [&] { emit escape->activated(); }},
        {"another tool", [&] { stack.startCenterFunction(); }},
        {"File > New project", [&] { newProject->trigger(); }}, // last: the survey goes
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.how);
        list.ActionPlacePointMarker->trigger();
        ASSERT_EQ(stack.getFunctionOnTop(), PointMarkerFunctionId);
        ASSERT_TRUE(helper.isVisible());
        end.end();
        QCoreApplication::processEvents();
        EXPECT_NE(stack.getFunctionOnTop(), PointMarkerFunctionId);
        EXPECT_FALSE(helper.isVisible()) << "the helper window outlived its tool";
    }
    EXPECT_EQ(w.getProjectMngr()->getLoadedClouds().second, 0) << "the new project is empty";
}

namespace {

// The user who keeps what is not saved: every question answered No, and recorded.
class AnswersNo : public UnattendedDialogs {
public:
    bool question(QWidget*, const QString& title, const QString& text, bool) override
    {
        asked << title + "|" + text;
        return false;
    }
    QStringList asked;
};

} // namespace

// A pin placed with a click in an opened project is kept by no file yet: New project and Open
// project (of the project that is open) ask first, naming it, and No keeps the pin listed and
// drawn, and the survey with it.
TEST(MarkersWindow, APinPlacedWithAClickIsAskedAboutBeforeNewOrOpenProjectAndNoKeepsIt)
{
    VX_SKIP_WITHOUT_GL();
    AnswersNo answers;
    SurveyTopView run(
        40000,
        [](const QString& file, double) { QSettings(file, QSettings::IniFormat).setValue("lowDiskSpaceGB", 0); },
        &answers);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    MarkersList& list = *w.getProjectMngr()->model()->marker->getMarkerList();
    const SDoubleBBox& e = run.extent;
    const CVector3d pin(e.m_XMin + 0.3 * (e.m_XMax - e.m_XMin), e.m_YMin + 0.3 * (e.m_YMax - e.m_YMin), run.centre.m_Z);
    const int redBefore = redPixels(run.frame(), around(run.mouse->at(pin), 12));
    list.ActionPlacePointMarker->trigger();
    run.mouse->click(pin);
    ASSERT_EQ(list.getCount(), 1u);
    w.getViewWindow()->getFunctionStack().startIdleFunction();
    ASSERT_TRUE(answers.asked.isEmpty()) << answers.asked.join('\n').toStdString();

    w.form().actionClear_Project_Data->trigger();
    EXPECT_FALSE(w.LoadConfigFile(run.project));
    ASSERT_EQ(answers.asked.size(), 2) << answers.asked.join('\n').toStdString();
    for (const QString& asked : answers.asked)
        EXPECT_TRUE(asked.contains("Markers placed, renamed or deleted outside marker files are kept by no project yet"))
            << asked.toStdString();
    EXPECT_TRUE(answers.asked[0].endsWith("Do you want to remove all data from Project Manager tree without update?"));
    EXPECT_TRUE(answers.asked[1].endsWith("Do you want to open the project without update?"));
    EXPECT_EQ(list.getCount(), 1u);
    EXPECT_EQ(appstate.LASfiles.count(), 1);
    EXPECT_GT(redPixels(run.frame(), around(run.mouse->at(pin), 12)), redBefore + 10) << "the pin is still drawn";
}

namespace {

// A user who answers No until told otherwise.
struct MarkerReloadAnswers : MarkerFileAnswers {
    MarkerReloadAnswers() { yes = false; }
};

void writeThreeMarkers(const QString& file, const CVector3d& at)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const CVector3d origin = appstate.coordInfo.GetOrigin();
    for (int n = 1; n <= 3; ++n)
        out.write(QStringLiteral("DESCRIPTION=Point Feature\r\nNAME=T%1\r\nGROUP=Default\r\nGROUP_COLOR=255;0;0;255\r\n"
                                 "GROUP_LINES_WIDTH=1\r\nGROUP_MARKER_NAMES=Hide\r\n%2,%3,%4\r\n\r\n")
                      .arg(n)
                      .arg(at.m_X + origin.m_X + n, 0, 'f', 3)
                      .arg(at.m_Y + origin.m_Y, 0, 'f', 3)
                      .arg(at.m_Z + origin.m_Z, 0, 'f', 3)
                      .toLatin1());
}

QStringList markerNames(MarkersList& list)
{
    QStringList names;
    for (int i = 0; i < int(list.getCount()); ++i)
        names << list.getMarkerPtr(i)->GetName();
    names.sort();
    return names;
}

QStringList listedMarkerFiles(velkorMarkers& tree)
{
    QStringList files = tree.getMarkerFiles();
    files.removeAll(QStringLiteral("Cache"));
    return files;
}

} // namespace

// Load markers of a file the project lists, whose row holds a deletion no file keeps: the
// project's question names the file, No keeps the row as it is, Yes reads the file again in
// place of the row; a file is never doubled, whatever the name it is loaded by.
TEST(MarkersWindow, LoadMarkersOfAListedChangedFileAsksAndReplacesItsRow)
{
    VX_SKIP_WITHOUT_GL();
    MarkerReloadAnswers answers;
    SurveyTopView run(40000, {}, &answers);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    ProjectManagerWidget& panel = *run.window->getProjectMngr();
    velkorMarkers& tree = *panel.model()->marker;
    MarkersList& list = *tree.getMarkerList();
    const QString file = run.dir.filePath("marks.txt");
    writeThreeMarkers(file, run.centre);
    ASSERT_FALSE(HasFatalFailure());

    answers.openFiles = {file};
    list.ActionLoadMarkers->trigger();
    ASSERT_EQ(markerNames(list), (QStringList{"T1", "T2", "T3"}));
    ASSERT_TRUE(answers.questions.isEmpty()) << answers.questions.join('\n').toStdString();
    // The same file again, unchanged, by another spelling: read again in place, nothing asked.
    answers.openFiles = {run.dir.path() + "/./marks.txt"};
    list.ActionLoadMarkers->trigger();
    EXPECT_EQ(markerNames(list), (QStringList{"T1", "T2", "T3"}));
    EXPECT_EQ(listedMarkerFiles(tree), QStringList{file});
    EXPECT_TRUE(answers.questions.isEmpty()) << answers.questions.join('\n').toStdString();

    Marker* third = nullptr;
    for (int i = 0; i < int(list.getCount()); ++i)
        if (list.getMarkerPtr(i)->GetName() == "T3")
            third = list.getMarkerPtr(i);
    ASSERT_TRUE(third);
    panel.deleteMarker(third);
    ASSERT_EQ(markerNames(list), (QStringList{"T1", "T2"}));

    answers.openFiles = {file};
    list.ActionLoadMarkers->trigger();
    ASSERT_EQ(answers.questions.size(), 1) << answers.questions.join('\n').toStdString();
    EXPECT_TRUE(answers.questions[0].contains(file)) << answers.questions[0].toStdString();
    EXPECT_EQ(markerNames(list), (QStringList{"T1", "T2"})) << "No keeps the row as it is";

    answers.yes = true;
    list.ActionLoadMarkers->trigger();
    EXPECT_EQ(answers.questions.size(), 2) << answers.questions.join('\n').toStdString();
    EXPECT_EQ(markerNames(list), (QStringList{"T1", "T2", "T3"})) << "the file's markers in place of the row's";
    EXPECT_EQ(listedMarkerFiles(tree), QStringList{file});

    // Gone from its folder and loaded again: the row stays, saying it is missing.
    ASSERT_TRUE(QFile::remove(file));
    list.ActionLoadMarkers->trigger();
    EXPECT_EQ(listedMarkerFiles(tree), QStringList{file});
    const std::optional<SProjectRow> row = appstate.project.row(ProjectRowKind::MarkerFile, file);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state, ProjectRowState::Missing);
}

// A project listing one marker file four ways (as named, "./", "sub/..", a link) shows one
// row, holds each marker once, and Save writes one row; its survey opened again by a link, a
// hard link and "./" stays one cloud row.
TEST(MarkersWindow, OneFileListedOrOpenedFourWaysIsOneRow)
{
    VX_SKIP_WITHOUT_GL();
    MarkerReloadAnswers answers;
    QString file;
    SurveyTopView run(
        40000,
        [&file](const QString& project, double) {
            const QString folder = QFileInfo(project).absolutePath();
            file = folder + "/marks.txt";
            QDir(folder).mkdir("sub");
            QFile::link(file, folder + "/link.txt");
            {
                QFile out(file);
                if (!out.open(QIODevice::WriteOnly))
                    return;
                for (int n = 1; n <= 3; ++n)
                    out.write(QStringLiteral("DESCRIPTION=Point Feature\r\nNAME=T%1\r\nGROUP=Default\r\n"
                                             "GROUP_COLOR=255;0;0;255\r\nGROUP_LINES_WIDTH=1\r\n"
                                             "GROUP_MARKER_NAMES=Hide\r\n%2,%3,%4\r\n\r\n")
                                  .arg(n)
                                  .arg(1000 + n)
                                  .arg(2000)
                                  .arg(10)
                                  .toLatin1());
            }
            QSettings qs(project, QSettings::IniFormat);
            const QStringList spellings = {file, folder + "/./marks.txt", folder + "/sub/../marks.txt",
                                           folder + "/link.txt"};
            qs.beginWriteArray("Marker files", int(spellings.size()));
            for (int i = 0; i < spellings.size(); ++i) {
                qs.setArrayIndex(i);
                qs.setValue("markers", spellings[i]);
            }
            qs.endArray();
        },
        &answers);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    ProjectManagerWidget& panel = *run.window->getProjectMngr();
    velkorMarkers& tree = *panel.model()->marker;
    MarkersList& list = *tree.getMarkerList();
    EXPECT_EQ(listedMarkerFiles(tree), QStringList{file});
    EXPECT_EQ(markerNames(list), (QStringList{"T1", "T2", "T3"}));
    EXPECT_TRUE(answers.questions.isEmpty()) << answers.questions.join('\n').toStdString();

    ASSERT_EQ(appstate.LASfiles.count(), 1);
    const QString survey = appstate.LASfiles.getListEntry(0)->Entry();
    const QFileInfo surveyInfo(survey);
    const QString folder = surveyInfo.absolutePath();
    ASSERT_TRUE(QFile::link(survey, folder + "/survey link.las"));
    ASSERT_EQ(::link(QFile::encodeName(survey).constData(), QFile::encodeName(folder + "/hard.las").constData()), 0);
    for (const QString& spelt : {folder + "/survey link.las", folder + "/hard.las", folder + "/./" + surveyInfo.fileName()})
        panel.addLAS(spelt, false);
    EXPECT_EQ(appstate.LASfiles.count(), 1);
    EXPECT_EQ(panel.model()->lasEntries->childCount(), 1);

    const QString kept = appstate.config_file;
    answers.saveProjectAs = run.dir.filePath("saved.qvp");
    run.window->form().actionSave_project_as->trigger();
    appstate.config_file = kept;
    ASSERT_TRUE(QFile::exists(answers.saveProjectAs)) << answers.questions.join('\n').toStdString();
    QSettings saved(answers.saveProjectAs, QSettings::IniFormat);
    EXPECT_EQ(saved.value("Marker files/size").toInt(), 1) << saved.allKeys().join(", ").toStdString();
    EXPECT_EQ(saved.value("Clouds/size").toInt(), 1) << saved.allKeys().join(", ").toStdString();
}

namespace {

const char* const kHeldData = "VX_MARKER_CHANGE_DATA";

// Answers No, and says each question on standard output for the test that sends the signals.
class SaysItsQuestions : public MarkerReloadAnswers {
public:
    bool question(QWidget* parent, const QString& title, const QString& text, bool defaultYes) override
    {
        MarkerReloadAnswers::question(parent, title, text, defaultYes);
        std::fputs(("asked: " + QString(text).replace('\n', ' ') + "\n").toUtf8().constData(), stdout);
        std::fflush(stdout);
        return false;
    }
};

// A user's data folder under a home of its own, as the real viewer finds it there.
struct ViewerHome {
    ViewerHome() : home(dir.filePath("home")), data(home + "/.local/share/Velkor Software/Vexal Viewer")
    {
        QDir().mkpath(data);
    }
    QTemporaryDir dir;
    QString home;
    QString data;
    QString markerFile() const { return QDir::cleanPath(data + "/../marks.txt"); }
};

// This test program again, as the viewer ChildHoldsAMarkerChange runs on `data`; it dies with
// the test at the latest.
class ChildViewer {
public:
    explicit ChildViewer(const QString& data)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kHeldData, data);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=MarkersWindow.ChildHoldsAMarkerChange"});
    }
    // Waits until the child has said `what` (true) or ended first.
    bool says(const QByteArray& what)
    {
        return QTest::qWaitFor(
                   [&] {
                       said += process.readAllStandardOutput();
                       return said.contains(what) || process.state() == QProcess::NotRunning;
                   },
                   180000)
            && said.contains(what);
    }
    void send(int signal) { ::kill(pid_t(process.processId()), signal); }
    // Ended by `signal`.
    bool endedBy(int signal)
    {
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::CrashExit
            && process.exitCode() == signal;
    }

    QProcess process;
    QByteArray said;
};

// What the real viewer started on `home` says of the changes a viewer before it lost.
QString lostSaidAtStart(const ViewerHome& at)
{
    const QString survey = writeGeneratedSurvey(at.dir, generatedSurveyOptions(2000));
    const ViewerRun run = runViewer(at.home, {"--screenshot", at.dir.filePath("next.png"), survey}, 180000);
    EXPECT_TRUE(run.finished) << run.report();
    QStringList lines;
    for (const QString& line : run.err.split('\n'))
        if (line.contains("Changes lost when the viewer ended"))
            lines << line;
    return lines.join('\n');
}

} // namespace

// The viewer the next tests hang up on or kill, with the handlers and the hang-up question of
// the program's own start: it loads a marker file, deletes a marker of it, says so and waits;
// skips unless one of them runs it.
TEST(MarkersWindow, ChildHoldsAMarkerChange)
{
    const QString data = qEnvironmentVariable(kHeldData);
    if (data.isEmpty())
        GTEST_SKIP() << "run by the hang-up and kill tests of MarkersWindow";
    VX_SKIP_WITHOUT_GL();
    InterruptCleanup::installHandlers();
    appstate.setUserHomeDirPath(data);
    SaysItsQuestions answers;
    SurveyTopView run(40000, {}, &answers);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    ProjectManagerWidget& panel = *run.window->getProjectMngr();
    MarkersList& list = *panel.model()->marker->getMarkerList();
    const QString file = QDir::cleanPath(data + "/../marks.txt");
    writeThreeMarkers(file, run.centre);
    answers.openFiles = {file};
    list.ActionLoadMarkers->trigger();
    ASSERT_EQ(list.getCount(), 3u);
    panel.deleteMarker(list.getMarkerPtr(2));
    const HangUpQuestion hangUp(*run.window);
    std::fputs("changed\n", stdout);
    std::fflush(stdout);
    for (;;)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A viewer killed outright (SIGKILL) holding a change of a marker file no file keeps: the
// next start of the real viewer says the change is lost, naming the file, once.
TEST(MarkersWindow, AMarkerChangeAKilledViewerLostIsSaidAtTheNextStartNamingTheFile)
{
    VX_SKIP_WITHOUT_GL();
    const ViewerHome at;
    ChildViewer child(at.data);
    ASSERT_TRUE(child.says("changed\n")) << child.said.toStdString();
    child.send(SIGKILL);
    ASSERT_TRUE(child.endedBy(SIGKILL));

    const QString said = lostSaidAtStart(at);
    EXPECT_EQ(said.count("Changes lost when the viewer ended"), 1) << said.toStdString();
    EXPECT_TRUE(said.contains("The marker changes of " + at.markerFile()
                              + " were kept by no file or project when the viewer ended: they are lost"))
        << said.toStdString();
    EXPECT_TRUE(lostSaidAtStart(at).isEmpty()) << "said once";
}

// A closed terminal (SIGHUP) while a marker file's change is kept by no file: the real window
// asks the project's question, naming the file, and No keeps the viewer running with its
// work; a second hang-up ends it, and the next start says the change is lost.
TEST(MarkersWindow, AHangUpAsksBeforeMarkerChangesGoAndNoKeepsThem)
{
    VX_SKIP_WITHOUT_GL();
    const ViewerHome at;
    ChildViewer child(at.data);
    ASSERT_TRUE(child.says("changed\n")) << child.said.toStdString();

    child.send(SIGHUP);
    ASSERT_TRUE(child.says("asked: ")) << "no question at the hang-up: " << child.said.toStdString();
    const QByteArray asked = child.said.mid(child.said.indexOf("asked: ")).split('\n').value(0);
    EXPECT_TRUE(asked.contains(at.markerFile().toUtf8())) << asked.toStdString();
    EXPECT_TRUE(asked.contains("Do you want to exit application without update?")) << asked.toStdString();
    EXPECT_EQ(child.process.state(), QProcess::Running) << "No keeps the viewer running";

    child.send(SIGHUP);
    ASSERT_TRUE(child.endedBy(SIGHUP));
    EXPECT_TRUE(lostSaidAtStart(at).contains("The marker changes of " + at.markerFile()));
}
