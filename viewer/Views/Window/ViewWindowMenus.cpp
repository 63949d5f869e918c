// The view window's context menus, built anew for every request from a title bar and run at
// the button's position, the display-mode and cross-section actions behind their entries,
// and saving the current view as an image. Entries act on the current view: the one whose
// title-bar button was pressed last.
#include "Views/Window/ViewWindow.h"
#include "Common/FileReplace.h"

#include "Common/INotifier.h"
#include "Views/Window/IViewWindowSections.h"
#include "Views/Window/IViewWindowShell.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QMenu>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Adds one entry and ties its slot to the menu: the menu is the context object of the connection,
// so deleting it also ends the connection and frees what the slot captured. A disabled entry stays
// visible, but choosing it does nothing.
QAction* addEntry(QMenu* menu, const QString& text, std::function<void()> slot, bool enabled = true)
{
    QAction* action = menu->addAction(text);
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, menu, std::move(slot));
    return action;
}

// The ids of the viewports, ascending.
QList<int> viewportIds(ViewportSplitter& splitter)
{
    // Sorted here so that the entries run View 1, View 2 and so on, however the splitter hands the
    // ids over.
    QList<int> ids = splitter.getViewportsIds().values();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The file dialog of a view's picture: save mode, any file name, one filter per format.
bool askImageFile(QWidget* parent, const QStringList& formats, QString& fileName, QString& selectedFormat)
{
    // Each format name is a whole filter by itself: png and jpg become "png;;jpg". The selected
    // filter is therefore the bare format name, which saveAsImage() can append as a suffix.
    QFileDialog dialog(parent, QString(), QString(), formats.join(QStringLiteral(";;")));
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile also accepts a name that does not exist yet, as a new picture needs.
    dialog.setFileMode(QFileDialog::AnyFile);
    // On cancel both output arguments are left as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().first();
    selectedFormat = dialog.selectedNameFilter();
    return true;
}

} // namespace

// pos is in the renderer's device pixels.
void ViewWindow::runMenu(QMenu& menu, const QPoint& pos)
{
    // Qt places widgets in logical pixels, so the device pixel ratio is divided out first: at a
    // ratio of 1.5, (300, 150) becomes (200, 100), and mapToGlobal() turns that into a screen
    // position.
    const QPoint global = mapToGlobal((QPointF(pos) / devicePixelRatioF()).toPoint());
    // A menuRunner, when set, takes the place of the blocking exec(). It must not keep the menu,
    // since the show methods destroy it as soon as this returns.
    if (menuRunner)
        menuRunner(menu, global);
    else
        menu.exec(global);
}

// --- the menus ---

QMenu* ViewWindow::createViewMenu(QWidget* parent)
{
    auto* menu = new QMenu(tr("View"), parent);
    Renderer* r = &renderer;
    // The renderer has one method per view and none that takes an id, so the array maps id to
    // method: id 3 uses setView[2].
    const std::function<void()> setView[4] = {[r] { r->setView1(); }, [r] { r->setView2(); },
                                              [r] { r->setView3(); }, [r] { r->setView4(); }};
    // The range test guards the array index; a viewport with an id outside 1 to 4 gets no entry.
    for (int id : viewportIds(renderer.getViewportSplitter()))
        if (id >= 1 && id <= 4)
            addEntry(menu, tr("View %1").arg(id), setView[id - 1]);
    menu->addSeparator();
    // At four viewports one disabled entry stands in for both split entries. It is wired to a
    // split like the others, but a disabled action does not fire.
    if (renderer.getViewportSplitter().getNumberOfViewports() >= 4) {
        addEntry(menu, tr("Max 4 of views"), [r] { r->splitViewVertical(); }, false);
    } else {
        addEntry(menu, tr("Split vertical"), [r] { r->splitViewVertical(); });
        addEntry(menu, tr("Split horizontal"), [r] { r->splitViewHorizontal(); });
    }
    menu->addSeparator();
    addEntry(menu, tr("Save as image"), [this] { saveAsImage(); });
    menu->addSeparator();
    const QStringList splits = shell.getAutoSplits();
    // At most the first eight splits are offered; with twelve, the entries stand for 0 to 7. The
    // index goes back to the shell, so it has to mean the same split there as in the list read
    // above.
    for (int i = 0; i < std::min<int>(int(splits.size()), 8); ++i)
        addEntry(menu, splits[i], [this, i] { shell.applyAutoSplit(i); });
    return menu;
}

