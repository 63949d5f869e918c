/*
 * Builds the main window's widget tree and fills the form's pointers with it. setupUi drives the
 * work: actions first, then the central area, the menus and the status bar, and the texts last.
 * The pointers have no initial values, so each step relies on the earlier ones having run, and the
 * form is usable only once setupUi has returned. Widgets and actions belong to their Qt parents,
 * in the end the window, so the form deletes nothing and its pointers must not be used after the
 * window is gone.
 */
#include "Main/MainWindowForm.h"

#include "FunctionStack/Dialogs/FunctionStackWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSpacerItem>
#include <QStatusBar>
#include <QVBoxLayout>

namespace Ui {

namespace {

// The window is the parent and so deletes the action. The action has no text until retranslateUi
// sets it, and the name passed in matches the member's name, which makes it easy to find with
// findChild.
QAction* newAction(QMainWindow* window, const char* name)
{
    auto* action = new QAction(window);
    action->setObjectName(QLatin1String(name));
    return action;
}

// The raised shadow shows only with a shape that draws something. With QFrame::NoFrame, as frame_4
// uses, nothing is drawn and the frame merely groups its children.
QFrame* newFrame(QWidget* parent, const char* name, QFrame::Shape shape)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// The label is created empty and without a position: retranslateUi gives it text, and the layout
// it is later added to places it.
QLabel* newLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// Call this once per window, before any member is read. A second call would point the members at a
// new set of objects, while the first set of actions stayed alive as children of the window.
void MainWindow::setupUi(QMainWindow* window)
{
    // A name the caller has already given is kept, so style sheets or lookups that depend on it go
    // on working.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    window->resize(800, 500);
    // Where the window system honours it, dragging the border changes the size in steps of two
    // pixels each way.
    window->setSizeIncrement(2, 2);
    // This only lets drag and drop events reach the window; accepting the data is up to the
    // window's own event handlers.
    window->setAcceptDrops(true);
    window->setWindowIcon(QIcon(QStringLiteral(":/icons/doc/AppIconSmall.ico")));

    // Must come before createMenus, which puts these action pointers into the menus. The central
    // area uses no actions, so only its place before retranslateUi matters.
    createActions(window);
    createCentralArea(window);
    createMenus(window);
    statusBar = new QStatusBar(window);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    window->setStatusBar(statusBar);
    // Has to be last, because it dereferences the actions, labels, check boxes and menus made by
    // the three steps above.
    retranslateUi(window);
}

// Sets up the actions and their fixed properties: visibility, checkability and shortcut context.
// Texts and key sequences are left to retranslateUi, so a new action needs a line in both methods,
// and another in createMenus if it belongs in a menu.
void MainWindow::createActions(QMainWindow* window)
{
    actionClear_Project_Data = newAction(window, "actionClear_Project_Data");
    // The font is set for this one action, so its menu entry can look different from its
    // neighbours, which keep the menu's font. Qt picks a substitute where Segoe UI is not
    // installed.
    QFont segoe(QStringLiteral("Segoe UI"));
    segoe.setPointSize(9);
    actionClear_Project_Data->setFont(segoe);
    actionOpen_configuration = newAction(window, "actionOpen_configuration");
    // With the application context a shortcut also works while another window of the program is
    // active, not just this one. The context assigns no key: this class gives none to this action.
    actionOpen_configuration->setShortcutContext(Qt::ApplicationShortcut);
    actionSave_configuration = newAction(window, "actionSave_configuration");
    actionSave_configuration->setShortcutContext(Qt::ApplicationShortcut);
    actionSave_project_as = newAction(window, "actionSave_project_as");
    actionExport_project = newAction(window, "actionExport_project");
    actionOpen_point_cloud = newAction(window, "actionOpen_point_cloud");
    actionOpen_image = newAction(window, "actionOpen_image");
    actionOpen_WMS = newAction(window, "actionOpen_WMS");
    actionView_movie_file = newAction(window, "actionView_movie_file");
    actionView_movie_file->setShortcutContext(Qt::ApplicationShortcut);
    actionView_image_file = newAction(window, "actionView_image_file");
    actionExit = newAction(window, "actionExit");
    actionExit->setShortcutContext(Qt::ApplicationShortcut);

    actionSelect_coordinate_system = newAction(window, "actionSelect_coordinate_system");
    actionBroken_cross = newAction(window, "actionBroken_cross");
    actionCross_section = newAction(window, "actionCross_section");
    actionDistance_3D = newAction(window, "actionDistance_3D");
    actionArea_2D = newAction(window, "actionArea_2D");
    actionElevation = newAction(window, "actionElevation");
    // A hidden action still keeps its slot in the Tools menu, so a later setVisible(true) makes it
    // appear between the 2D area and camera entries without rebuilding the menu.
    actionElevation->setVisible(false);
    actionDefine_camera = newAction(window, "actionDefine_camera");
    actionCreate_density_map = newAction(window, "actionCreate_density_map");
    actionClear_cache = newAction(window, "actionClear_cache");
    action_Settings = newAction(window, "action_Settings");
    actionHot_Keys = newAction(window, "actionHot_Keys");

    actionView_perspective = newAction(window, "actionView_perspective");
    // Checkable actions flip their state on each trigger and start unchecked. This one is also
    // hidden, so the View menu first shows the vertical split entry.
    actionView_perspective->setCheckable(true);
    actionView_perspective->setVisible(false);
    actionSplitView = newAction(window, "actionSplitView");
    actionSplit_view_horizontal = newAction(window, "actionSplit_view_horizontal");
    // The digit in each name is the action's position in the list from autoSplitActions, so a new
    // one must be added there as well.
    actionAuto_0 = newAction(window, "actionAuto_0");
    actionAuto_1 = newAction(window, "actionAuto_1");
    actionAuto_2 = newAction(window, "actionAuto_2");
    actionAuto_3 = newAction(window, "actionAuto_3");
    actionAuto_4 = newAction(window, "actionAuto_4");
    actionAuto_5 = newAction(window, "actionAuto_5");
    actionAuto_6 = newAction(window, "actionAuto_6");
    actionAuto_7 = newAction(window, "actionAuto_7");

    actionIndex = newAction(window, "actionIndex");
    actionAbout = newAction(window, "actionAbout");
    actionShow_graphic_card_information = newAction(window, "actionShow_graphic_card_information");

    // From here on, createMenus does not pick the actions up. Having the window as parent is not
    // enough for a shortcut to fire: Qt also needs the action added to a widget, such as a tool
    // bar or the window itself.
    actionShow_data_on_trajectory_point = newAction(window, "actionShow_data_on_trajectory_point");
    actionReset_Windows_positions = newAction(window, "actionReset_Windows_positions");
    actionBroken_cross_section = newAction(window, "actionBroken_cross_section");
    actionPlace_point_marker = newAction(window, "actionPlace_point_marker");
    actionPlace_shape_marker = newAction(window, "actionPlace_shape_marker");
    actionDelete_marker = newAction(window, "actionDelete_marker");
    actionDelete_all_markers = newAction(window, "actionDelete_all_markers");
    actionCloud_point = newAction(window, "actionCloud_point");
    actionHaircross = newAction(window, "actionHaircross");
    actionHaircross->setCheckable(true);
    actionSnap_control = newAction(window, "actionSnap_control");
    actionSnap_control->setCheckable(true);
    actionCenterOnPoint = newAction(window, "actionCenterOnPoint");
    actionCenterOnPoint->setCheckable(true);
}

// Stacks one gauge from top to bottom: heading, maximum, bar, current value, caption. The four
// labels must already exist, since they are only placed here, while the bar is created here and
// handed back through its reference. The layout installs itself on parent, which therefore must
// not have a layout yet.
void MainWindow::createGauge(QWidget* parent, QLabel*& top, QLabel*& max, QProgressBar*& bar, QLabel*& current,
                             QLabel*& bottom)
{
    auto* layout = new QVBoxLayout(parent);
    layout->addWidget(top);
    layout->addWidget(max);
    bar = new QProgressBar(parent);
    bar->setOrientation(Qt::Vertical);
    bar->setFixedSize(36, 200);
    // With QProgressBar's default range of 0 to 100, a value of 24 fills about a quarter of the
    // bar. Values outside the range are ignored, so larger counts need setRange before setValue.
    bar->setValue(24);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    layout->addWidget(current);
    layout->addWidget(bottom);
}

// Nests the central area as centralWidget, then frame, which holds viewFrame on the left and the
// side panel frame_3 on the right. The panel stacks the gauges in frame_4, then the check boxes,
// then the function stack. Nothing in this method hides frame_3.
void MainWindow::createCentralArea(QMainWindow* window)
{
    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    verticalLayout = new QVBoxLayout(centralWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    frame = newFrame(centralWidget, "frame", QFrame::StyledPanel);
    verticalLayout->addWidget(frame);
    horizontalLayout_2 = new QHBoxLayout(frame);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));

