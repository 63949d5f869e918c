// The main window offscreen: the close questions, what the window saves and clears when it
// goes, the Escape key, the dock group and its remembered flags, bringing a dock to the front, the status slots with elision, grouped numbers and the
// history, the language menu from the built translations, the About box, and the
// application object's last net for exceptions.
#include "MainWindowTestSupport.h"

#include "Main/AboutDialog.h"
#include "Main/MainWindowForm.h"
#include "Main/StatusListModel.h"

#include "Cameras/Dock/CameraDock.h"
#include "Common/ErrorText.h"
#include "FunctionStack/FunctionStack.h"
#include "PointsInternal/CacheVersionFile.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Renderer/Renderer.h"
#include "Shortcuts/CmdShortcut.h"
#include "Shortcuts/ShortcutMainMenu.h"
#include "Views/Window/ViewWindow.h"
#include "Widgets/QAdvancedPushButton.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTextDocument>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <stdexcept>

using ::testing::ElementsAre;

namespace {

// Collects the debug output while it lives.
class DebugCapture {
public:
    // Starts each capture with an empty list, then puts its own handler in place of the current
    // one. Create it after the window when the messages of the window's construction should stay
    // out of the list.
    DebugCapture()
    {
        lines().clear();
        // qInstallMessageHandler takes a plain function pointer, so the lambda can capture nothing
        // and has to reach its list through the static lines(). While it is installed, messages go
        // to the list and are not passed on to the previous handler.
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& msg) {
            lines() << msg;
        });
    }
    // Puts back the handler found at construction. Two captures alive at once would have to end in
    // reverse order for that to work. The collected lines outlive the object, until the next
    // capture clears them.
    ~DebugCapture() { qInstallMessageHandler(m_previous); }
    // The one list shared by the handler and the tests. As a function-local static it is built at
    // the first call, which the constructor makes before it installs the handler.
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }

private:
    // What qInstallMessageHandler returned; a null value would be fine too, since installing null
    // restores Qt's default handler.
    QtMessageHandler m_previous;
};

// Lists the menu's entries in their order, with a separator as "---" so that a test can pin where
// the groups break. With visibleOnly, hidden actions are skipped, hidden separators included.
QStringList actionTexts(const QMenu& menu, bool visibleOnly)
{
    QStringList texts;
    for (const QAction* a : menu.actions())
        if (!visibleOnly || a->isVisible())
            texts << (a->isSeparator() ? QStringLiteral("---") : a->text());
    return texts;
}

// The text of the front tab of the dock group whose tabs include `title`.
QString frontTab(const QMainWindow& window, const QString& title)
{
    // QMainWindow shows a group of tabified docks with a QTabBar of its own, found here as a
    // descendant of the window. Any title of the group finds the same bar, so asking for "Cross
    // Section" can answer "Project Manager".
    for (const QTabBar* bar : window.findChildren<QTabBar*>()) {
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == title)
                return bar->tabText(bar->currentIndex());
    }
    // No bar has such a tab, for instance when the dock is not tabbed with another one. The empty
    // text makes a comparison with an expected title fail.
    return QString();
}

} // namespace

// Closing goes through the stage's dialogs, which hand out the prepared answers and record each
// question as title, text and a button name joined by "|". The first close is refused by the
// answer No, the second accepted by Yes.
TEST(MainWindowClose, NothingLoadedAsksThePlainQuestionAndNoKeepsTheWindow)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    w.show();
    stage.dialogs.answers = {false};
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_THAT(stage.dialogs.questions, ElementsAre("Vexal Viewer|Do you want to exit application?|Yes"));

    // A refused close leaves nothing decided: the second attempt asks again and needs an answer of
    // its own.
    stage.dialogs.answers = {true};
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
}

// With an editor that reports unsaved edits, the exit question names the edited file and its
// recorded button is No instead of Yes. The test follows both answers: No must leave the edits
// alone, Yes must discard them and close.
TEST(MainWindowClose, UnsavedClassEditsAskTheStrongerQuestion)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    auto editor = std::make_unique<EditedEditor>();
    // Taken before the move below, because the window owns the editor from setEditor on. The
    // reference stays good as long as the window keeps that editor.
    EditedEditor& edits = *editor;
    w.setEditor(std::move(editor));
    w.show();

    stage.dialogs.answers = {false};
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(edits.edited) << "No keeps everything, the edits too";
    EXPECT_THAT(stage.dialogs.questions,
                ElementsAre("Vexal Viewer|Point clouds has been modified: the class edits of "
                            "/survey/edited.las are not saved to the file.\nDo you want to exit application "
                            "without update?|No"));

    // Emptied so that the count at the end covers the second close alone.
    stage.dialogs.questions.clear();
    stage.dialogs.answers = {true};
    EXPECT_TRUE(w.close());
    EXPECT_THAT(edits.discarded, ElementsAre(QString())) << "every cloud's edits are dropped";
    EXPECT_EQ(stage.dialogs.questions.size(), 1) << "the plain question is not asked after the stronger one";
}

namespace {

// One row of the exit table: the setting and the answers that go in, and what must be seen
// afterwards.
struct CacheAtExit {
    const char* name;
    // Goes into appstate.cacheBehaviour as it is. By the rows below, 0 keeps the cache, 1 asks and
    // 2 clears without a question.
    int behaviour;
    QList<bool> answers; // to the exit question, then to the cache question
    // Whether the cache question must appear; it then makes two questions in all, otherwise there
    // is the exit question alone.
    bool asked;
    // Whether the converted files must be gone once the window is destroyed.
    bool cleared;
};

// Each row closes the window with a first answer of Yes. Only behaviour 1 uses a second answer, so
// it has two rows: {true, false} keeps the files and {true, true} removes them.
const CacheAtExit kCacheAtExit[] = {
    {"KeptByDefault", 0, {true}, false, false},
    {"AskedAndKeptOnNo", 1, {true, false}, true, false},
    {"AskedAndClearedOnYes", 1, {true, true}, true, true},
    {"ClearedWithoutAsking", 2, {true}, false, true},
};

class MainWindowCacheAtExit : public ::testing::TestWithParam<CacheAtExit> {};

} // namespace

