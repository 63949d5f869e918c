// The view window over a recording drawing widget: tool results out through the signal
// named after the tool, the context handed to tools, keys, active views, the title bars'
// menus for one to four views with their links and locks, the actions behind the entries,
// and saving a view as an image (a failure shown with the file).
#include "ViewWindowTestSupport.h"

#include "FunctionStack/BaseFunction.h"
#include "FunctionStack/TwoLevelFunctionStack.h"
#include "Views/Window/IViewWindowSections.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A menu as text: its title, then one line per entry ("---" for a separator, "(off)" after
// a disabled entry), submenus indented under "> title".
QStringList describe(const QMenu& menu, const QString& indent = QString())
{
    // The title stands in brackets and gets the indent too, so a submenu shows as "[Link]" two
    // spaces further in than its parent.
    QStringList lines{indent + "[" + menu.title() + "]"};
    for (QAction* action : menu.actions()) {
        // Separators are actions as well, with no text worth listing, so they are sorted out
        // before the submenus and the plain entries.
        if (action->isSeparator())
            lines << indent + "---";
        else if (action->menu())
            lines << describe(*action->menu(), indent + "  ");
        else
            lines << indent + action->text() + (action->isEnabled() ? "" : " (off)");
    }
    return lines;
}

// Compares the whole text and looks at this level only, not into submenus. Disabled entries are
// found too, but triggering one does nothing.
QAction* findEntry(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

class ViewWindowTest : public ::testing::Test, public ViewWindowStage {
protected:
    ViewWindowTest()
    {
        // One more than the view menu lists, so that its limit of eight shows.
        for (int i = 1; i <= 9; ++i)
            shell.autoSplits << QStringLiteral("Split %1").arg(i);
        // Takes the place of showing the menu and waiting for the user. The menu is written down
        // before the chosen entry is triggered, so the text shows the state before the choice. The
        // point is kept as the window passed it.
        window->setMenuRunner([this](QMenu& menu, const QPoint& at) {
            shown = describe(menu);
            shownAt = at;
            // With nothing chosen, the menu is only read.
            if (!choose.isEmpty())
                if (QAction* entry = findEntry(menu, choose))
                    entry->trigger();
        });
    }

    // Splits the window into n views (1 to 4): view 1 left, 2 right, then 3 and 4 below.
    void makeViews(int n)
    {
        ViewportSplitter& splitter = renderer().getViewportSplitter();
        // Each step builds on the one before, so four views go through all three splits; one view
        // leaves the window as it is.
        if (n >= 2) {
            ASSERT_TRUE(splitter.splitAt(400, 300, LeftRight));
        }
        // x = 200 lies in the left half made by the first split and 600 in the right half, so each
        // is divided in turn.
        if (n >= 3) {
            ASSERT_TRUE(splitter.splitAt(200, 300, TopBottom));
        }
        if (n >= 4) {
            ASSERT_TRUE(splitter.splitAt(600, 300, TopBottom));
        }
        renderer().requestFullRenderAllViews(false);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(splitter.getNumberOfViewports(), n);
    }

    // Paints the title bars as a frame does.
    void paintTitleBars()
    {
        // 23 pixels higher than the 600 of the views: the title bars of the upper views need that
        // strip.
        QImage image(800, 623, QImage::Format_ARGB32);
        QPainter painter(&image);
        renderer().renderGuiLayer(painter);
    }

    // A click on a title-bar button of a view (through the controls' slot its mapper feeds).
    void clickTitleBar(void (ViewControls::*slot)(int), int viewId)
    {
        // The bars are made and brought up to date by painting, so the slot needs a fresh paint
        // before it is called.
        paintTitleBars();
        (window->getViewControls().*slot)(viewId);
    }

    QStringList shown;
    QPoint shownAt;
    // Stays in force for each later menu until it is cleared; a test that only wants to read the
    // next menu has to clear it.
    QString choose;
};

TEST_F(ViewWindowTest, ToolResultsLeaveByTheSignalNamedAfterTheTool)
{
    // Used through the tools' interface, so the test sees the window as a tool does.
    FunctionContext& context = *window;
    QSignalSpy distance(window.get(), &ViewWindow::MeasureDistanceFunctionOutput);
    QSignalSpy scale(window.get(), &ViewWindow::ZoomToScaleFunctionOutput);
    const FunctionOutputValues values{{"DistanceX", 12.5}, {"Name", "first"}};
    context.setOutput("MeasureDistanceFunction", values);
    ASSERT_EQ(distance.size(), 1);
    // The values travel inside a QVariant and have to come out equal.
    EXPECT_EQ(distance.at(0).at(0).value<FunctionOutputValues>(), values);
    EXPECT_EQ(scale.size(), 0);

    // No such signal: nothing published, and nothing said on the terminal either.
    static QStringList said;
    // The list is static because a message handler is a plain function and a lambda with captures
    // cannot become one. It therefore keeps its content when the test is repeated and has to be
    // emptied.
    said.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { said << m; });
    context.setOutput("DefineCameraFunction", values);
    // Put back before the checks, so that their own messages are not caught.
    qInstallMessageHandler(previous);
    EXPECT_EQ(distance.size(), 1);
    EXPECT_EQ(scale.size(), 0);
    EXPECT_TRUE(said.isEmpty()) << said.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ViewWindowTest, ToolsReachTheWindowsOwnParts)
{
    FunctionContext& context = *window;
    // The cast makes both sides pointers to the same base; with several bases its address may
    // differ from that of the whole object.
    EXPECT_EQ(&context.getRenderingEngine(), static_cast<RenderingEngine*>(engine));
    EXPECT_EQ(&context.getViewportSplitter(), &renderer().getViewportSplitter());
    EXPECT_EQ(&context.getCameraManager(), static_cast<ICameraManager*>(&window->getCameraManagerImplementation()));
    IToolViewPtr view = context.getViewManager().getView(1);
    ASSERT_TRUE(view);
    EXPECT_EQ(&view->getCamera(), renderer().getView(1)->camera.data());
    EXPECT_FALSE(context.getViewManager().getView(2));
    // No sections were set on the window, and the profile and section managers still answer: -1
    // for no view and an empty list.
    EXPECT_EQ(context.getProfilerManager().getViewId(), -1);
    EXPECT_TRUE(context.getCrossSectionManager().getCrossSectionClippingPlanesInExternalCoords(1).isEmpty());
    EXPECT_EQ(renderer().getNeighbours().cameraManager,
              static_cast<IRendererCameras*>(&window->getCameraManagerImplementation()));
    EXPECT_TRUE(renderer().getNeighbours().functionStack);
    EXPECT_EQ(window->getRenderingEngineWidget()->parentWidget()->objectName(), "frame");

    // The window's tools land on the stack the tools are handed.
    QCoreApplication::processEvents();
    window->defineCamera();
    EXPECT_EQ(context.getFunctionStack().getFunctionOnTop(), DefineCameraFunctionId);
}