// isRotationLocked comes from the caller and is not read from the view, so the entries follow the
// state that was passed in.
QMenu* ViewWindow::createCameraMenu(QWidget* parent, bool isRotationLocked)
{
    const ViewPtr view = renderer.getView(currentViewId());
    // The title is the name of the camera's current direction, or empty when there is no current
    // view.
    auto* menu = new QMenu(view ? view->camera->getGivenDirectionName() : QString(), parent);
    Renderer* r = &renderer;
    const QList<QPair<QString, std::function<void()>>> directions{
        {tr("Top"), [r] { r->setCameraTop(); }},
        {tr("Front"), [r] { r->setCameraFront(); }},
        {tr("Right"), [r] { r->setCameraRight(); }},
        {tr("Isometric"), [r] { r->setCameraIsometric(); }},
        {tr("Bottom"), [r] { r->setCameraBottom(); }},
        {tr("Back"), [r] { r->setCameraBack(); }},
        {tr("Left"), [r] { r->setCameraLeft(); }},
        {tr("Isometric Back"), [r] { r->setCameraIsometricBack(); }},
        {tr("Free"), [r] { r->setCameraFree(); }},
    };
    // While the rotation is locked the directions stay in the menu but are disabled, so its layout
    // does not jump.
    for (const auto& [text, slot] : directions)
        addEntry(menu, text, slot, !isRotationLocked);
    // One entry toggles the lock. Unlocking is enabled for any view, locking is disabled for a
    // linked one; without a current view the test counts as not linked and the lock entry is
    // enabled.
    if (isRotationLocked)
        addEntry(menu, tr("Unlock rotation"), [r] { r->unlockCameraRotation(); });
    else
        addEntry(menu, tr("Lock rotation"), [r] { r->lockCameraRotation(); }, !(view && view->isLinked()));
    return menu;
}

// Titled "Ortho" whatever the projection. Perspective and stereo also unlock the rotation.
QMenu* ViewWindow::createProjectionMenu(QWidget* parent)
{
    auto* menu = new QMenu(tr("Ortho"), parent);
    Renderer* r = &renderer;
    addEntry(menu, tr("Ortho"), [r] { r->setOrthoProjection(); });
    addEntry(menu, tr("Perspective"), [r] {
        r->setPerspectiveProjection();
        r->unlockCameraRotation();
    });
    addEntry(menu, tr("Stereo"), [r] {
        r->setStereoProjection();
        r->unlockCameraRotation();
    });
    return menu;
}

// A locked zoom disables the three zoom entries and turns the last entry into "Unlock zoom". As in
// the camera menu, the lock state is the caller's, and a linked view cannot be locked from here.
QMenu* ViewWindow::createZoomMenu(QWidget* parent, bool isZoomLocked)
{
    auto* menu = new QMenu(tr("Zoom"), parent);
    Renderer* r = &renderer;
    addEntry(menu, tr("Fit all"), [r] { r->zoomAll(); }, !isZoomLocked);
    addEntry(menu, tr("Zoom rectangle"), [r] { r->zoomRectangle(); }, !isZoomLocked);
    // The only entry of this menu that goes to the shell; the others call the renderer directly.
    addEntry(menu, tr("Zoom to scale"), [this] { shell.zoomToScale(); }, !isZoomLocked);
    const ViewPtr view = renderer.getView(currentViewId());
    if (isZoomLocked)
        addEntry(menu, tr("Unlock zoom"), [r] { r->unlockZoom(); });
    else
        addEntry(menu, tr("Lock zoom"), [r] { r->lockZoom(); }, !(view && view->isLinked()));
    return menu;
}