// Separates two moments: close() asks the exit question and must leave the cache untouched, while
// destroying the window asks about the cache, where the setting says so, and clears it. The files
// are therefore looked for once after close() and once after the window is gone.
TEST_P(MainWindowCacheAtExit, FollowsTheCacheBehaviourAfterTheWindowClosed)
{
    const CacheAtExit& c = GetParam();
    QTemporaryDir cache;
    // The settings are global to the test program, so both values are kept and put back at the
    // end. They are replaced before the stage is built, which lets the window find the temporary
    // folder from its start.
    const QString savedCache = appstate.app_cache_dir;
    const int savedBehaviour = appstate.cacheBehaviour;
    appstate.app_cache_dir = cache.path();
    appstate.cacheBehaviour = c.behaviour;
    // Four file endings in two subfolders, so clearing has to reach below the cache folder itself
    // and past a single kind of file.
    const QStringList converted = {"0a1f/cloud.cache", "0a1f/cloud.hdr", "0a1f/cloud.int", "00b2/survey.prehdr"};
    for (const QString& f : converted) {
        // Opening a QFile for writing does not create missing folders. For the second and third
        // file of "0a1f" the folder is there already, which mkpath accepts.
        QDir().mkpath(QFileInfo(cache.filePath(f)).path());
        QFile file(cache.filePath(f));
        // Opening creates the file, and the QFile closes it at the end of each turn. Empty files
        // are enough, as the test looks only at whether they exist.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        WindowStage stage;
        stage.window->show();
        stage.dialogs.answers = c.answers;
        ASSERT_TRUE(stage.window->close());
        for (const QString& f : converted)
            EXPECT_TRUE(QFileInfo::exists(cache.filePath(f))) << "nothing is cleared before the window goes";
        // Destroys the window but not the stage, so the recorded questions can still be read in
        // the next lines.
        stage.window.reset();
        // The list's contains() compares whole entries. This one begins with "|" because the cache
        // question has an empty title.
        const bool asked = stage.dialogs.questions.contains("|Do you want to clear data in cache?|Yes");
        EXPECT_EQ(asked, c.asked) << stage.dialogs.questions.join('\n').toStdString();
        EXPECT_EQ(stage.dialogs.questions.size(), c.asked ? 2 : 1);
    }
    // After a cleared run no file may be left, after a kept one all four must be: existence has to
    // equal the opposite of c.cleared for each.
    for (const QString& f : converted)
        EXPECT_EQ(QFileInfo::exists(cache.filePath(f)), !c.cleared) << f.toStdString();
    // Clearing must not leave the folder without a valid version mark. The check reads the
    // temporary folder, so it has to come before that goes at the end of the test.
    if (c.cleared) {
        EXPECT_TRUE(CacheVersionFile::cacheVerIsActual(cache.path())) << "a cleared cache is marked current again";
    }
    appstate.app_cache_dir = savedCache;
    appstate.cacheBehaviour = savedBehaviour;
}

// The row's name becomes the end of the test's name, as in
// All/MainWindowCacheAtExit.FollowsTheCacheBehaviourAfterTheWindowClosed/KeptByDefault. Googletest
// wants these names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, MainWindowCacheAtExit, ::testing::ValuesIn(kCacheAtExit),
                         [](const auto& i) { return std::string(i.param.name); });

// Loads a project file holding 16, changes the setting in memory to 48 and destroys the window. An
// ordinary project must then hold 48, a standalone one still 16.
TEST(MainWindowShutDown, TheLoadedProjectReceivesTheSettingsUnlessItIsStandalone)
{
    for (const bool standalone : {false, true}) {
        WindowStage stage;
        const QString project = stage.dir.filePath("survey.qvp");
        // The temporary QSettings writes its value to the file when it is destroyed at the end of
        // this statement, so LoadConfigFile on the next line finds it.
        QSettings(project, QSettings::IniFormat).setValue("rangeDivider", 16);
        ASSERT_TRUE(stage.window->LoadConfigFile(project));
        ASSERT_EQ(appstate.config_file, project);
        const int savedDivider = appstate.rangeDivider;
        // Differs from the 16 in the file, so the value read at the end tells whether the window
        // wrote to the project.
        appstate.rangeDivider = 48;
        appstate.standaloneConfiguration = standalone;
        // The saving happens in the window's destructor; no close() is needed for it. The
        // standalone flag has to be set by now and is taken back only afterwards.
        stage.window.reset();
        appstate.standaloneConfiguration = false;
        appstate.rangeDivider = savedDivider;
        // Read through a new QSettings on the file, while the stage and its folder are still
        // alive.
        EXPECT_EQ(QSettings(project, QSettings::IniFormat).value("rangeDivider").toInt(), standalone ? 16 : 48)
            << (standalone ? "a standalone project is never overwritten" : "the project keeps the settings");
    }
}

// Escape is sent to the view window, not to the main window, and must bring the function stack
// back to the function that was on top before the tool started.
TEST(MainWindowKeys, EscapeEndsTheActiveTool)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    FunctionStack& stack = w.getViewWindow()->getFunctionStack();
    stack.init();
    // The function on top right after init() is remembered, so the test needs no fixed id for the
    // resting state.
    const FunctionId idle = stack.getFunctionOnTop();
    w.zoomToScale();
    // Makes sure that zoomToScale() really put a tool on the stack; otherwise the last check would
    // hold without Escape doing anything.
    ASSERT_NE(stack.getFunctionOnTop(), idle);
    // Makes the window active again after the tool has started, so the key press meets an active
    // window.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(w.getViewWindow(), Qt::Key_Escape);
    EXPECT_EQ(stack.getFunctionOnTop(), idle);
}

