// The menus' look and entries, the "Language" menu, the nine tool bars, the two-state
// icons and the application style sheet.
#include "Main/MainWindow.h"
#include "Main/WindowDocument.h"

#include "Main/AboutDialog.h"
#include "Main/IMainWindowDialogs.h"
#include "Main/MainWindowForm.h"
#include "Main/WindowMarkers.h"
#include "Main/Translations.h"

#include "Cameras/Dock/CameraDock.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/PropertyInspectors/PropertyInspectorWidget.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"
#include "Widgets/QAdvancedPushButton.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// The two directories hold pictures under the same file names, the first for the normal look and
// the second for the look under the mouse. An icon added to one needs its twin in the other,
// because getCustomIcon builds both paths from one name.
const QString kIconDir = QStringLiteral(":/icons/doc/tlo_ciemne/");
const QString kHoverIconDir = QStringLiteral(":/icons/doc/vexal_icon/");

void setIcon(QAction* action, const char* file)
{
    action->setIcon(MainWindow::getCustomIcon(kIconDir + QLatin1String(file)));
}

} // namespace

// Builds a two-look icon from a bare file name: what follows the last slash of path is looked up
// in both icon directories, and the directory given in path is ignored. For example
// ":/elsewhere/10_area.png" loads "10_area.png" from kIconDir and kHoverIconDir. A picture missing
// from either directory raises no error here: its pixmap is null and adds nothing to the icon.
QIcon MainWindow::getCustomIcon(const QString& path)
{
    const QString file = path.section(u'/', -1);
    const QPixmap normal(kIconDir + file);
    const QPixmap hover(kHoverIconDir + file);
    QIcon icon;
    // Both states alike, so that actions that are not checked look the same.
    for (const QIcon::State state : {QIcon::On, QIcon::Off}) {
        // Qt draws the Active pixmap while the mouse is over an enabled action, and the Normal one
        // otherwise.
        icon.addPixmap(normal, QIcon::Normal, state);
        icon.addPixmap(hover, QIcon::Active, state);
    }
    return icon;
}

// Gives the menu actions their pictures and connects About and Exit. It works on actions the form
// has already made, so ui must be set up first.
void MainWindow::createMenus()
{
    for (QMenu* menu : {ui->menuFile, ui->menuTools, ui->menuView, ui->menuWindow, ui->menuHelp})
        menu->setAccessibleName(QStringLiteral("menuWithIcons"));

    setIcon(ui->actionClear_Project_Data, "03_clear-project-data.png");
    setIcon(ui->actionOpen_configuration, "01_open-configuration.png");
    setIcon(ui->actionSave_configuration, "02_save-configuration.png");
    setIcon(ui->actionSave_project_as, "32_save-project.png");
    setIcon(ui->actionExport_project, "33_export-project.png");
    setIcon(ui->actionOpen_point_cloud, "34_open-cloud.png");
    setIcon(ui->actionOpen_image, "35_open-image.png");
    setIcon(ui->actionOpen_WMS, "36_open-WMS.png");
    setIcon(ui->actionView_movie_file, "04_open-movie-file.png");
    setIcon(ui->actionView_image_file, "05_open-image-file.png");
    setIcon(ui->actionExit, "06-exit.png");

    setIcon(ui->actionSelect_coordinate_system, "07_select-coordinate-system.png");
    setIcon(ui->actionCross_section, "08_cross-profile.png");
    setIcon(ui->actionDistance_3D, "09_distance.png");
    setIcon(ui->actionArea_2D, "10_area.png");
    setIcon(ui->actionDefine_camera, "37_define-camera.png");
    setIcon(ui->actionCreate_density_map, "19_create-dencity-map.png");
    setIcon(ui->actionClear_cache, "21_clear-cache.png");
    setIcon(ui->action_Settings, "23_settings.png");
    setIcon(ui->actionHot_Keys, "107-hotkeys.png");
    setIcon(ui->actionElevation, "42_elevation.png");
    setIcon(ui->actionView_perspective, "41_view-perspective.png");

    setIcon(ui->actionSplitView, "38_split-view-vertical.png");
    setIcon(ui->actionSplit_view_horizontal, "39_split-view-horizontal.png");
    // The picture follows from the position in the list: the action at index 0 gets
    // "38_split-0.png", the one at index 2 "38_split-2.png". Reordering autoSplitActions()
    // therefore swaps the pictures unless the files are renumbered too.
    const QList<QAction*> autoSplits = ui->autoSplitActions();
    for (int i = 0; i < autoSplits.size(); ++i)
        autoSplits.at(i)->setIcon(getCustomIcon(kIconDir + QStringLiteral("38_split-%1.png").arg(i)));

    setIcon(ui->actionIndex, "28_Index.png");
    setIcon(ui->actionAbout, "29_About.png");
    setIcon(ui->actionShow_graphic_card_information, "40_graphic-card-info.png");
    setIcon(ui->actionShow_data_on_trajectory_point, "18_show-data-on-trajectory.png");
    setIcon(ui->actionReset_Windows_positions, "22_reset-windows.png");
    setIcon(ui->actionBroken_cross_section, "08_cross-profile.png");

    connect(ui->actionAbout, &QAction::triggered, this, &MainWindow::About);
    // Exit closes the window instead of quitting the application, so it passes through the same
    // close event as the window's own close button, and that event can still be refused.
    connect(ui->actionExit, &QAction::triggered, this, &QWidget::close);
}

