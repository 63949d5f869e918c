#include "Main/MainWindow.h"
#include "Main/SavedWindowPlace.h"
#include "Main/ToolHelperWindow.h"

#include "Main/MainWindowDialogs.h"
#include "Main/MainWindowForm.h"
#include "Main/WindowCommandTargets.h"
#include "Main/WindowUnsavedRecord.h"
#include "Main/WindowDensityMaps.h"
#include "Main/WindowEditor.h"
#include "Shortcuts/IShortcutPrompts.h"
#include "Main/RendererViewFeeds.h"
#include "Main/ViewerServices.h"
#include "Main/WindowDocument.h"
#include "Main/WindowMarkers.h"
#include "Main/WindowMeasures.h"
#include "Main/WindowMissions.h"
#include "Main/WindowRasters.h"
#include "Main/WindowSections.h"

#include "Cameras/Dock/CameraDock.h"
#include "DisplayOptions/Dialogs/DisplayModeDock.h"
#include "DisplayOptions/Dialogs/DisplayOptions.h"
#include "DisplayOptions/Dialogs/IDisplayDialogs.h"
#include "DisplayOptions/IWholeModelLoader.h"
#include "DisplayOptions/IDisplayViews.h"
#include "DisplayOptions/ViewOptionsStartup.h"
#include "Common/GdalInput.h"
#include "Common/Logging.h"
#include "Common/StartupFile.h"
#include "Common/TempFilePool.h"
#include "FunctionStack/Dialogs/FunctionStackWidget.h"
#include "FunctionStack/Dialogs/ZoomToScaleDialog.h"
#include "Markers/MarkerParts.h"
#include "PointsInternal/CacheVersionFile.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/ProjectPanelDialogs.h"
#include "Settings/ProjectPartWork.h"
#include "Settings/ViewerState.h"
#include "SettingsManager/DisplaySettings.h"
#include "Views/Window/ViewWindow.h"
#include "Widgets/FloatingWindowPlace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QShortcut>

#include <algorithm>
#include <utility>

namespace {

// A key typed while a popup is open (a combo box's list in a floating dock, a menu) is the
// popup's, and no shortcut of the window's. The window system reports the key to the window
// under the popup; the list closes on Escape when it is asked whether a shortcut may have the
// key, but leaves the question unanswered, and the window's Escape would end the tool in the
// views as well. The question is answered for the popup: it still gets the key.
class PopupKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride && QApplication::activePopupWidget())
            event->accept();
        return false;
    }
};

const QString kProgramTitle = QStringLiteral("Vexal Viewer");

} // namespace