// Pins what the docks are called and where they start. The object names matter beyond this test:
// QMainWindow's saved state finds docks by them, so renaming one loses its place in existing
// settings.
TEST(MainWindowDocks, CreatedInTheirOrderWithNamesTitlesAndWindowMenu)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    QStringList names, titles;
    // Walks the ids from 0 to DockCount, so the two lists below also fix the order of the DockId
    // values.
    for (int i = 0; i < MainWindow::DockCount; ++i) {
        QDockWidget* d = w.dock(MainWindow::DockId(i));
        ASSERT_TRUE(d);
        names << d->objectName();
        titles << d->windowTitle();
    }
    EXPECT_THAT(names, ElementsAre("ProjectManagerWidget", "DisplayOptions", "PropertyInspectorWidget",
                                   "ClippingBoxDock", "CrossSectionDock", "DisplayModeDock", "cameradock"));
    // The blank at the end of "Clipping box " belongs to the title; the comparison is exact.
    EXPECT_THAT(titles, ElementsAre("Project Manager", "Display Options", "Property Inspector", "Clipping box ",
                                    "Cross Section", "Display mode", "Camera"));
    EXPECT_EQ(w.dockWidgetArea(w.getProjectMngr()), Qt::LeftDockWidgetArea);
    EXPECT_EQ(w.dockWidgetArea(w.getDisplayOptions()), Qt::RightDockWidgetArea);
    EXPECT_EQ(w.dockWidgetArea(w.getClippingBoxDock()), Qt::RightDockWidgetArea);
    EXPECT_EQ(w.dockWidgetArea(w.getCameraDock()), Qt::LeftDockWidgetArea);
    // tabifiedDockWidgets leaves out the dock it is asked about, so three means a group of four on
    // the left side.
    EXPECT_EQ(w.tabifiedDockWidgets(w.getProjectMngr()).size(), 3);

    // "Window": the seven docks, a separator, the nine tool bars.
    QStringList window = actionTexts(*w.form().menuWindow, false);
    // 7 docks + 1 separator + 9 tool bars = 17. Hidden entries are counted too, as the list is
    // taken with visibleOnly false.
    ASSERT_EQ(window.size(), 17);
    EXPECT_EQ(window.mid(0, 7), titles);
    EXPECT_EQ(window.at(7), "---");
    QStringList bars;
    for (const QToolBar* bar : w.toolBars())
        bars << bar->windowTitle();
    // The second part starts at index 8, after the seven docks and the separator at 7, and must
    // follow the order of toolBars().
    EXPECT_EQ(window.mid(8), bars);
    EXPECT_THAT(bars, ElementsAre("Windows toolbar", "Measure toolbar", "Cross Section toolbar", "Snap toolbar",
                                  "Markers toolbar", "Document toolbar", "Vexal Server toolbar", "Editor toolbar",
                                  "Points info toolbar"));
}

// The toggle has two states. With a dock of the group visible it remembers the visible ones and
// hides them; with none visible it shows the remembered ones. The test goes hide, show, hide, and
// then once more with a foreign dock in view.
TEST(MainWindowDocks, ToggleHidesTheVisibleAndBringsBackExactlyThose)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Hides all seven first, so the set to be remembered is exactly the two shown next, whatever
    // the window starts with.
    for (int i = 0; i < MainWindow::DockCount; ++i)
        w.dock(MainWindow::DockId(i))->hide();
    w.getDisplayOptions()->show();
    w.getClippingBoxDock()->show();

    w.toggleDockWindows();
    EXPECT_FALSE(w.getDisplayOptions()->isVisible());
    EXPECT_FALSE(w.getClippingBoxDock()->isVisible());
    w.toggleDockWindows();
    for (int i = 0; i < MainWindow::DockCount; ++i) {
        QDockWidget* d = w.dock(MainWindow::DockId(i));
        // Compares all seven docks: the two must be back, and the other five must not come along.
        EXPECT_EQ(d->isVisible(), d == w.getDisplayOptions() || d == w.getClippingBoxDock()) << d->objectName().toStdString();
    }
    // Hides the pair once more. The part below starts from this state: no dock of the group
    // visible, two remembered.
    w.toggleDockWindows();
    EXPECT_FALSE(w.getDisplayOptions()->isVisible());
    EXPECT_FALSE(w.getClippingBoxDock()->isVisible());

    // The classification settings dock does not count as a visible dock of the group.
    QDockWidget classification(QStringLiteral("Classification"), &w);
    w.addDockWidget(Qt::RightDockWidgetArea, &classification);
    // An editor whose one difference is that it names a classification dock, which is how the
    // window can tell this dock from the others.
    class WithDock : public NoWindowEditor {
    public:
        explicit WithDock(QDockWidget* d) : dock(d) {}
        QDockWidget* classificationDock() override { return dock; }
        // Not owned; the dock is the test's local object.
        QDockWidget* dock;
    };
    w.setEditor(std::make_unique<WithDock>(&classification));
    classification.show();
    // The classification dock is visible here. If it counted, this call would hide docks; since it
    // does not, the group is taken as hidden and comes back.
    w.toggleDockWindows();
    EXPECT_TRUE(classification.isVisible());
    EXPECT_TRUE(w.getDisplayOptions()->isVisible()) << "the docks remembered at the last hiding come back";
    // Takes the editor away while the dock still exists, so the window is not left with an editor
    // that points to a destroyed dock.
    w.setEditor(nullptr);
}

// The window is closed while the toggle keeps its docks hidden. Plain visibility at that moment
// would say that no dock is open, so the next start has to go by the docks remembered at the
// hiding.
TEST(MainWindowDocks, DocksHiddenByTheToggleAreBackAtTheNextStart)
{
    {
        // The inner block destroys the first window completely before the second one is built.
        WindowStage stage;
        MainWindow& w = *stage.window;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // Leaves just two docks visible, the project manager and the clipping box, so the second
        // window can be checked for those and against the display options.
        for (int i = 0; i < MainWindow::DockCount; ++i)
            w.dock(MainWindow::DockId(i))->setVisible(i == MainWindow::ProjectDockId || i == MainWindow::ClippingDockId);
        w.toggleDockWindows();
        ASSERT_FALSE(w.getProjectMngr()->isVisible());
        stage.dialogs.answers = {true};
        ASSERT_TRUE(w.close());
    }
    appstate.firstRun = false; // a configuration was saved at the first exit
    // Stands for the next start of the program: built with true, it must come up with what the
    // first window left behind.
    WindowStage next(true);
    MainWindow& w = *next.window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.getProjectMngr()->isVisible());
    EXPECT_TRUE(w.getClippingBoxDock()->isVisible());
    EXPECT_FALSE(w.getDisplayOptions()->isVisible());
}

// Bringing docks back one by one could leave another tab in front than before. The test puts the
// project manager in front of its group, hides and shows everything, and asks for the front tab
// again.
TEST(MainWindowDocks, ToggledTwiceEachGroupKeepsItsFrontTab)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.getCrossSectionDock()->show();
    w.getProjectMngr()->show();
    w.setDockWidgetOnTop(w.getProjectMngr());
    // Lets pending events run first, so that the tab bar is read in its settled state.
    QApplication::processEvents();
    // The starting point is asserted: without it the check at the end could pass or fail for a
    // wrong reason.
    ASSERT_EQ(frontTab(w, "Cross Section"), "Project Manager");
    w.toggleDockWindows();
    w.toggleDockWindows();
    QApplication::processEvents();
    EXPECT_TRUE(w.getCrossSectionDock()->isVisible());
    EXPECT_EQ(frontTab(w, "Cross Section"), "Project Manager");
}