// Makes one checkable action for each translation found in the translations directory and ticks
// the one matching appstate.usedLocale. That locale must therefore be known before this runs; if
// no translation matches it, no entry is ticked.
void MainWindow::createLanguageMenu()
{
    languageMenu = ui->menuTools->addMenu(getCustomIcon(kIconDir + QStringLiteral("108-language.png")),
                                          tr("Language"));
    languageMenu->setObjectName(QStringLiteral("languageMenu"));
    languageActionGroup = new QActionGroup(this);
    languageActionGroup->setExclusive(true);
    // One connection on the group serves every language, and the action passed along tells
    // switchLanguage which was picked.
    connect(languageActionGroup, &QActionGroup::triggered, this, &MainWindow::switchLanguage);

    const QList<Translations::Language> languages =
        Translations::available(Translations::directory(appstate.getApplicationDirPath()));
    for (int i = 0; i < languages.size(); ++i) {
        const Translations::Language& language = languages.at(i);
        // Entries are numbered from 1 and the digit after the ampersand is the keyboard mnemonic:
        // index 0 gives "&1", index 9 gives "&10", whose mnemonic is the 1 again.
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(language.name), this);
        action->setCheckable(true);
        // Locale first, then the display name, parted by a semicolon: switchLanguage splits the
        // text in this order.
        action->setData(QStringLiteral("%1;%2").arg(language.locale, language.name));
        languageMenu->addAction(action);
        languageActionGroup->addAction(action);
        // setChecked emits toggled but not triggered, so ticking the language in use does not run
        // switchLanguage and its message.
        if (language.locale == appstate.usedLocale)
            action->setChecked(true);
    }
}

// Records the chosen locale in appstate and tells the user; the texts already on screen are not
// translated again here. Data of "de;Deutsch" gives the locale "de" and the name "Deutsch".
void MainWindow::switchLanguage(QAction* action)
{
    const QStringList parts = action->data().toString().split(u';');
    const QString locale = parts.first();
    // Data without a semicolon serves as both locale and name. Splitting an empty text still
    // yields one empty part, so first() above has something to return.
    const QString name = parts.size() >= 2 ? parts.at(1) : action->data().toString();
    dialogs().message(this, MessageKind::Information, QString(),
                      tr("Application language will be changed to %1\nafter the next program start.").arg(name));
    appstate.usedLocale = locale;
}

void MainWindow::About()
{
    AboutDialog about(this);
    dialogs().exec(about);
}

void MainWindow::applyStyleSheet()
{
    QFile sheet(QStringLiteral(":/styles/vexaldark.qss"));
    // If the resource cannot be opened, the application keeps the style it has. The bytes are read
    // as Latin-1, so characters outside ASCII in a UTF-8 sheet would come out wrong.
    if (sheet.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromLatin1(sheet.readAll()));
}

// Adds a bar and its show/hide entry in the Window menu. QMainWindow's saveState and restoreState
// recognise a bar by its object name, so that name must be unique, stay untranslated and not
// change between releases; the title may be translated freely.
QToolBar* MainWindow::addToolBarNamed(const QString& title, const char* objectName)
{
    QToolBar* bar = addToolBar(title);
    bar->setObjectName(QLatin1String(objectName));
    ui->menuWindow->addAction(bar->toggleViewAction());
    return bar;
}