MainWindow::MainWindow(const MainWindowSetup& setup, QWidget* parent)
    : QMainWindow(parent), ui(new Ui::MainWindow), editor(std::make_unique<NoWindowEditor>())
{
    m_pictureOnly = setup.pictureOnly;
    if (setup.dialogs) {
        m_dialogs = setup.dialogs;
    } else {
        m_ownDialogs = std::make_unique<MainWindowDialogs>();
        m_dialogs = m_ownDialogs.get();
    }
    IProjectPanelDialogs* panelDialogs = setup.panelDialogs;
    if (!panelDialogs) {
        m_ownPanelDialogs = std::make_unique<ProjectPanelDialogs>();
        panelDialogs = m_ownPanelDialogs.get();
    }
    toggleDocksAction = new QAction(this);
    // The display settings are made on the GUI thread before anything reads them.
    Settings::DisplaySettings* displaySettings = Settings::DisplaySettings::getInstance().data();

    ui->setupUi(this);
    appstate.mw = this;
    appstate.project.setAsker(this);
    // The colour schemes the configuration names, read before any view colours a point.
    ViewOptionsStartup::run(appstate.config, *displaySettings, appstate.getUserHomeConfDirPath(), *this);
    createMediaWindows();
    createViewWindow(setup);
    // The view window's state (layout, cameras, per-view display options, the renderer's
    // managers) goes into the project file with the rest of the state.
    appstate.projectEntities.append(getRendererPtr());
    createServices();
    createSections();
    createMarkers();
    createDocument();
    createMenus();
    createStatusBar();
    createDocks(*panelDialogs, setup);
    attachDocumentToPanel();
    createDensityMaps();
    createMarkerTools();
    createMissions();
    connect(viewWindow, &ViewWindow::publishPointSizeChangeRequest, displaySettings,
            &Settings::DisplaySettings::setUpdatePointSize);
    connect(viewWindow, &ViewWindow::publishViewDisplayMode, displaySettings,
            &Settings::DisplaySettings::setCurrentyMode);
    createToolDialogs();
    m_commandLinkPort = setup.commandLinkPort;
    createHotKeys();
    setTitle();

    // No margin or spacing around the views.
    setContentsMargins(0, 0, 0, 0);
    layout()->setContentsMargins(0, 0, 0, 0);
    for (QLayout* l : {static_cast<QLayout*>(ui->verticalLayout), static_cast<QLayout*>(ui->verticalLayout_3),
                       static_cast<QLayout*>(ui->horizontalLayout_2)}) {
        l->setSpacing(0);
        l->setContentsMargins(0, 0, 0, 0);
    }
    for (QFrame* f : {ui->frame, ui->viewFrame}) {
        f->layout()->setContentsMargins(0, 0, 0, 0);
        f->setContentsMargins(0, 0, 0, 0);
    }
    viewWindow->setContentsMargins(0, 0, 0, 0);
    ui->frame_3->hide();

    // Drops anywhere on the window reach the window.
    viewWindow->setAcceptDrops(false);
    setAcceptDrops(true);
    trajectoryControlsSetEnabled(false);

    appstate.coordInfo.Initialize();
    GdalInput::registerDrivers();
    synchComboDisplayMode();

    // Escape ends the view's tool and Backspace takes back its last step, from anywhere in the
    // main window and its floating docks, unless a popup is open (see PopupKeys).
    qApp->installEventFilter(new PopupKeys(this));
    escapeShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(escapeShortcut, &QShortcut::activated, viewWindow, &ViewWindow::popFunction);
    connect(escapeShortcut, &QShortcut::activated, displayOptionsDock, &DisplayOptions::getEscapeSignal);
    backspaceShortcut = new QShortcut(QKeySequence(Qt::Key_Backspace), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(backspaceShortcut, &QShortcut::activated, viewWindow, &ViewWindow::backspaceFunction);
    connect(&getRendererPtr()->getViewportSplitter(), &ViewportSplitter::publishNewViewCreationInfo,
            displaySettings, &Settings::DisplaySettings::readNewViewCreationInfo);

    connect(projectMngr, &ProjectManagerWidget::deletedLas, &conversions(), &CloudConvertManager::stopConversion);
    connect(projectMngr, &ProjectManagerWidget::deletedIMG, &m_rasters->conversions(),
            &RasterConvertManager::stopConversion);
    m_rasters->conversions().SetProjectMngr(projectMngr);
    connect(projectMngr, &ProjectManagerWidget::pmMessage, this, &MainWindow::pmMessage);
    connect(&m_rasters->wms(), &WMSLayer::loadingMessage, this, &MainWindow::pmMessage);
    connect(getRendererPtr(), &Renderer::emitInfoMessage, this, &MainWindow::statusMessage);
    connect(getRendererPtr(), &Renderer::drawingShortOfMemory, this,
            [this](const QString& text) { statusInfo(text, mlError); });
    // A swap of views moves a rotation lock from one view to the other: the lock marks follow.
    connect(getRendererPtr(), &Renderer::cameraRotationLockRequested, this, [this](int viewId, bool locked) {
        if (locked)
            lockCameraRotation(viewId);
        else
            unlockCameraRotation(viewId);
    });

    createLanguageMenu();
    applyStyleSheet();
    // The editor fills the editing tool bars: it comes first.
    setEditor(std::make_unique<WindowEditor>(*this, dialogs(), m_markers->list()));
    createToolBars();
    createServerBinding(setup);
    connectDockToggles();
    connectActions();
    ui->actionView_movie_file->setVisible(false);
    ui->actionView_image_file->setVisible(false);
    displayModeEditor->addView(1, 0);
    displayOptionsDock->publishUpdatePaletteSignal();

    // Restored once every tool bar and dock exists: a state names them by their object names
    // and skips those it cannot find.
    {
        QString said;
        QSettings settings = StartupFile::userSettings(&said);
        if (!said.isEmpty())
            statusInfo(said, mlWarning);
        FloatingWindowPlace::keepThrough(
            [&] { restoreState(settings.value(QStringLiteral("MainWindow/state")).toByteArray()); });
        m_geometryRestored = restorePlace(settings.value(QStringLiteral("MainWindow/geometry")).toByteArray());
    }
}

void MainWindow::createViewWindow(const MainWindowSetup& setup)
{
    const SceneCapacities capacities = setup.capacities ? *setup.capacities : SceneCapacities::fromGpuInfo();
    ViewWindowSetup viewSetup{*this, *this, capacities};
    if (setup.engineFactory)
        viewSetup.engineFactory = *setup.engineFactory;
    viewWindow = new ViewWindow(viewSetup, ui->viewFrame);
    viewWindow->setObjectName(QStringLiteral("viewwidget"));
    ui->verticalLayout_3->replaceWidget(ui->viewwidget, viewWindow);
    delete ui->viewwidget;
    ui->viewwidget = viewWindow;
    viewWindow->setMouseTracking(true);
    viewWindow->setFocusPolicy(Qt::StrongFocus);
    m_toolHelper = std::make_unique<ToolHelperWindow>(viewWindow->getFunctionStack(),
                                                      [this] { viewWindow->popFunction(); });
}

void MainWindow::createServices()
{
    Renderer& renderer = *getRendererPtr();
    m_feeds = std::make_unique<RendererViewFeeds>(renderer);
    m_services = std::make_unique<ViewerServices>(
        ViewerServices::Seams{*this, renderer, *m_feeds, *this, *this, *this, *this, *this});
    m_rasters = std::make_unique<WindowRasters>(renderer, m_services->dataFileFactory(), *this);
}

MainWindow::~MainWindow()
{
    for (const std::unique_ptr<ProjectPartWork>& part : m_partsWork)
        appstate.project.removeWorkSource(part.get());
    saveWindowState();
    saveConfigurationAtExit();
    appstate.projectEntities.removeAll(getRendererPtr());
    viewWindow->stopBackgroundThreads();
    closeFilesPool();
    applyCacheBehaviour();

    // Nothing may convert or report once the panel and the views go: stop the queue, take
    // the parts that call the hooks down while the hooks stand, then the hooks.
    conversions().stopConversion(QStringLiteral("all"));
    removeHotKeys();
    m_windowMarkers.reset();
    delete projectMngr;
    projectMngr = nullptr;
    // The mission's overlays leave the view window before it goes.
    m_windowMissions.reset();
    m_document.reset();
    delete viewWindow;
    viewWindow = nullptr;
    m_rasters.reset();
    m_services.reset();
    m_feeds.reset();
    editor.reset();
    if (appstate.mw == this)
        appstate.mw = nullptr;
    appstate.project.setAsker(nullptr);
    delete ui;
    // GDAL stays as it is: the program closes it after the window (GdalInput::shutDown).
}

bool MainWindow::restorePlace(const QByteArray& bytes)
{
    const std::optional<SavedWindowPlace> saved = SavedWindowPlace::read(bytes);
    if (!saved)
        return false;
    bool maximised = saved->maximised;
    QRect place = saved->normal;

    // A place saved on a larger screen is cut to this one: the window's own frame (its title
    // bar and borders, known once it is shown) stays on the screen too.
    const QScreen* shown = isVisible() ? screen() : QGuiApplication::screenAt(place.center());
    if (!shown)
        shown = QGuiApplication::primaryScreen();
    if (shown) {
        const QRect available = shown->availableGeometry();
        const QMargins frame = isVisible() ? QMargins(geometry().left() - frameGeometry().left(),
                                                      geometry().top() - frameGeometry().top(),
                                                      frameGeometry().right() - geometry().right(),
                                                      frameGeometry().bottom() - geometry().bottom())
                                           : QMargins();
        const QRect room = available.marginsRemoved(frame);
        // A normal place larger than the screen asks for all of it: the window manager frames
        // a maximised window on the screen, which a size of ours cannot promise before the
        // frame is known.
        if (place.width() > room.width() || place.height() > room.height())
            maximised = true;
        place.setSize(place.size().boundedTo(room.size()).expandedTo(minimumSize()));
        place.moveTo(std::clamp(place.x(), room.left(), std::max(room.left(), room.right() + 1 - place.width())),
                     std::clamp(place.y(), room.top(), std::max(room.top(), room.bottom() + 1 - place.height())));
    }

    m_placeMaximised = maximised;
    if (maximised) {
        // A window maximised already keeps its state: its contents follow the screen. Given
        // its normal place first, it comes back to that place fitted when un-maximised. A
        // window not shown yet is shown maximised (opensMaximised): a state set before it is
        // mapped is not one every window manager keeps.
        if (isVisible() && !isMaximized()) {
            setGeometry(place);
            setWindowState((QWidget::windowState() & ~Qt::WindowFullScreen) | Qt::WindowMaximized);
        } else if (!isVisible()) {
            setGeometry(place);
        }
        return true;
    }
    if (QWidget::windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        setWindowState(QWidget::windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    setGeometry(place);
    // Not framed yet (not shown, or shown and not yet framed by the window manager).
    m_placeBeforeFrame = isVisible() && frameGeometry() != geometry() ? QByteArray() : bytes;
    return true;
}

bool MainWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    const QEvent::Type type = event->type();
    // Without a window manager there is no frame, and nothing to fit again.
    if (m_placeBeforeFrame.isEmpty()
        || (type != QEvent::Move && type != QEvent::Paint && type != QEvent::WindowActivate) || !isVisible()
        || frameGeometry() == geometry())
        return handled;
    const QByteArray place = std::exchange(m_placeBeforeFrame, QByteArray());
    const QScreen* shown = screen();
    if (!isMaximized() && !isFullScreen() && shown && !shown->availableGeometry().contains(frameGeometry()))
        restorePlace(place);
    return handled;
}

void MainWindow::saveWindowState()
{
    if (std::exchange(m_windowStateSaved, true))
        return;
    FloatingWindowPlace::keepAll();
    toggleDockWindowsIfHidden();
    const QByteArray state = saveState();
    const QByteArray geometry = saveGeometry();
    // Said in the log by the writer: the window is closing.
    StartupFile::writeUserSettings([&](QSettings& settings) {
        settings.setValue(QStringLiteral("MainWindow/state"), state);
        settings.setValue(QStringLiteral("MainWindow/geometry"), geometry);
    });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A close while a dialog of the window is up (one sent by the system or the command link
    // rather than by the user, whose close the dialog blocks) waits for the dialog: what it
    // asks or chooses is answered first, and nothing goes on a question not answered.
    if (const QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        event->ignore();
        statusWarning(tr("The window is not closed while a dialog is open: close the dialog first."));
        return;
    }
    // Closing saves the settings, not the data part of the project (markers changed since it
    // was saved are kept nowhere), and stops the converter's exports.
    if (!mayDiscardProject(DiscardingAction::Exit)) {
        event->ignore();
        return;
    }
    conversions().stopConversion(QStringLiteral("all"));
    if (projectMngr) {
        projectMngr->exitingPM();
        closeMissionWindows();
    }
    // Here, while the window still shows: a save that fails is said in a box the user sees,
    // and the floating docks are kept as shown (the close hides them with the window).
    saveWindowState();
    editor->keepChoices();
    saveConfigurationAtExit();
    QMainWindow::closeEvent(event);
    emit closeAccepted();
}

void MainWindow::saveConfigurationAtExit()
{
    if (m_configurationSavedAtExit)
        return;
    m_configurationSavedAtExit = true;
    // The project given to a picture-only run stays as it was: its window place and last
    // folder are those of the run, not the user's. (The user's own viewer.cfg is saved.)
    if (m_pictureOnly && QFileInfo(appstate.config_file).fileName() != QLatin1String("viewer.cfg"))
        return;
    if (appstate.standaloneConfiguration)
        return;
    if (!appstate.Save(appstate.config_file, false, false, false))
        showMessage(MessageKind::Error, tr("Error message"), appstate.lastSaveError());
}

void MainWindow::closeFilesPool()
{
    qDebug().noquote() << "Thread" << getThreadId() << "(main) is releasing resources";
    TempFilePool::getInstance().closeAll();
}

void MainWindow::applyCacheBehaviour()
{
    bool clear = appstate.cacheBehaviour == 2;
    if (appstate.cacheBehaviour == 1)
        clear = dialogs().question(this, QString(), tr("Do you want to clear data in cache?"), true);
    if (!clear)
        return;
    projectMngr->clearTree();
    doClearCacheOperation();
}

void MainWindow::doClearCacheOperation()
{
    viewWindow->closeFilesPool();
    closeFilesPool();
    // Only what the cache itself writes goes: the cache root is a folder of the user's
    // choosing and may hold the user's own files.
    if (CacheVersionFile::removeCaches(appstate.app_cache_dir)) {
        statusInfo(tr("Cache cleared."), mlInfo);
    } else {
        const QString text = tr("There are still some files in cache directory. Please close all windows using "
                                "cache directories except ")
            + kProgramTitle + tr(" before clearing cache.");
        showNotice(MessageKind::Information, tr("Information"), text);
    }
    CacheVersionFile::createCacheVerFile(appstate.app_cache_dir);
}

void MainWindow::setTitle(const QString& newTitle)
{
    if (!newTitle.isEmpty()) {
        setWindowTitle(newTitle);
        return;
    }
    setWindowTitle(QStringLiteral("%1 %2").arg(kProgramTitle, QStringLiteral("64bit")) + QStringLiteral(" :: ")
                   + appstate.getProjectName() + QStringLiteral(" :: ") + appstate.coordInfo.GetActiveDescription());
}