TEST_F(ViewWindowTest, EscapePopsAndBackspaceRepaintsOnlyWhenUsed)
{
    QCoreApplication::processEvents(); // the stack starts its idle tool
    const int repaints = engine->repaints;
    window->backspaceFunction();
    EXPECT_EQ(engine->repaints, repaints) << "the idle tool takes no Backspace";
    window->popFunction();
    EXPECT_EQ(shell.log.last(), "idlePrompt");
    // Counted from before the Backspace, so the one repaint belongs to popFunction alone.
    EXPECT_EQ(engine->repaints, repaints + 1);
}

TEST_F(ViewWindowTest, ActiveViewsAreExactlyTheListedOnes)
{
    makeViews(3);
    // Made active first, because the point is that a view missing from the list is switched off.
    // The 7 in the list belongs to no view and is passed over.
    renderer().getView(2)->setActiveFlag(true);
    window->getActiveViewsUpdate({1, 3, 7});
    EXPECT_TRUE(renderer().getView(1)->getIsActiveFlag());
    EXPECT_FALSE(renderer().getView(2)->getIsActiveFlag());
    EXPECT_TRUE(renderer().getView(3)->getIsActiveFlag());
}

// --- menus ---

struct ViewMenuCase {
    const char* name;
    int views;
    QStringList entries; // after the title and before "Save as image"
};