// Every other view to link to; the one already followed is disabled.
QMenu* ViewWindow::createLinkMenu(QWidget* parent)
{
    auto* menu = new QMenu(tr("Link"), parent);
    Renderer* r = &renderer;
    const int current = currentViewId();
    const ViewPtr view = renderer.getView(current);
    const bool linked = view && view->isLinked();
    // Compared with an id only while linked is true, so its value in an unlinked view does not
    // matter.
    const int linkedTo = view ? view->getLinkViewId() : -1;
    const std::function<void()> linkView[4] = {[r] { r->linkView1(); }, [r] { r->linkView2(); },
                                               [r] { r->linkView3(); }, [r] { r->linkView4(); }};
    // With views 1, 2 and 3, view 2 current and linked to view 3, the menu shows View 1 enabled,
    // View 3 disabled, then "Unlink".
    for (int id : viewportIds(renderer.getViewportSplitter()))
        if (id != current && id >= 1 && id <= 4)
            addEntry(menu, tr("View %1").arg(id), linkView[id - 1], !(linked && linkedTo == id));
    if (linked) {
        menu->addSeparator();
        addEntry(menu, tr("Unlink"), [r] { r->unlinkView(); });
    }
    return menu;
}

QMenu* ViewWindow::createDisplayModeMenu(QWidget* parent)
{
    auto* menu = new QMenu(tr("Mode"), parent);
    addEntry(menu, tr("None"), [this] { changeDisplayNone(); });
    addEntry(menu, tr("RGB"), [this] { changeDisplayRgb(); });
    addEntry(menu, tr("Elevation"), [this] { changeDisplayElevation(); });
    addEntry(menu, tr("Intensity"), [this] { changeDisplayIntensity(); });
    addEntry(menu, tr("Classification"), [this] { changeDisplayClassification(); });
    addEntry(menu, tr("Mix"), [this] { changeDisplayMix(); });
    addEntry(menu, tr("File color"), [this] { changeDisplayDedicated(); });
    return menu;
}

// Differs from the point cloud menu by "Solid", whose action also hands the view's point providers
// to its display options.
QMenu* ViewWindow::createModelDisplayModeMenu(QWidget* parent)
{
    auto* menu = new QMenu(tr("Mode"), parent);
    addEntry(menu, tr("None"), [this] { changeModelDisplayNone(); });
    addEntry(menu, tr("Solid"), [this] { changeModelDisplaySolid(); });
    addEntry(menu, tr("RGB"), [this] { changeModelDisplayRgb(); });
    addEntry(menu, tr("Elevation"), [this] { changeModelDisplayElevation(); });
    addEntry(menu, tr("Intensity"), [this] { changeModelDisplayIntensity(); });
    addEntry(menu, tr("Classification"), [this] { changeModelDisplayClassification(); });
    addEntry(menu, tr("Mix"), [this] { changeModelDisplayMix(); });
    addEntry(menu, tr("File color"), [this] { changeModelDisplayDedicated(); });
    return menu;
}

QMenu* ViewWindow::createCrossSectionMenu(QWidget* parent)
{
    auto* menu = new QMenu(tr("Cross section"), parent);
    addEntry(menu, tr("Close"), [this] { removeCrossSectionAction(); });
    addEntry(menu, tr("Reset"), [this] { resetCrossSectionAction(); });
    return menu;
}

// --- showing them ---

void ViewWindow::showViewMenu(const QPoint& pos)
{
    // The window as parent would keep the menu alive until the window itself goes. The unique_ptr
    // deletes it once runMenu() returns, and deletion also takes it off the parent, so it is not
    // deleted twice. The other show methods do the same.
    std::unique_ptr<QMenu> menu(createViewMenu(this));
    runMenu(*menu, pos);
}

void ViewWindow::showCameraMenu(const QPoint& pos, bool isRotationLocked)
{
    std::unique_ptr<QMenu> menu(createCameraMenu(this, isRotationLocked));
    runMenu(*menu, pos);
}

void ViewWindow::showProjectionMenu(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu(createProjectionMenu(this));
    runMenu(*menu, pos);
}