    viewFrame = newFrame(frame, "viewFrame", QFrame::StyledPanel);
    // The stretch of 1 against the panel's default 0 gives spare width to the view: if the window
    // grows by 100 pixels, viewFrame gains them and frame_3 keeps its width.
    horizontalLayout_2->addWidget(viewFrame, 1);
    verticalLayout_3 = new QVBoxLayout(viewFrame);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    // It is the sole item in verticalLayout_3, so a widget put in its place there fills the whole
    // of viewFrame.
    viewwidget = new QWidget(viewFrame);
    viewwidget->setObjectName(QStringLiteral("viewwidget"));
    verticalLayout_3->addWidget(viewwidget);

    frame_3 = newFrame(frame, "frame_3", QFrame::StyledPanel);
    horizontalLayout_2->addWidget(frame_3);
    verticalLayout_4 = new QVBoxLayout(frame_3);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setSpacing(4);
    frame_4 = newFrame(frame_3, "frame_4", QFrame::NoFrame);
    verticalLayout_4->addWidget(frame_4);
    horizontalLayout_3 = new QHBoxLayout(frame_4);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));

    widget_2 = new QWidget(frame_4);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    // The labels are made before createGauge because that method adds the pointers to its layout
    // as they are; only the bar may still be unset when it is called.
    label_3 = newLabel(widget_2, "label_3");
    labelTextureBufferMax = newLabel(widget_2, "labelTextureBufferMax");
    labelTextureBufferCurrent = newLabel(widget_2, "labelTextureBufferCurrent");
    label_4 = newLabel(widget_2, "label_4");
    createGauge(widget_2, label_3, labelTextureBufferMax, progressBarTextureBuffer, labelTextureBufferCurrent,
                label_4);
    // The name can be set only now, as createGauge has just created the bar and does not name it.
    progressBarTextureBuffer->setObjectName(QStringLiteral("progressBarTextureBuffer"));
    horizontalLayout_3->addWidget(widget_2);

    widget = new QWidget(frame_4);
    widget->setObjectName(QStringLiteral("widget"));
    // The label names do not follow the screen order: label_2 is the heading above this bar and
    // label the caption below it.
    label_2 = newLabel(widget, "label_2");
    labelTileQueueMax = newLabel(widget, "labelTileQueueMax");
    labelTileQueueCurrent = newLabel(widget, "labelTileQueueCurrent");
    label = newLabel(widget, "label");
    createGauge(widget, label_2, labelTileQueueMax, progressBarTileQueue, labelTileQueueCurrent, label);
    progressBarTileQueue->setObjectName(QStringLiteral("progressBarTileQueue"));
    horizontalLayout_3->addWidget(widget);
    // The expanding spacer takes up the leftover width, which keeps both gauges at the left of
    // frame_4. It is not a QObject, so the layout it is added to owns and deletes it.
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // This layout is made without a parent widget, so the widgets put into it name frame_3 as
    // their parent themselves. Ownership of the layout passes to verticalLayout_4 in addLayout
    // below.
    verticalLayout_7 = new QVBoxLayout();
    verticalLayout_7->setObjectName(QStringLiteral("verticalLayout_7"));
    label_PixSize = newLabel(frame_3, "label_PixSize");
    verticalLayout_7->addWidget(label_PixSize);
    checkBoxDisplaySceneBoundingBox = new QCheckBox(frame_3);
    checkBoxDisplaySceneBoundingBox->setObjectName(QStringLiteral("checkBoxDisplaySceneBoundingBox"));
    verticalLayout_7->addWidget(checkBoxDisplaySceneBoundingBox);
    checkBoxDisplaySceneBoundingSphere = new QCheckBox(frame_3);
    checkBoxDisplaySceneBoundingSphere->setObjectName(QStringLiteral("checkBoxDisplaySceneBoundingSphere"));
    verticalLayout_7->addWidget(checkBoxDisplaySceneBoundingSphere);
    verticalLayout_4->addLayout(verticalLayout_7);
    functionStackWidget = new FunctionStackWidget(frame_3);
    functionStackWidget->setObjectName(QStringLiteral("functionStackWidget"));
    verticalLayout_4->addWidget(functionStackWidget);

    // The window takes ownership of the whole tree here and deletes any central widget it had
    // before.
    window->setCentralWidget(centralWidget);
}