// At four views both split entries give way to one disabled entry; up to three they stay as they
// are.
const ViewMenuCase kViewMenuCases[] = {
    {"OneView", 1, {"View 1", "---", "Split vertical", "Split horizontal"}},
    {"TwoViews", 2, {"View 1", "View 2", "---", "Split vertical", "Split horizontal"}},
    {"ThreeViews", 3, {"View 1", "View 2", "View 3", "---", "Split vertical", "Split horizontal"}},
    {"FourViews", 4, {"View 1", "View 2", "View 3", "View 4", "---", "Max 4 of views (off)"}},
};

class ViewMenu : public ViewWindowTest, public ::testing::WithParamInterface<ViewMenuCase> {};

TEST_P(ViewMenu, ListsTheViewsTheSplitsAndTheAutomaticSplits)
{
    makeViews(GetParam().views);
    window->getViewControls().setViewWindowHeight(623);
    clickTitleBar(&ViewControls::viewButtonClicked, 1);
    QStringList expected{"[View]"};
    expected << GetParam().entries << "---" << "Save as image" << "---";
    // The shell offers nine automatic splits and the menu takes the first eight.
    for (int i = 1; i <= 8; ++i)
        expected << QStringLiteral("Split %1").arg(i);
    EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(Views, ViewMenu, ::testing::ValuesIn(kViewMenuCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ViewWindowTest, LinkMenuOffersTheOtherViewsAndUnlink)
{
    makeViews(4);
    // Nothing is chosen yet, so the menu is only read. View 2 itself is not offered.
    clickTitleBar(&ViewControls::linkButtonClicked, 2);
    EXPECT_EQ(shown, (QStringList{"[Link]", "View 1", "View 3", "View 4"}));

    choose = "View 1";
    clickTitleBar(&ViewControls::linkButtonClicked, 2);
    ASSERT_TRUE(renderer().getView(2)->isLinked());
    // Otherwise the next menu would trigger "View 1" again.
    choose.clear();
    clickTitleBar(&ViewControls::linkButtonClicked, 2);
    // The view it is linked to stays in the list but is disabled, and Unlink appears only now.
    EXPECT_EQ(shown, (QStringList{"[Link]", "View 1 (off)", "View 3", "View 4", "---", "Unlink"}));

    // While linked the locks are off.
    clickTitleBar(&ViewControls::cameraButtonClicked, 2);
    EXPECT_EQ(shown.last(), "Lock rotation (off)");
    clickTitleBar(&ViewControls::zoomButtonClicked, 2);
    EXPECT_EQ(shown.last(), "Lock zoom (off)");

    choose = "Unlink";
    clickTitleBar(&ViewControls::linkButtonClicked, 2);
    EXPECT_FALSE(renderer().getView(2)->isLinked());
}

TEST_F(ViewWindowTest, LockedRotationDisablesTheDirectionsAndOffersUnlock)
{
    // Locked through the renderer, not by the menu, so the menu has to read the camera's state.
    renderer().lockCameraRotation(1);
    clickTitleBar(&ViewControls::cameraButtonClicked, 1);
    const QStringList expected{"[" + renderer().getView(1)->camera->getGivenDirectionName() + "]",
                               "Top (off)", "Front (off)", "Right (off)", "Isometric (off)", "Bottom (off)",
                               "Back (off)", "Left (off)", "Isometric Back (off)", "Free (off)", "Unlock rotation"};
    EXPECT_EQ(shown, expected);

    choose = "Unlock rotation";
    clickTitleBar(&ViewControls::cameraButtonClicked, 1);
    EXPECT_FALSE(renderer().getView(1)->camera->getRotationLocked());
    // This also proves that the directions are enabled again, as a disabled entry would leave the
    // camera unchanged.
    choose = "Front";
    clickTitleBar(&ViewControls::cameraButtonClicked, 1);
    EXPECT_EQ(renderer().getView(1)->camera->getGivenDirectionName(), "Front");
}

TEST_F(ViewWindowTest, PerspectiveUnlocksTheRotationAndOrthoKeepsTheLock)
{
    Camera& camera = *renderer().getView(1)->camera;
    renderer().lockCameraRotation(1);
    // Ortho is chosen while the camera is already in it, which must leave the lock alone.
    choose = "Ortho";
    clickTitleBar(&ViewControls::projectionButtonClicked, 1);
    EXPECT_EQ(shown, (QStringList{"[Ortho]", "Ortho", "Perspective", "Stereo"}));
    EXPECT_EQ(camera.getProjection(), CAMERA_PROJECTION_ORTHO);
    EXPECT_TRUE(camera.getRotationLocked());

    choose = "Perspective";
    clickTitleBar(&ViewControls::projectionButtonClicked, 1);
    EXPECT_EQ(camera.getProjection(), CAMERA_PROJECTION_PERSPECTIVE);
    EXPECT_FALSE(camera.getRotationLocked());
    EXPECT_EQ(shown.first(), "[Ortho]") << "the title stays whatever the projection";
}

TEST_F(ViewWindowTest, ZoomMenuAsksTheMainWindowForZoomToScale)
{
    choose = "Zoom to scale";
    clickTitleBar(&ViewControls::zoomButtonClicked, 1);
    EXPECT_EQ(shown, (QStringList{"[Zoom]", "Fit all", "Zoom rectangle", "Zoom to scale", "Lock zoom"}));
    // The window does not zoom to scale itself but passes the request to the shell.
    EXPECT_EQ(shell.log.last(), "zoomToScale");
    choose = "Lock zoom";
    clickTitleBar(&ViewControls::zoomButtonClicked, 1);
    EXPECT_TRUE(renderer().getView(1)->camera->getZoomLocked());
    // Cleared so that the menu of the locked view is read without changing the lock.
    choose.clear();
    clickTitleBar(&ViewControls::zoomButtonClicked, 1);
    EXPECT_EQ(shown, (QStringList{"[Zoom]", "Fit all (off)", "Zoom rectangle (off)", "Zoom to scale (off)",
                                  "Unlock zoom"}));
}

TEST_F(ViewWindowTest, ModeMenusSetTheCurrentViewOnly)
{
    makeViews(2);
    choose = "Classification";
    clickTitleBar(&ViewControls::displayModeButtonClicked, 2);
    EXPECT_EQ(shown, (QStringList{"[Mode]", "None", "RGB", "Elevation", "Intensity", "Classification", "Mix",
                                  "File color"}));
    EXPECT_EQ(renderer().getView(2)->getDisplayOptions().getCloudDisplayMode(), EDM_CLASS);
    // View 1 keeps its mode: the click made view 2 the current one, and the entry acts on that
    // view.
    EXPECT_EQ(renderer().getView(1)->getDisplayOptions().getCloudDisplayMode(), EDM_RGB);
    EXPECT_EQ(shell.log.last(), "updateDisplayModeDock");

    choose = "Solid";
    clickTitleBar(&ViewControls::modelDisplayModeButtonClicked, 2);
    // Solid is offered for models only; the cloud menu above goes from None straight to RGB.
    EXPECT_EQ(shown, (QStringList{"[Mode]", "None", "Solid", "RGB", "Elevation", "Intensity", "Classification",
                                  "Mix", "File color"}));
    EXPECT_EQ(renderer().getView(2)->getDisplayOptions().getModelDisplayMode(), EDM_SOLID);
}

class FakeSections : public IViewWindowSections {
public:
    bool viewContainsCrossSection(int viewId) const override { return sectionViews.contains(viewId); }
    // The second argument is not logged, so the tests say nothing about it.
    void removeCrossSectionByViewId(int viewId, bool) override { log << QStringLiteral("removeSection %1").arg(viewId); }
    void setCameraView(int viewId) override { log << QStringLiteral("sectionCamera %1").arg(viewId); }
    // Both profile answers come from one number, so they cannot disagree; -1 means there is no
    // profile.
    bool isProfileEnabled() const override { return profileView > 0; }
    int profileViewId() const override { return profileView; }
    void removeProfileByViewId(int viewId) override { log << QStringLiteral("removeProfile %1").arg(viewId); }
    void setProfileCamera(View& view) override { log << QStringLiteral("profileCamera %1").arg(view.getViewId()); }

    QSet<int> sectionViews;
    int profileView = -1;
    QStringList log;
};

TEST_F(ViewWindowTest, HiddenButtonsMenuHoldsTheMenusOfTheHiddenButtons)
{
    makeViews(2);
    FakeSections sections;
    window->setSections(&sections);
    // The renderer relays the title bar's request; view 2 has its link and cloud mode
    // buttons hidden.
    clickTitleBar(&ViewControls::viewButtonClicked, 2);
    // The flags name the hidden buttons in the order view, camera, projection, zoom, link, cloud
    // mode, model mode, then the two locks, then the section. The fifth, sixth and tenth are set
    // here, yet no section menu appears, because view 2 holds no section.
    emit renderer().showHiddenButtonsMenuRequested(QPoint(5, 5), false, false, false, false, true, true, false, false,
                                                   false, true);
    // The outer menu has no title, hence "[]", and each hidden button adds its whole menu one
    // level down.
    EXPECT_EQ(shown, (QStringList{"[]", "  [Link]", "  View 1", "  [Mode]", "  None", "  RGB", "  Elevation",
                                  "  Intensity", "  Classification", "  Mix", "  File color"}));

    sections.sectionViews << 2;
    // The section flag is the same as before; what brings the menu now is the section in view 2.
    emit renderer().showHiddenButtonsMenuRequested(QPoint(5, 5), false, false, false, false, false, false, false,
                                                   false, false, true);
    EXPECT_EQ(shown, (QStringList{"[]", "  [Cross section]", "  Close", "  Reset"}));
}

TEST_F(ViewWindowTest, CrossSectionEntriesReachTheSectionsAndTheDocument)
{
    FakeSections sections;
    sections.sectionViews << 1;
    window->setSections(&sections);
    paintTitleBars();
    // The title bar asks the window about sections, and the window asks the object set above.
    EXPECT_FALSE(window->getViewControls().titleBar(1)->removeCS->isHidden());
    choose = "Close";
    clickTitleBar(&ViewControls::crossSectionButtonClicked, 1);
    EXPECT_EQ(shown, (QStringList{"[Cross section]", "Close", "Reset"}));
    EXPECT_EQ(shell.log.last(), "crossSectionEdited");
    // The order counts: the profile of the view goes before its section.
    EXPECT_EQ(sections.log, (QStringList{"removeProfile 1", "removeSection 1"}));

    sections.log.clear();
    choose = "Reset";
    clickTitleBar(&ViewControls::crossSectionButtonClicked, 1);
    EXPECT_EQ(sections.log, QStringList{"sectionCamera 1"});
    // Once the view holds the profile, Reset turns to the profile's camera and the section's is
    // not called.
    sections.profileView = 1;
    sections.log.clear();
    clickTitleBar(&ViewControls::crossSectionButtonClicked, 1);
    EXPECT_EQ(sections.log, QStringList{"profileCamera 1"});
}

// The whole road of a click: a press and a release on the drawing area over a title-bar
// button reach the renderer, which hands them to the view's title bar; the button's click
// makes that view the current one and the window shows the button's menu just below it.
TEST_F(ViewWindowTest, AClickOnTheDrawingAreaOpensTheMenuOfThatViewsButton)
{
    makeViews(2);
    paintTitleBars();
    const Viewport viewport = renderer().getView(2)->getViewportRect();
    const TitleBarPtr bar = window->getViewControls().titleBar(2);
    ASSERT_TRUE(bar);
    ASSERT_FALSE(bar->linkButton->isHidden());
    const QRect button = bar->linkButton->geometry();
    // For a view whose top edge is at 600 this gives 623 - 600 - 23 = 0, the top of the drawing
    // area. The button's own place on the bar is then added to it.
    const int barTop = 623 - viewport.getYMax() - ViewControls::kTitleBarHeight; // widget pixels, y down
    const QPointF at(viewport.getXMin() + button.center().x(), barTop + button.center().y());

    const auto click = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        renderer().mousePressEvent(&press);
        // The renderer takes the release by its own method, unlike the controls, where both halves
        // of a click go through mousePressEvent.
        renderer().mouseReleaseEvent(&release);
    };
    choose = "View 1";
    click();
    EXPECT_EQ(shown, (QStringList{"[Link]", "View 1"}));
    EXPECT_EQ(renderer().getCurrentViewId(), 2);
    // The 25 pixels are the bar's height and 2 more. The point is passed in screen coordinates, so
    // the window's place on the screen is part of it.
    EXPECT_EQ(shownAt, window->mapToGlobal(QPoint(viewport.getXMin() + button.left() + 2, barTop + 25)));
    EXPECT_TRUE(renderer().getView(2)->isLinked());
    EXPECT_EQ(renderer().getView(2)->getLinkViewId(), 1);
    // A link goes one way: view 2 follows view 1, which knows of no link.
    EXPECT_FALSE(renderer().getView(1)->isLinked());
}

TEST_F(ViewWindowTest, ClosingAViewFromItsTitleBar)
{
    makeViews(2);
    paintTitleBars();
    // The controls only announce the closing; the number of viewports shows that the renderer
    // acted on it.
    window->getViewControls().closeButtonClicked(2);
    EXPECT_EQ(renderer().getViewportSplitter().getNumberOfViewports(), 1);
}

TEST_F(ViewWindowTest, StatusOfTwoAndThreeDimensionalModes)
{
    window->set2DMode();
    window->set3DMode();
    EXPECT_EQ(notifier.statusTexts(), (QStringList{"Switched to 2D mode - enabled: pan, zoom",
                                                    "Switched to 3D mode - enabled: rotate, pan, zoom"}));
}

// --- saving a view ---

class SaveAsImage : public ViewWindowTest {
protected:
    void answer(const QString& name, const QString& format)
    {
        // Name and format are captured by value because the chooser is called later, when this
        // function has returned and references to its arguments would be dead.
        window->setImageFileChooser([=, this](QWidget*, const QStringList& formats, QString& fileName,
                                               QString& selected) {
            offered = formats;
            fileName = name;
            selected = format;
            // An empty name stands for a cancelled dialog; the answer is then false and the window
            // must not save.
            return !name.isEmpty();
        });
    }
    // Removes itself and the images in it when the test ends.
    QTemporaryDir dir;
    QStringList offered;
};

TEST_F(SaveAsImage, TheChosenFormatIsAddedToANameWithoutOne)
{
    answer(dir.filePath("view1"), "png");
    window->saveAsImage();
    EXPECT_TRUE(offered.contains("png"));
    const QImage saved(dir.filePath("view1.png"));
    ASSERT_FALSE(saved.isNull());
    // The height is that of the view, 600, without the 23 pixels of the strip above.
    EXPECT_EQ(saved.size(), QSize(800, 600));

    // The name already has an ending, in capitals, and keeps it although another format was
    // selected.
    answer(dir.filePath("VIEW2.PNG"), "jpeg");
    window->saveAsImage();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("VIEW2.PNG")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("VIEW2.PNG.jpeg")));
    EXPECT_TRUE(notifier.messages.isEmpty());
}

TEST_F(SaveAsImage, AFailedSaveIsShownWithTheFile)
{
    // The folder "missing" is never made, so the file cannot be opened for writing.
    const QString target = dir.filePath("missing/view.png");
    answer(target, "png");
    window->saveAsImage();
    ASSERT_EQ(notifier.messages.size(), 1);
    EXPECT_EQ(notifier.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(notifier.messages[0].title, "Error message");
    // The message shows the path with the platform's separators, so the expected text is converted
    // the same way.
    EXPECT_TRUE(notifier.messages[0].text.contains(QDir::toNativeSeparators(target)))
        << notifier.messages[0].text.toStdString();

    answer(QString(), "png"); // cancelled
    window->saveAsImage();
    // Still the one message from before: a cancelled save is not an error.
    EXPECT_EQ(notifier.messages.size(), 1);
}

} // namespace