// The tool bars exist when the saved state is restored: one the user hid stays hidden.
TEST(MainWindowToolBars, AHiddenToolBarStaysHiddenAfterARestart)
{
    {
        // No close() here: leaving the block destroys the window, and the hidden state has to be
        // saved by that alone.
        WindowStage stage;
        MainWindow& w = *stage.window;
        auto* measure = w.findChild<QToolBar*>(QStringLiteral("MeasureToolbar"));
        ASSERT_TRUE(measure);
        measure->hide();
    }
    appstate.firstRun = false;
    WindowStage next(true);
    MainWindow& w = *next.window;
    // isVisible() is false for a child of a window that is not shown, so the window has to be up
    // before the check on the bar means anything.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* measure = w.findChild<QToolBar*>(QStringLiteral("MeasureToolbar"));
    ASSERT_TRUE(measure);
    EXPECT_FALSE(measure->isVisible());
    // The counter-check: another bar is visible, so the first one is missing because it was hidden
    // and not because no bar is shown.
    EXPECT_TRUE(w.findChild<QToolBar*>(QStringLiteral("WindowsToolbar"))->isVisible());
}

// Three ways to the front: the slot with a flag, setDockWidgetOnTop directly, and the dock's own
// toggle action. A hidden dock must neither appear nor change the front tab.
TEST(MainWindowDocks, TabUpBringsADockToTheFrontOfItsGroup)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.getCrossSectionDock()->show();
    w.getProjectMngr()->show();
    w.setDockWidgetOnTop(w.getProjectMngr());
    ASSERT_EQ(frontTab(w, "Cross Section"), "Project Manager");

    w.tabUpCrossDock(false);
    EXPECT_EQ(frontTab(w, "Cross Section"), "Project Manager") << "false does nothing";
    w.tabUpCrossDock(true);
    EXPECT_EQ(frontTab(w, "Cross Section"), "Cross Section");

    // From here the cross section is in front; the call for the hidden camera dock must leave both
    // facts as they are.
    w.getCameraDock()->hide();
    w.setDockWidgetOnTop(w.getCameraDock());
    EXPECT_FALSE(w.getCameraDock()->isVisible()) << "a hidden dock is left alone";
    EXPECT_EQ(frontTab(w, "Cross Section"), "Cross Section");

    // The dock's own toggle action reaches the same slot.
    w.setDockWidgetOnTop(w.getProjectMngr());
    // The action flips the dock's visibility. If the dock was open behind another tab, this first
    // trigger closes it and the second one opens it again; either way the last trigger is one that
    // shows it.
    w.getDisplayModeDock()->toggleViewAction()->trigger();
    if (!w.getDisplayModeDock()->isVisible())
        w.getDisplayModeDock()->toggleViewAction()->trigger();
    EXPECT_EQ(frontTab(w, "Display mode"), "Display mode");
}

// Four views are the limit: with 1 to 4 in the map both split actions are off, and with view 4
// removed they are on again.
TEST(MainWindowDocks, FourViewsDisableTheSplitActions)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    QMap<int, QString> views{{1, "View 1"}, {2, "View 2"}, {3, "View 3"}, {4, "View 4"}};
    // Watches from before both viewVisibilityChanged calls. The count of one at the end therefore
    // also shows that those calls do not publish the list; getCurrentViewportList does, by signal.
    QSignalSpy published(&w, &MainWindow::signalPublishCurrentViewportList);
    w.viewVisibilityChanged(views);
    EXPECT_FALSE(w.form().actionSplitView->isEnabled());
    EXPECT_FALSE(w.form().actionSplit_view_horizontal->isEnabled());
    views.remove(4);
    w.viewVisibilityChanged(views);
    EXPECT_TRUE(w.form().actionSplitView->isEnabled());
    EXPECT_TRUE(w.form().actionSplit_view_horizontal->isEnabled());
    w.getCurrentViewportList();
    EXPECT_EQ(published.size(), 1) << "every call publishes the list";
}

// Pins the texts and order of the File menu, the last entry of Tools, the names of the automatic
// splits and the switching of the document tool bar.
TEST(MainWindowMenus, EntriesAndHiddenOnes)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    EXPECT_THAT(actionTexts(*w.form().menuFile, true),
                ElementsAre("New project", "Open project", "Save project", "Save project as..", "Export project",
                            "---", "Open point cloud", "Open raster", "Open WMS", "---", "&Exit"));
    // The visible list above has 11 entries, separators included; the two invisible ones make 13.
    EXPECT_EQ(w.form().menuFile->actions().size(), 13) << "Open video and Open picture are there, invisible";
    const QStringList tools = actionTexts(*w.form().menuTools, false);
    EXPECT_EQ(tools.last(), "Language");
    EXPECT_FALSE(w.form().actionElevation->isVisible());
    EXPECT_EQ(w.getAutoSplits(),
              QStringList({"Default", "Vertical split", "Horizontal split", "Tiled split left", "Tiled split right",
                           "Tiled split top", "Tiled split down", "Tiled split full"}));
    for (QMenu* menu : {w.form().menuFile, w.form().menuTools, w.form().menuView, w.form().menuWindow,
                        w.form().menuHelp})
        EXPECT_EQ(menu->accessibleName(), "menuWithIcons");

    // Unchecking "Document toolbar" hides it; the document shows it.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.showDocumentToolBar(true);
    // isHidden() tells the bar's own state, whether or not the window around it is shown.
    EXPECT_FALSE(w.getDocumentToolBar()->isHidden());
    w.getDocumentToolBar()->toggleViewAction()->trigger();
    EXPECT_TRUE(w.getDocumentToolBar()->isHidden());
}