// Needs createActions to have run, as the action pointers are read here. The menus only refer to
// the actions, which the window owns, so the same action can also be placed in a tool bar.
void MainWindow::createMenus(QMainWindow* window)
{
    menuBar = new QMenuBar(window);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    // On a platform with a global menu bar, such as macOS, the menus then appear there and not
    // inside the window.
    menuBar->setNativeMenuBar(true);
    // Adding the menu's own action is what makes it appear on the bar; being a child of the bar
    // only settles ownership. The order of the calls below is therefore the order of the menus
    // from left to right. Titles stay empty until retranslateUi.
    auto newMenu = [&](const char* name) {
        auto* menu = new QMenu(menuBar);
        menu->setObjectName(QLatin1String(name));
        menuBar->addAction(menu->menuAction());
        return menu;
    };
    menuFile = newMenu("menuFile");
    menuTools = newMenu("menuTools");
    menuView = newMenu("menuView");
    // This menu gets a title but no entries in this method, unlike the other four.
    menuWindow = newMenu("menuWindow");
    menuHelp = newMenu("menuHelp");
    window->setMenuBar(menuBar);

    menuFile->addActions({actionClear_Project_Data, actionOpen_configuration, actionSave_configuration,
                          actionSave_project_as, actionExport_project});
    menuFile->addSeparator();
    menuFile->addActions({actionOpen_point_cloud, actionOpen_image, actionOpen_WMS, actionView_movie_file,
                          actionView_image_file});
    menuFile->addSeparator();
    menuFile->addAction(actionExit);

    menuTools->addAction(actionSelect_coordinate_system);
    menuTools->addSeparator();
    menuTools->addActions({actionBroken_cross, actionCross_section, actionDistance_3D, actionArea_2D,
                           actionElevation, actionDefine_camera, actionCreate_density_map});
    menuTools->addSeparator();
    menuTools->addAction(actionClear_cache);
    menuTools->addSeparator();
    menuTools->addActions({action_Settings, actionHot_Keys});

    menuView->addActions({actionView_perspective, actionSplitView, actionSplit_view_horizontal});
    menuView->addSeparator();
    // Uses the same list that callers get, so the order of the entries in the menu and the
    // positions in that list cannot drift apart.
    menuView->addActions(autoSplitActions());

    menuHelp->addAction(actionIndex);
    menuHelp->addSeparator();
    menuHelp->addAction(actionAbout);
    menuHelp->addSeparator();
    menuHelp->addAction(actionShow_graphic_card_information);
}