void ViewWindow::showZoomMenu(const QPoint& pos, bool isZoomLocked)
{
    std::unique_ptr<QMenu> menu(createZoomMenu(this, isZoomLocked));
    runMenu(*menu, pos);
}

void ViewWindow::showLinkMenu(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu(createLinkMenu(this));
    runMenu(*menu, pos);
}

void ViewWindow::showDisplayModeMenu(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu(createDisplayModeMenu(this));
    runMenu(*menu, pos);
}

void ViewWindow::showModelDisplayModeMenu(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu(createModelDisplayModeMenu(this));
    runMenu(*menu, pos);
}

void ViewWindow::showCrossSectionMenu(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu(createCrossSectionMenu(this));
    runMenu(*menu, pos);
}

// The menus of the hidden title-bar buttons as submenus. The link menu comes only when there
// is another view to link to, and the model mode menu when its button is hidden too.
void ViewWindow::showInvisibleMenus(QPoint pos, bool isViewBtnHidden, bool isCameraBtnHidden,
                                    bool isProjectionBtnHidden, bool isZoomBtnHidden, bool isLinkBtnHidden,
                                    bool isDisplayModeHidden, bool isModelDisplayModeHidden, bool isRotationLocked,
                                    bool isZoomLocked, bool isCrossSectionBtnHidden)
{
    // The submenus are created with this menu as their parent because addMenu() does not take
    // ownership; they go when it leaves scope.
    QMenu menu(this);
    if (isViewBtnHidden)
        menu.addMenu(createViewMenu(&menu));
    if (isCameraBtnHidden)
        menu.addMenu(createCameraMenu(&menu, isRotationLocked));
    if (isProjectionBtnHidden)
        menu.addMenu(createProjectionMenu(&menu));
    if (isZoomBtnHidden)
        menu.addMenu(createZoomMenu(&menu, isZoomLocked));
    if (isLinkBtnHidden && getNumberOfViewports() > 1)
        menu.addMenu(createLinkMenu(&menu));
    if (isDisplayModeHidden)
        menu.addMenu(createDisplayModeMenu(&menu));
    if (isModelDisplayModeHidden)
        menu.addMenu(createModelDisplayModeMenu(&menu));
    // Close and Reset act on a section, so a hidden button alone is not enough: the current view
    // must also show one.
    if (isCrossSectionBtnHidden && currentViewShowsSection())
        menu.addMenu(createCrossSectionMenu(&menu));
    runMenu(menu, pos);
}

bool ViewWindow::currentViewShowsSection() const
{
    return viewShowsSection(renderer.getCurrentViewId());
}

// --- the actions ---

void ViewWindow::setCloudMode(ExtndDisplayMode mode)
{
    // The mode is stored in the view's own options, and the dock is told afterwards so that it can
    // read the new value. Without a current view neither happens.
    if (ViewPtr view = renderer.getView(currentViewId())) {
        view->getDisplayOptions().setCloudDisplayMode(mode);
        shell.updateDisplayModeDock();
    }
}

void ViewWindow::setModelMode(ExtndDisplayMode mode)
{
    // The model mode is set apart from the cloud mode, so one view can show its clouds and models
    // differently.
    if (ViewPtr view = renderer.getView(currentViewId())) {
        view->getDisplayOptions().setModelDisplayMode(mode);
        shell.updateDisplayModeDock();
    }
}

void ViewWindow::changeModelDisplaySolid()
{
    // The view's providers go into the options before the mode changes, so they are in place once
    // EDM_SOLID is set. setModelMode() looks the view up again and does nothing if there is none.
    if (ViewPtr view = renderer.getView(currentViewId()))
        view->getDisplayOptions().setModelPointProviders(view->getPointsProviders());
    setModelMode(EDM_SOLID);
}

void ViewWindow::removeCrossSectionAction()
{
    // The shell is told even when there is no section manager; the return below skips only the
    // removals.
    shell.crossSectionEdited();
    if (!sections)
        return;
    // Profile and cross section are both removed by view id, without asking first which of them
    // the view has.
    sections->removeProfileByViewId(currentViewId());
    sections->removeCrossSectionByViewId(currentViewId(), false);
}