// What README.md tells a new user of the window, tried in it: every menu entry it names
// ("Tools > Hot Keys") is a visible entry of that menu, every tool bar it names is one of the
// window's, and every command it names for a hot key ("Markers.Point") is one a layout binds.
TEST(MainWindowReadme, EveryMenuEntryToolBarAndHotKeyCommandItNamesIsThere)
{
    // The path comes from the build as a macro, so the test reads the README of the source tree
    // and not a copy.
    QFile file(QStringLiteral(VX_README_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << VX_README_FILE;
    // Folds each run of white space into one blank, so a menu path that the README breaks over two
    // lines is still found.
    const QString readme = QString::fromUtf8(file.readAll()).replace(QRegularExpression(QStringLiteral("\\s+")), " ");
    WindowStage stage;
    MainWindow& w = *stage.window;

    const QMap<QString, QMenu*> menus = {{"File", w.form().menuFile},
                                         {"Tools", w.form().menuTools},
                                         {"View", w.form().menuView},
                                         {"Window", w.form().menuWindow},
                                         {"Help", w.form().menuHelp}};
    int entries = 0;
    // Finds each "Tools > " and the like. The pattern ends before the entry's name, because where
    // that name stops in running text can only be told from the menu's own entries.
    for (auto it = QRegularExpression(QStringLiteral("\\b(File|Tools|View|Window|Help) > ")).globalMatch(readme);
         it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString rest = readme.mid(m.capturedEnd());
        // An entry counts when the text after "> " starts with it: for "File > Open raster and"
        // the action "Open raster" fits. Mnemonic marks are removed first, which turns "&Exit"
        // into "Exit". Empty texts are left out, since any string starts with an empty one and a
        // separator would then match everything.
        bool shown = false;
        for (const QAction* a : menus.value(m.captured(1))->actions()) {
            const QString text = a->text().remove(QLatin1Char('&')).trimmed();
            shown = shown || (a->isVisible() && !text.isEmpty() && rest.startsWith(text));
        }
        // The message shows the path and the next 30 characters, enough to find the place in the
        // README.
        EXPECT_TRUE(shown) << (m.captured(0) + rest.left(30)).toStdString();
        ++entries;
    }
    // Without a lower limit the test would pass on a README in which the pattern finds nothing.
    EXPECT_GE(entries, 10) << "the README's menu paths are found";

    QStringList toolBars;
    for (const QToolBar* bar : w.findChildren<QToolBar*>())
        toolBars << bar->windowTitle();
    // Takes just one capitalised word before "toolbar", so "Cross Section toolbar" is captured as
    // "Section toolbar". The filter below accepts that at the end of a title when the title's
    // start or a blank comes before it. The captured text holds word characters and a blank, so it
    // can go into a pattern unescaped.
    for (auto it = QRegularExpression(QStringLiteral("([A-Z]\\w*) toolbar\\b")).globalMatch(readme); it.hasNext();) {
        const QString named = it.next().captured(0);
        EXPECT_FALSE(toolBars.filter(QRegularExpression(QStringLiteral("(^| )") + named + QStringLiteral("$"))).isEmpty())
            << named.toStdString() << " among " << toolBars.join(", ").toStdString();
    }

    // The shortcut menu is looked up as a child of the window; its functions carry the command
    // names, such as "Markers.Point".
    const auto* hotKeys = w.findChild<ShortcutMainMenu*>();
    ASSERT_NE(hotKeys, nullptr);
    QStringList commands;
    for (const CmdShortcut* c : hotKeys->getFunctions())
        commands << c->getName();
    int bound = 0;
    // A command is one of these groups, a dot and a capitalised word, which keeps file names like
    // "View.cpp" out. A new command group has to be added to this list, or its names in the README
    // are not checked.
    for (auto it = QRegularExpression(QStringLiteral("\\b(?:Markers|Snap|Edit|Section|View|Tools|Project|Data|Measure|"
                                                     "Document|Mission)\\.[A-Z]\\w+"))
                       .globalMatch(readme);
         it.hasNext(); ++bound) {
        const QString named = it.next().captured(0);
        EXPECT_TRUE(commands.contains(named)) << named.toStdString();
    }
    EXPECT_GE(bound, 1);
}

// The four step buttons are widgets placed in the bar, so their look and size do not come from the
// bar's own handling of actions and have to be checked here.
TEST(MainWindowMenus, TheCrossSectionStepButtonsHaveTheToolBarLook)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    QToolBar* bar = w.findChild<QToolBar*>("CrossSectionToolbar");
    ASSERT_TRUE(bar);
    QStringList tips;
    for (QAdvancedPushButton* button : bar->findChildren<QAdvancedPushButton*>()) {
        tips << button->toolTip();
        EXPECT_EQ(button->accessibleName(), "toolBarButton");
        // The application style sheet's rule for push buttons of tool-bar look.
        button->ensurePolished();
        EXPECT_GE(button->sizeHint().height(), 32);
        EXPECT_GE(button->sizeHint().width(), 32);
    }
    // The list is in the order in which findChildren meets the buttons, so it fixes their order as
    // well as their tips.
    EXPECT_THAT(tips, ElementsAre("Backward (Shift - fast, CTRL - slow)", "Forward (Shift - fast, CTRL - slow)",
                                  "Left (Shift - fast, CTRL - slow)", "Right (Shift - fast, CTRL - slow)"));
}

// Every entry of the menus and every tool-bar button has a picture (the dock and tool-bar
// toggles of the Window menu are named, not pictured).
TEST(MainWindowMenus, EveryActionHasAPicture)
{
    // The faulty entries are collected first and reported together, so one run names all missing
    // pictures instead of the first.
    WindowStage stage;
    MainWindow& w = *stage.window;
    QStringList missing;
    for (QMenu* menu : {w.form().menuFile, w.form().menuTools, w.form().menuView, w.form().menuHelp})
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->icon().pixmap(32, 32).isNull())
                missing << menu->objectName() + ": " + a->text();
    // Separators need no picture, and a QWidgetAction shows a widget of its own in the bar, so
    // both are passed over.
    for (QToolBar* bar : w.toolBars())
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && !qobject_cast<QWidgetAction*>(a) && a->icon().pixmap(32, 32).isNull())
                missing << bar->objectName() + ": " + a->text();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

// The document tool bar's buttons are told apart by their pictures: no two alike, in either set.
TEST(MainWindowMenus, TheDocumentToolBarsPicturesDifferPairwise)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    ASSERT_TRUE(w.getDocumentToolBar());
    // Normal is the picture at rest and Active the one under the pointer. Each set is compared
    // within itself: a match between the two sets of one button is not looked at here.
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active}) {
        QList<QImage> pictures;
        QStringList names;
        for (QAction* a : w.getDocumentToolBar()->actions()) {
            if (a->isSeparator())
                continue;
            pictures << a->icon().pixmap(32, 32, mode, QIcon::On).toImage();
            names << a->text();
        }
        // Fixes the number of buttons, separators not counted. The loops then compare 18 * 17 / 2
        // = 153 pairs for each mode.
        ASSERT_EQ(pictures.size(), 18);
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            EXPECT_FALSE(pictures[i].isNull()) << names[i].toStdString();
            // Starting at i + 1 compares each pair once and never a picture with itself.
            for (qsizetype j = i + 1; j < pictures.size(); ++j)
                EXPECT_NE(pictures[i], pictures[j]) << names[i].toStdString() << " / " << names[j].toStdString();
        }
    }
}