// Position i holds actionAuto_i, so a caller can use the index as the split number: index 3 is the
// action titled "Tiled split left". The list is a fresh copy of pointers and is meaningful only
// after createActions, since the members are uninitialised before it.
QList<QAction*> MainWindow::autoSplitActions() const
{
    return {actionAuto_0, actionAuto_1, actionAuto_2, actionAuto_3,
            actionAuto_4, actionAuto_5, actionAuto_6, actionAuto_7};
}

// Can be called again after a translator is installed, as it creates no objects. A repeat call
// also puts back the shortcuts and the gauge and pixel size labels set below, so values shown at
// run time must be written again afterwards. The English text is the lookup key: changing a
// literal loses its existing translations until they are updated.
void MainWindow::retranslateUi(QMainWindow* window)
{
    window->setWindowTitle(QCoreApplication::translate("MainWindow", "Vexal"));
    actionClear_Project_Data->setText(QCoreApplication::translate("MainWindow", "New project"));
    actionOpen_configuration->setText(QCoreApplication::translate("MainWindow", "Open project"));
    actionSave_configuration->setText(QCoreApplication::translate("MainWindow", "Save project"));
    actionSave_project_as->setText(QCoreApplication::translate("MainWindow", "Save project as.."));
    actionExport_project->setText(QCoreApplication::translate("MainWindow", "Export project"));
    actionOpen_point_cloud->setText(QCoreApplication::translate("MainWindow", "Open point cloud"));
    actionOpen_image->setText(QCoreApplication::translate("MainWindow", "Open raster"));
    actionOpen_WMS->setText(QCoreApplication::translate("MainWindow", "Open WMS"));
    actionView_movie_file->setText(QCoreApplication::translate("MainWindow", "Open video"));
    actionView_image_file->setText(QCoreApplication::translate("MainWindow", "Open picture"));
    actionExit->setText(QCoreApplication::translate("MainWindow", "&Exit"));

    actionSelect_coordinate_system->setText(QCoreApplication::translate("MainWindow", "&Select coordinate system"));
    actionBroken_cross->setText(QCoreApplication::translate("MainWindow", "Poly cross section"));
    actionBroken_cross->setToolTip(QCoreApplication::translate("MainWindow", "Poly cross section"));
    actionCross_section->setText(QCoreApplication::translate("MainWindow", "&Cross section"));
    // The ampersand in a menu text marks the Alt mnemonic, but a tooltip would not treat it that
    // way, so the tooltip has its own string without it.
    actionCross_section->setToolTip(QCoreApplication::translate("MainWindow", "Cross section"));
    actionDistance_3D->setText(QCoreApplication::translate("MainWindow", "&Distance"));
    actionDistance_3D->setToolTip(QCoreApplication::translate("MainWindow", "Distance"));
    actionArea_2D->setText(QCoreApplication::translate("MainWindow", "&Area 2D"));
    actionArea_2D->setToolTip(QCoreApplication::translate("MainWindow", "Area 2D"));
    actionElevation->setText(QCoreApplication::translate("MainWindow", "Elevation"));
    actionDefine_camera->setText(QCoreApplication::translate("MainWindow", "Define camera"));
    actionCreate_density_map->setText(QCoreApplication::translate("MainWindow", "Create density map"));
    // The mnemonic is R because "&Cross section" in the same menu already uses C.
    actionClear_cache->setText(QCoreApplication::translate("MainWindow", "Clea&r cache"));
    action_Settings->setText(QCoreApplication::translate("MainWindow", "&Settings"));
    actionHot_Keys->setText(QCoreApplication::translate("MainWindow", "Hot Keys"));

    actionView_perspective->setText(QCoreApplication::translate("MainWindow", "View perspective"));
    actionSplitView->setText(QCoreApplication::translate("MainWindow", "Split view &vertical"));
    actionSplit_view_horizontal->setText(QCoreApplication::translate("MainWindow", "Split view &horizontal"));
    actionAuto_0->setText(QCoreApplication::translate("MainWindow", "Default"));
    actionAuto_1->setText(QCoreApplication::translate("MainWindow", "Vertical split"));
    actionAuto_2->setText(QCoreApplication::translate("MainWindow", "Horizontal split"));
    actionAuto_3->setText(QCoreApplication::translate("MainWindow", "Tiled split left"));
    actionAuto_4->setText(QCoreApplication::translate("MainWindow", "Tiled split right"));
    actionAuto_5->setText(QCoreApplication::translate("MainWindow", "Tiled split top"));
    actionAuto_6->setText(QCoreApplication::translate("MainWindow", "Tiled split down"));
    actionAuto_7->setText(QCoreApplication::translate("MainWindow", "Tiled split full"));

    actionIndex->setText(QCoreApplication::translate("MainWindow", "&Index"));
    actionAbout->setText(QCoreApplication::translate("MainWindow", "&About"));
    actionShow_graphic_card_information->setText(
        QCoreApplication::translate("MainWindow", "Show graphic card information"));

    actionShow_data_on_trajectory_point->setText(
        QCoreApplication::translate("MainWindow", "Sh&ow data on trajectory point"));
    // Translated once and used for all three properties, so the menu text, the tool button text
    // and the tooltip stay identical in every language.
    const QString reset = QCoreApplication::translate("MainWindow", "Reset photo/video windows' positions");
    actionReset_Windows_positions->setText(reset);
    actionReset_Windows_positions->setIconText(reset);
    actionReset_Windows_positions->setToolTip(reset);
    actionBroken_cross_section->setText(QCoreApplication::translate("MainWindow", "Broken cross section"));
    actionPlace_point_marker->setText(QCoreApplication::translate("MainWindow", "&Place point marker"));
    // Key sequences are not passed through translate, so they are the same in every language. Qt
    // maps Ctrl to the Command key on macOS. The action keeps the default context, so the key
    // works only while its window is active.
    actionPlace_point_marker->setShortcut(QKeySequence(QStringLiteral("Ctrl+1")));
    actionPlace_shape_marker->setText(QCoreApplication::translate("MainWindow", "Place s&hape marker"));
    actionPlace_shape_marker->setShortcut(QKeySequence(QStringLiteral("Ctrl+2")));
    actionDelete_marker->setText(QCoreApplication::translate("MainWindow", "D&elete marker"));
    actionDelete_marker->setShortcut(QKeySequence(QStringLiteral("Ctrl+3")));
    actionDelete_all_markers->setText(QCoreApplication::translate("MainWindow", "Delete all markers"));
    actionDelete_all_markers->setShortcut(QKeySequence(QStringLiteral("Ctrl+4")));
    actionCloud_point->setText(QCoreApplication::translate("MainWindow", "&Cloud point size"));
    actionCloud_point->setToolTip(QCoreApplication::translate("MainWindow", "Cloud point size options"));
    actionCloud_point->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    actionHaircross->setText(QCoreApplication::translate("MainWindow", "Haircross"));
    actionHaircross->setToolTip(QCoreApplication::translate("MainWindow", "Haircross"));
    actionSnap_control->setText(QCoreApplication::translate("MainWindow", "Snap control"));
    actionCenterOnPoint->setText(QCoreApplication::translate("MainWindow", "CenterOnPoint"));
    actionCenterOnPoint->setToolTip(QCoreApplication::translate("MainWindow", "Center view on coords"));
    actionCenterOnPoint->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));

    label_3->setText(QCoreApplication::translate("MainWindow", "MAX"));
    // These are starting texts only. They are not tied to the bar's value of 24, so code that
    // updates a gauge must set the bar and its labels separately.
    labelTextureBufferMax->setText(QStringLiteral("230"));
    labelTextureBufferCurrent->setText(QStringLiteral("65"));
    // The line break splits the caption in two, which keeps the narrow gauge column from widening;
    // a translation should keep it.
    label_4->setText(QCoreApplication::translate("MainWindow", "Texture\nbuffer"));
    label_2->setText(QCoreApplication::translate("MainWindow", "MAX"));
    labelTileQueueMax->setText(QStringLiteral("230"));
    labelTileQueueCurrent->setText(QStringLiteral("65"));
    label->setText(QCoreApplication::translate("MainWindow", "Tile\nqueue"));
    label_PixSize->setText(QStringLiteral("---"));
    checkBoxDisplaySceneBoundingBox->setText(QCoreApplication::translate("MainWindow", "Show bounding box"));
    checkBoxDisplaySceneBoundingSphere->setText(QCoreApplication::translate("MainWindow", "Show bounding sphere"));

    // The five mnemonics F, T, V, W and H are all different; a clash would make Alt plus the
    // letter ambiguous.
    menuFile->setTitle(QCoreApplication::translate("MainWindow", "&File"));
    menuTools->setTitle(QCoreApplication::translate("MainWindow", "&Tools"));
    menuView->setTitle(QCoreApplication::translate("MainWindow", "&View"));
    menuWindow->setTitle(QCoreApplication::translate("MainWindow", "&Window"));
    menuHelp->setTitle(QCoreApplication::translate("MainWindow", "&Help"));
}

} // namespace Ui