void ViewWindow::resetCrossSectionAction()
{
    // Read once, so that the camera reset and the redraw concern the same view.
    const int id = currentViewId();
    if (sections) {
        // An enabled profile takes precedence: its camera is set from the view and setCameraView()
        // is not called. If the view is missing, only the redraw remains.
        if (sections->isProfileEnabled()) {
            if (ViewPtr view = renderer.getView(id))
                sections->setProfileCamera(*view);
        } else {
            sections->setCameraView(id);
        }
    }
    // The redraw is requested with or without a section manager, and leaves the previews as they
    // are.
    renderer.requestFullRender(id, false);
}

void ViewWindow::removeProfileSectionAction()
{
    // Removes the profile alone: unlike the "Close" action, it leaves a cross section in place and
    // does not tell the shell.
    if (sections)
        sections->removeProfileByViewId(currentViewId());
}

void ViewWindow::set2DMode()
{
    // Only reports the mode in the status line; no camera or function is changed here.
    notifier.showStatus(tr("Switched to 2D mode - enabled: pan, zoom"), mlInfo);
}

void ViewWindow::set3DMode()
{
    notifier.showStatus(tr("Switched to 3D mode - enabled: rotate, pan, zoom"), mlInfo);
}

// --- saving a view ---

// The picture is taken before the dialog covers the view. A name without the suffix of a
// format gets the chosen one. The file is written beside its place and renamed over it, so
// a failed save leaves an earlier file as it was, and the failure is shown with the file.
void ViewWindow::saveAsImage()
{
    const QImage image = renderer.grabCurrentViewFrameBuffer();
    QStringList formats;
    // This list serves twice: as the filters of the dialog and as the suffixes looked for in the
    // chosen name.
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
        formats << QString::fromLatin1(format);
    QString fileName;
    QString selectedFormat;
    // The conditional yields a temporary, either a copy of the member or a wrapper around
    // askImageFile, and binding it to the const reference keeps it alive to the end of the method.
    const ImageFileChooser& choose = imageFileChooser ? imageFileChooser : ImageFileChooser(askImageFile);
    // Cancelling ends here without a message, and before the output file is set up.
    if (!choose(this, formats, fileName, selectedFormat))
        return;
    // The dot is part of the test and case is ignored: "view.PNG" is kept, while with png selected
    // "viewpng" becomes "viewpng.png" and "view.v2" becomes "view.v2.png".
    const bool hasSuffix = std::any_of(formats.begin(), formats.end(), [&](const QString& format) {
        return fileName.endsWith(QLatin1Char('.') + format, Qt::CaseInsensitive);
    });
    if (!hasSuffix)
        fileName += QLatin1Char('.') + selectedFormat;

    // Stays empty as long as all goes well; otherwise it holds the first failure, which is the one
    // shown.
    QString problem;
    FileReplace::Output file(fileName);
    // Tested before open(), so a missing picture does not start a write.
    if (image.isNull()) {
        problem = tr("there is no view to save");
    } else if (!file.open(QIODevice::WriteOnly)) {
        problem = file.errorString();
    } else {
        // The format follows the final name and not the selected filter: "view.JPG" is written as
        // jpg even if png was selected.
        QImageWriter writer(&file, QFileInfo(fileName).suffix().toLower().toLatin1());
        if (!writer.write(image)) {
            problem = writer.errorString();
            // A partly written picture must not replace the earlier file, so the write is
            // cancelled before commit() is reached.
            file.cancelWriting();
        }
        // commit() runs after a failed write too. The isEmpty() test keeps the writer's message,
        // which names the cause, from being replaced by the file's.
        if (!file.commit() && problem.isEmpty())
            problem = file.errorString();
    }
    // Both values go into one arg() call, so a "%2" inside the file name is shown as it is and not
    // filled in.
    if (!problem.isEmpty())
        notifier.showMessage(MessageKind::Error, tr("Error message"),
                             tr("The view could not be saved as %1: %2").arg(QDir::toNativeSeparators(fileName), problem));
}