// Two paths with the same file name in different folders, one of them made up, must give the same
// pictures in both modes: the folder in the argument is ignored.
TEST(MainWindowMenus, CustomIconUsesOnlyTheFileName)
{
    const QIcon a = MainWindow::getCustomIcon(":/icons/doc/tlo_ciemne/09_distance.png");
    const QIcon b = MainWindow::getCustomIcon("/any/where/else/09_distance.png");
    const QImage normal = a.pixmap(32, 32, QIcon::Normal, QIcon::On).toImage();
    const QImage hover = a.pixmap(32, 32, QIcon::Active, QIcon::On).toImage();
    // Has to hold before the comparisons: two null images are equal, so the checks against b would
    // pass with no picture at all.
    ASSERT_FALSE(normal.isNull()) << "the icon sets are resources of the window";
    EXPECT_NE(normal, hover) << "the pointer shows the second set";
    EXPECT_EQ(normal, b.pixmap(32, 32, QIcon::Normal, QIcon::On).toImage());
    EXPECT_EQ(hover, b.pixmap(32, 32, QIcon::Active, QIcon::On).toImage());
}

// Follows one text through the places it reaches: the label shows it shortened, the history and
// the debug output get it whole. Then it goes through the levels, the other status calls and the
// points number.
TEST(MainWindowStatus, LabelsHistoryElisionAndGroupedNumbers)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    // Shown: a line is elided to the width the bar gives it.
    w.show();
    // The history runs from newest to oldest, so the entry written first is the last one.
    EXPECT_EQ(w.statusHistory().last(), " ") << "the bar's construction writes the first entry";

    DebugCapture debug;
    // Has a recognisable start and end around 300 filler characters, so the checks can tell an
    // omission in the middle from one at the end.
    const QString longText = "A message far wider than the information line of the status bar, " + QString(300, 'x')
        + " and its end";
    w.statusInfo(longText, mlWarning);
    // Read back from the label, since what fits depends on the width the bar has given it.
    const QString shown = w.infoLine()->text();
    EXPECT_NE(shown, longText);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << "elided in the middle";
    EXPECT_TRUE(shown.startsWith("A message")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("its end")) << shown.toStdString();
    EXPECT_EQ(w.statusHistory().first(), longText) << "the history keeps it whole, to be read later";
    // The number after "StatusInfo:" is the level: 2 for mlWarning, and further down 3 for mlError
    // and 0 for mlInfo.
    EXPECT_TRUE(DebugCapture::lines().contains("StatusInfo: 2 " + longText)) << "the debug output keeps it whole";

    w.statusInfo("same", mlError);
    const QString asError = w.infoLine()->text();
    w.statusInfo("same", mlInfo);
    // The level does not change the label's text; it is seen only in the debug output here.
    EXPECT_EQ(w.infoLine()->text(), asError);
    EXPECT_TRUE(DebugCapture::lines().contains("StatusInfo: 3 same"));
    EXPECT_TRUE(DebugCapture::lines().contains("StatusInfo: 0 same"));
    w.statusError("broken");
    w.statusWarning("careful");
    w.statusSuccess("done");
    EXPECT_TRUE(DebugCapture::lines().contains("StatusError: broken"));
    EXPECT_TRUE(DebugCapture::lines().contains("StatusWarning: careful"));
    EXPECT_TRUE(DebugCapture::lines().contains("StatusSuccess: done"));
    // Called in the order error, warning, success, so the newest, "done", comes first.
    EXPECT_EQ(w.statusHistory().mid(0, 3), QStringList({"done", "careful", "broken"}));

    // The notifier's status lines are the information line.
    w.showStatus("from a library", mlSuccess);
    EXPECT_EQ(w.statusHistory().first(), "from a library");

    // Digits are grouped in threes from the right with blanks, so 1234567 becomes "1 234 567". A
    // negative number is shown as "0", and 999 has no group to part.
    const std::pair<qint64, const char*> numbers[] = {
        {0, "0"}, {-5, "0"}, {999, "999"}, {1234567, "1 234 567"}, {1000000000, "1 000 000 000"}};
    // The label has no accessor used here, so it is found by the "0" it shows after construction.
    // This has to happen before the first statusPoints call with another number.
    QLabel* points = nullptr;
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->text() == "0")
            points = l;
    ASSERT_TRUE(points) << "statusPoints(0) at construction";
    for (const auto& [n, text] : numbers) {
        w.statusPoints(n);
        EXPECT_EQ(points->text(), text) << n;
    }
}