// Builds the bars in the order in which they are added to the window. The docks, toggleDocksAction
// and the editor are used without a check and must exist by now, while the markers and document
// subsystems may be absent.
void MainWindow::createToolBars()
{
    ui->menuWindow->addSeparator();

    generalToolBar = addToolBarNamed(tr("Windows toolbar"), "WindowsToolbar");
    toggleDocksAction->setToolTip(tr("Toggle Docks"));
    toggleDocksAction->setIcon(getCustomIcon(kIconDir + QStringLiteral("83-toggle-docks.png")));
    connect(toggleDocksAction, &QAction::triggered, this, &MainWindow::toggleDockWindows);
    generalToolBar->addAction(toggleDocksAction);
    // The button is the dock's own toggle action, so its checked state follows the dock however
    // that is shown or closed. The picture set on it appears wherever else the same action is
    // used.
    auto addToggle = [](QToolBar* bar, QDockWidget* dock, const char* icon) {
        QAction* toggle = dock->toggleViewAction();
        setIcon(toggle, icon);
        bar->addAction(toggle);
    };
    addToggle(generalToolBar, projectMngr, "25_Project-manager.png");
    addToggle(generalToolBar, displayOptions, "26_Display-optionsC.png");
    addToggle(generalToolBar, propertyInspectorDock, "73_document-settings.png");
    addToggle(generalToolBar, clippingBdock, "71_clipping-settings.png");
    addToggle(generalToolBar, cameraDlg, "72_camera-settings.png");

    measureToolBar = addToolBarNamed(tr("Measure toolbar"), "MeasureToolbar");
    setIcon(ui->actionDistance_3D, "09_distance.png");
    setIcon(ui->actionArea_2D, "10_area.png");
    measureToolBar->addAction(ui->actionDistance_3D);
    measureToolBar->addAction(ui->actionArea_2D);

    crossSecToolBar = addToolBarNamed(tr("Cross Section toolbar"), "CrossSectionToolbar");
    addToggle(crossSecToolBar, crossDlg, "70_cross-settings.png");
    comboDestViewCpy = new QComboBox();
    comboDestViewCpy->setAccessibleName(QStringLiteral("cbNoBorder"));
    // The combo box is made without a parent; adding it hands it to the tool bar, which then
    // deletes it.
    crossSecToolBar->addWidget(comboDestViewCpy);
    // This toggle goes to the Windows toolbar, not the bar being filled here, and lands after the
    // camera toggle.
    addToggle(generalToolBar, displayModeDock, "27_Classes-manager.png");
    setIcon(ui->actionCross_section, "08_cross-profile.png");
    setIcon(ui->actionBroken_cross, "84-crossection.png");
    crossSecToolBar->addAction(ui->actionCross_section);
    crossSecToolBar->addAction(ui->actionBroken_cross);
    // QT_TR_NOOP only marks the tool tips for translation; the tr() call in the loop below looks
    // them up. The buttons appear in the order of these rows.
    const struct {
        const char* toolTip;
        const char* file;
    } steps[] = {
        {QT_TR_NOOP("Backward (Shift - fast, CTRL - slow)"), "97-move_down.png"},
        {QT_TR_NOOP("Forward (Shift - fast, CTRL - slow)"), "98-move_up.png"},
        {QT_TR_NOOP("Left (Shift - fast, CTRL - slow)"), "99-move_left.png"},
        {QT_TR_NOOP("Right (Shift - fast, CTRL - slow)"), "100-move_right.png"},
    };
    for (const auto& step : steps) {
        const QString path = kIconDir + QLatin1String(step.file);
        auto* button = new QAdvancedPushButton(QIcon(QPixmap(path).scaled(16, 16)), QString(), this);
        button->setToolTip(tr(step.toolTip));
        button->setDefaultIcon(path);
        button->setHoverIcon(kHoverIconDir + QLatin1String(step.file));
        crossSecToolBar->addWidget(button);
    }

    snapToolBar = addToolBarNamed(tr("Snap toolbar"), "SnapToolbar");
    setIcon(ui->actionHaircross, "82_Haircross.png");
    setIcon(ui->actionSnap_control, "31_Snap.png");
    setIcon(ui->actionCenterOnPoint, "77_center-on-point.png");
    snapToolBar->addAction(ui->actionSnap_control);
    snapToolBar->addAction(ui->actionCenterOnPoint);
    // The bar creates a button for an action when the action is added, so widgetForAction finds
    // one only after the addAction calls above.
    for (QAction* action : {ui->actionSnap_control, ui->actionCenterOnPoint})
        if (QWidget* button = snapToolBar->widgetForAction(action))
            button->setAccessibleName(QStringLiteral("toolButtonChecked"));

    markersToolBar = addToolBarNamed(tr("Markers toolbar"), "MarkersToolbar");
    // createMarkerTools must have run before this for the bar to get its buttons. Without the
    // subsystem the bar still exists, empty, so toolBars() can list it.
    if (m_windowMarkers)
        m_windowMarkers->fillToolBar(*markersToolBar);
    documentToolBar = addToolBarNamed(tr("Document toolbar"), "Document Tools");
    if (m_document)
        m_document->fillToolBar(*documentToolBar);
    // Hidden from the start; its entry in the Window menu brings it back.
    documentToolBar->hide();

    vexalServerToolbar = addToolBarNamed(tr("Vexal Server toolbar"), "Server Tools");
    sendCoordsAction = new QAction(QStringLiteral("Send coords"), this);
    sendCoordsAction->setObjectName(QStringLiteral("actionSend_coords"));
    sendCoordsAction->setToolTip(tr("Send current view coords"));

    editorToolBar = addToolBarNamed(tr("Editor toolbar"), "Editor Tools");
    editor->fillEditorToolBar(*editorToolBar);
    pointsInfoToolBar = addToolBarNamed(tr("Points info toolbar"), "Points Info");
    editor->fillPointsInfoToolBar(*pointsInfoToolBar);
}

// Lists the bars in the order createToolBars makes them, and is meaningful only after that has
// run. A bar added there must be added here too, or code walking this list will miss it.
QList<QToolBar*> MainWindow::toolBars() const
{
    return {generalToolBar, measureToolBar,     crossSecToolBar, snapToolBar,      markersToolBar,
            documentToolBar, vexalServerToolbar, editorToolBar,   pointsInfoToolBar};
}