// The bar never holds the window wider than a screen: with its tool bars and docks the
// window narrows to 1024 pixels. The lines of words share what the window has, and grow
// with it; the number of points and the coordinates keep the width their digits need.
TEST(MainWindowStatus, TheBarFitsANarrowWindowAndItsLinesGrowWithAWideOne)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    w.show();
    // A window cannot be made narrower than its minimum size hint by its layout, so this is
    // checked before the resize to 1024 is tried.
    EXPECT_LE(w.minimumSizeHint().width(), 1024);
    const QString longText = "A message far wider than the information line of the status bar, " + QString(300, 'x')
        + " and its end";
    w.statusInfo(longText, mlInfo);
    // Eleven digits, more than 32 bits can hold. Set before the widths are measured, because the
    // number's label takes its width from its digits.
    w.statusPoints(12345678901);
    // Sorted by position, so index 0 is the leftmost label and the indexes below mean places in
    // the bar. Labels nested inside other widgets of the bar are left out.
    const auto labels = [&] {
        QList<QLabel*> all = w.statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        std::sort(all.begin(), all.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
        return all;
    };
    // The bar lays its labels out once the window's resize has reached it.
    const auto laidOut = [&](int width) {
        const QList<QLabel*> all = labels();
        return w.width() == width && w.statusBar()->width() <= width && all.size() == 6
            && all.last()->geometry().right() < w.statusBar()->width();
    };
    w.resize(1024, 700);
    VX_ASSERT_WITHIN(30000, laidOut(1024)) << "the bar shows every label";
    const QList<QLabel*> narrow = labels();
    QList<int> narrowWidths;
    for (QLabel* label : narrow)
        narrowWidths << label->width();
    const QString shownNarrow = w.infoLine()->text();
    EXPECT_TRUE(shownNarrow.startsWith("A message") && shownNarrow.contains(QChar(0x2026))
                && shownNarrow.endsWith("its end"))
        << shownNarrow.toStdString();

    w.resize(1700, 900);
    // Waits for the first label to have grown as well: the window may report 1700 pixels before
    // the labels have been laid out anew.
    VX_ASSERT_WITHIN(30000, laidOut(1700) && labels().first()->width() > narrowWidths.first());
    const QList<QLabel*> wide = labels();
    // The same six labels in the same order, which lets the loops compare widths by index.
    ASSERT_EQ(wide, narrow);
    // The first four from the left are the lines of words, the remaining two the number of points
    // and the coordinates.
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(wide[i]->width(), narrowWidths[i]) << "line " << i << " grows with the window";
    for (int i = 4; i < 6; ++i)
        EXPECT_EQ(wide[i]->width(), narrowWidths[i]) << "label " << i << " keeps its width";
    // The line is shortened anew from the whole text when it grows; it does not merely keep the
    // earlier short form.
    EXPECT_GT(w.infoLine()->text().size(), shownNarrow.size()) << "the information line shows more of its text";
    EXPECT_EQ(wide[4]->text(), "12 345 678 901");
    // The label's text could be right and still be cut off when painted, so its width in the
    // label's font is compared with the space inside.
    EXPECT_LE(wide[4]->fontMetrics().horizontalAdvance(wide[4]->text()), wide[4]->contentsRect().width());
    w.statusCoords("5 403 123.456, 512 345.678, 1 234.567");
    EXPECT_EQ(wide[5]->text(), "5 403 123.456, 512 345.678, 1 234.567") << "the coordinates are shown whole";
}

// One click of the left button on the information line opens the history, as a user expects
// of it; a click of another button does not, and a double click opens it once.
TEST(MainWindowStatus, HistoryDialogListsNewestFirstAndErrorsAreBoxes)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    w.statusInfo("first", mlInfo);
    w.statusInfo("second", mlInfo);
    QStringList rows;
    // Called for a dialog in place of a real modal run, so the test can look into it and go on.
    // The cast to a reference throws if another kind of dialog is opened.
    stage.dialogs.onExec = [&](QDialog& d) {
        auto& history = dynamic_cast<StatusListModel&>(d);
        EXPECT_EQ(history.windowTitle(), "Status");
        QAbstractItemModel* model = history.listView()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            rows << model->index(r, 0).data().toString();
        EXPECT_EQ(history.listView()->editTriggers(), QAbstractItemView::NoEditTriggers);
    };
    // The other button is tried first, while the list of dialogs is still empty.
    QTest::mouseClick(w.infoLine(), Qt::RightButton);
    EXPECT_TRUE(stage.dialogs.ran.isEmpty());
    QTest::mouseClick(w.infoLine(), Qt::LeftButton);
    EXPECT_THAT(stage.dialogs.ran, ElementsAre("StatusListModel"));
    // A double click as the window gets it: a press and release, then the second press as a
    // double click.
    QTest::mouseClick(w.infoLine(), Qt::LeftButton);
    QTest::mouseDClick(w.infoLine(), Qt::LeftButton);
    // One dialog from the single click before and one from the click and double click together
    // make two; three would mean that the second press opened another.
    EXPECT_EQ(stage.dialogs.ran.size(), 2) << "a double click opens it once";
    ASSERT_GE(rows.size(), 3);
    // The rows of both openings are collected one after the other. The first two belong to the
    // first opening; the last is the oldest entry of the second, the blank written at
    // construction.
    EXPECT_EQ(rows.mid(0, 2), QStringList({"second", "first"}));
    EXPECT_EQ(rows.last(), " ");

    // An error is put in a box as well: the record holds the number of the message kind, the title
    // and the text.
    w.errorString("the converter failed");
    EXPECT_THAT(stage.dialogs.messages,
                ElementsAre(QStringLiteral("%1|Error message|the converter failed").arg(int(MessageKind::Error))));
}

// A notice of work left out, far longer than the information line: the line shows its two
// ends and the whole text under the pointer, a routine line after it does not take its place,
// a box shows it, and the message list opened from the line shows it whole, wrapped to the
// list's width.
TEST(MainWindowStatus, ALongNoticeIsReadWholeUnderThePointerInABoxAndInTheMessageList)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    w.show();
    w.resize(1024, 700);
    // The folder name is repeated four times without a blank, which makes the text much wider than
    // the line and gives the list a long unbroken stretch to wrap.
    const QString notice = "19539 points edited; left out, as classes are edited only in LAS and LAZ clouds (to classify a text cloud, export it to LAS and open that file): "
        + QString("/media/surveyor/drive-2026/projects/the-long-named-strip-folder/").repeated(4) + "mobile.txt";
    w.showNotice(MessageKind::Information, "Information", notice);
    // A plain information line right after the notice, as follows when files are added; the checks
    // below still expect the notice in the line.
    w.statusInfo("a.las added", mlInfo);
    EXPECT_THAT(stage.dialogs.messages,
                ElementsAre(QStringLiteral("%1|Information|%2").arg(int(MessageKind::Information)).arg(notice)));
    // Waited for, since the text is shortened to the width that the resize gives the line.
    VX_ASSERT_WITHIN(30000, w.infoLine()->text().contains(QChar(0x2026)));
    EXPECT_TRUE(w.infoLine()->text().endsWith("mobile.txt")) << "the name is not cut off";
    // The tool tip is rich text. Reading it through a document gives back what the user sees, so
    // the comparison with the notice also covers characters that have to be escaped.
    QTextDocument tip;
    tip.setHtml(w.infoLine()->toolTip());
    EXPECT_EQ(tip.toPlainText(), notice) << "the whole line under the pointer";
    // A warning does take the notice's place, unlike the information line above, and being short
    // it clears the tool tip.
    w.statusInfo("short", mlWarning);
    EXPECT_TRUE(w.infoLine()->toolTip().isEmpty()) << "a line shown whole needs no tool tip";

    // A failed ASSERT inside the lambda leaves the lambda only. The flag, set after the last
    // check, shows that the dialog was opened and looked at to the end.
    bool checked = false;
    stage.dialogs.onExec = [&](QDialog& d) {
        auto& history = dynamic_cast<StatusListModel&>(d);
        // The dialog has to be really shown here: row positions and wrapping are known only once
        // the list has its size.
        history.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&history));
        QListView& list = *history.listView();
        const QModelIndexList rows = list.model()->match(list.model()->index(0, 0), Qt::DisplayRole, notice, 1,
                                                         Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << "the list holds the notice whole";
        const QRect shown = list.visualRect(rows[0]);
        EXPECT_LE(shown.right(), list.viewport()->width()) << "not cut at the list's edge";
        // Three text lines high at least, so the row is wrapped and not just shortened to fit the
        // width.
        EXPECT_GE(shown.height(), 3 * list.fontMetrics().height()) << "wrapped to the list's width";
        checked = true;
        history.hide();
    };
    QTest::mouseClick(w.infoLine(), Qt::LeftButton);
    EXPECT_TRUE(checked);
}

// A gauge shows current / maximum in percent: 30 of 120 gives 25. With a maximum of 0 there is
// nothing to divide by, and the bar has to stay at 0 while the labels still show 5 and 0.
TEST(MainWindowStatus, DebugGaugesWithAZeroMaximum)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    w.updateDebugInfo({{"textureBufferCurrent", 5}, {"textureBufferMax", 0}, {"tileQueueCurrent", 30},
                       {"tileQueueMax", 120}});
    EXPECT_EQ(w.form().progressBarTextureBuffer->value(), 0);
    EXPECT_EQ(w.form().labelTextureBufferCurrent->text(), "5");
    EXPECT_EQ(w.form().labelTextureBufferMax->text(), "0");
    EXPECT_EQ(w.form().progressBarTileQueue->value(), 25);
    EXPECT_EQ(w.form().labelTileQueueMax->text(), "120");
}

// The entries carry "locale;name" as their data, such as "pl;Polski". Choosing one stores the
// locale in appstate and tells the user about the change.
TEST(MainWindowLanguage, MenuListsTheBuiltTranslationsByTheirOwnNames)
{
    const QString savedLocale = appstate.usedLocale;
    // Set before the window is built, so that the menu is made with this locale as the one in use.
    appstate.usedLocale = "pl";
    WindowStage stage;
    MainWindow& w = *stage.window;
    QMenu* language = w.findChild<QMenu*>("languageMenu");
    ASSERT_TRUE(language);
    QStringList texts;
    QAction* polish = nullptr;
    for (QAction* a : language->actions()) {
        texts << a->text();
        if (a->data().toString() == "pl;Polski")
            polish = a;
    }
    // Numbered from 1 with the digit as the mnemonic, and each language is named in itself.
    EXPECT_THAT(texts, ElementsAre("&1 Deutsch", "&2 Polski"));
    ASSERT_TRUE(polish);
    EXPECT_TRUE(polish->isChecked()) << "the locale in use";

    language->actions().first()->trigger();
    EXPECT_EQ(appstate.usedLocale, "de") << "used from the next start";
    ASSERT_EQ(stage.dialogs.messages.size(), 1);
    EXPECT_TRUE(stage.dialogs.messages.first().contains("Application language will be changed to Deutsch"));

    // Data without ";" is both the locale and the name.
    QAction bare;
    bare.setData("xx");
    // Called directly with an action that is in no menu, which reaches the case without a
    // separator.
    w.switchLanguage(&bare);
    EXPECT_EQ(appstate.usedLocale, "xx");
    EXPECT_TRUE(stage.dialogs.messages.last().contains("changed to xx"));
    appstate.usedLocale = savedLocale;
}

TEST(MainWindowAbout, VersionRevisionAndNotices)
{
    WindowStage stage;
    QString version, revision, notices;
    // The texts are copied out while the dialog is being run, and compared after the trigger has
    // returned.
    stage.dialogs.onExec = [&](QDialog& d) {
        auto& about = dynamic_cast<AboutDialog&>(d);
        version = AboutDialog::versionLine();
        revision = about.revisionText();
        notices = about.licenceText();
        EXPECT_EQ(about.windowTitle(), "About");
        EXPECT_FALSE(about.windowFlags() & Qt::WindowContextHelpButtonHint);
    };
    // Goes through the menu's action, so the connection to the dialog is tested along with its
    // contents.
    stage.window->form().actionAbout->trigger();
    EXPECT_THAT(stage.dialogs.ran, ElementsAre("AboutDialog"));
    EXPECT_EQ(version, "Program version: 3.0 64bit");
    EXPECT_EQ(revision, "Revision number: 1415");
    EXPECT_TRUE(notices.contains("GDAL")) << "the licence notices are a resource of the window";
    EXPECT_TRUE(notices.contains("PROJ"));
}

// Logged in the user's words: the file and what was found, memory short as memory.
TEST(VexalApplication, AnExceptionFromASlotIsLoggedAndTheWindowStaysUsable)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    DebugCapture debug;
    // Thrown from the event loop and not from the test itself, as the wait below is what runs the
    // timer.
    QTimer::singleShot(0, &w, [] { throw std::runtime_error("MainWindowTest::slot - /d/a.las: a slot failed"); });
    VX_EXPECT_WITHIN(30000, DebugCapture::lines().contains("ERROR: /d/a.las: a slot failed"));

    // A posted call that throws is dropped the same way, and the window goes on.
    bool after = false;
    QMetaObject::invokeMethod(&w, [] { throw std::logic_error("MainWindowTest - again"); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&w, [] { throw std::bad_alloc(); }, Qt::QueuedConnection);
    // Posted calls to one object run in the order they were posted. Once this one has run, both
    // throwing calls before it are done, and their log lines can be checked without another wait.
    QMetaObject::invokeMethod(&w, [&] { after = true; }, Qt::QueuedConnection);
    VX_ASSERT_WITHIN(15000, after);
    EXPECT_TRUE(DebugCapture::lines().contains("ERROR: again"));
    // For std::bad_alloc the log has the program's own sentence on memory instead of the
    // exception's what().
    EXPECT_TRUE(DebugCapture::lines().contains("ERROR: " + memoryShortText()));
    w.statusInfo("still here", mlInfo);
    EXPECT_EQ(w.statusHistory().first(), "still here");
}
