/*
 * Manages a sheet laid over a view: its placement, grid, items, selection, image export and
 * project storage. pageSettings holds the sheet state with an origin and a page-to-global matrix
 * per view; documentState() sets them, and drawing and export work in page millimetres through
 * that matrix. preRender() draws the background and grid, render() the frame and items, and both
 * do nothing unless the page is enabled for that view. Items get a pointer to the shared
 * itemsSettings in addItem(). Item changes mark the sheet's project row as edited, and loading a
 * project lists it as read.
 */
#include "Documents/Document.h"

#include "Cameras/Camera.h"
#include "Common/INotifier.h"
#include "Common/ScopedInfo.h"
#include "Common/SettingsTable.h"
#include "Common/UnsavedWork.h"
#include "Documents/DocItems/Angle.h"
#include "Documents/DocItems/DocItemsFactory.h"
#include "Documents/DocItems/DocText.h"
#include "Documents/DocumentGridManagerImplementation.h"
#include "Documents/IDocumentDialogs.h"
#include "FunctionStack/FunctionContext.h"
#include "FunctionStack/ICrossSectionManager.h"
#include "FunctionStack/IFunctionShell.h"
#include "FunctionStack/IToolViewManager.h"
#include "RenderingEngine/RenderingEngine.h"
#include "Settings/ViewerState.h"
#include "Views/ViewManager.h"

#include <climits>
#include <QAction>
#include <QDebug>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

Document::Document(ViewManager& vm, FunctionContext* ctx, QObject* parent)
    : QObject(parent), viewManager(vm), context(ctx)
{
    auto* painter = new DocumentGridManagerImplementation(this, ctx);
    grid = QSharedPointer<DocumentGridManager>(painter);
    connect(painter, &DocumentGridManager::gridSettingsChanged, this, &Document::gridSettingsChanged);
}

Document::~Document() = default;

namespace {

// The sheet's items changed: its project row holds a change no file keeps yet, and the
// project asks before it goes unsaved.
void itemsChanged()
{
    appstate.project.listRow(ProjectRowKind::Sheet, kSheetRow, ProjectRowState::Edited);
}

} // namespace

void Document::setCoords(const IDocCoords* c)
{
    coords = c;
    // The downcast relies on the constructor having filled grid with this very type; another grid
    // class there would make it undefined. The pointer c is passed on unowned, so it has to
    // outlive its use or be replaced first.
    static_cast<DocumentGridManagerImplementation&>(*grid).setCoords(c);
    for (const DocItemPtr& item : std::as_const(items))
        item->setCoords(c);
}

void Document::repaint()
{
    // Without a context there is no engine to ask, so a changed setting then shows at the next
    // drawing.
    if (context)
        context->getRenderingEngine().repaint();
}

void Document::fullRender(int viewId)
{
    viewManager.requestFullRender(viewId, false);
}

void Document::informPageHidden()
{
    if (context)
        context->getNotifier().showMessage(MessageKind::Information, tr("Vexal Viewer"),
                                           tr("Function requires displayed document."));
}

// --- sheet state ---

bool Document::isPageEnabledForView(int viewId) const
{
    return pageSettings.enabled && pageSettings.viewId == viewId;
}

bool Document::isHiResRenderingInProgress() const
{
    return viewManager.isHiResRenderingInProgress();
}

void Document::placeOrigin(int viewId, const Camera& camera)
{
    const double s = pageSettings.scale, w = pageSettings.horizontalSizeInMM, h = pageSettings.verticalSizeInMM;
    // The origin is the sheet's lower left corner: from the camera origin halfway between the near
    // and far distances against the z axis, then back by half the sheet. A width of 210 mm at
    // scale 0.5 moves it 52.5 units against the x axis, which centres the sheet in the view.
    const CVector3d origin = camera.getOrigin()
        - camera.getZAxis() * ((camera.getNearDistance() + camera.getFarDistance()) * 0.5)
        - camera.getXAxis() * (w * s / 2.0) - camera.getYAxis() * (h * s / 2.0);
    pageSettings.originToView[viewId] = QSharedPointer<CVector3d>::create(origin);
}

void Document::rebuildPageMatrix(int viewId, const Camera& camera)
{
    CMatrix3d m = camera.getCameraToGlobal();
    const QSharedPointer<CVector3d> origin = pageSettings.originToView.value(viewId);
    // The camera's rotation is kept so that the sheet faces the view, but its translation is
    // replaced by the sheet's origin, or by zero for a view without one.
    m.SetTranslation(origin ? *origin : CVector3d());
    CMatrix3d scaling;
    scaling.SetScaling(pageSettings.scale, pageSettings.scale, pageSettings.scale);
    // Scaling is the right-hand factor and so acts first: page millimetres become global units
    // before they are turned and moved. Page point (210, 0) at scale 0.5 lies 105 units along the
    // camera's x axis.
    pageSettings.localMatrixToView[viewId] = QSharedPointer<CMatrix3d>::create(m * scaling);
}

void Document::documentState(bool state, int view, double horizontalsize, double verticalsize, double scale,
                             double widthLineSize, double heightLineSize, bool stateScaleLines, double mmPointSize)
{
    // Recorded before the check, so it changes even when the view is missing or cannot carry a
    // sheet; pageSettings then stays as it was.
    currentViewId = view;
    const ViewPtr v = viewManager.getView(view);
    if (!v || !isDocumentViewId(view))
        return;
    pageSettings.viewId = view;
    // The scale is true in the active system's unit: at 1:500 a page mm spans 0.5 m, which is
    // 1.64 units of a system in feet.
    const double newScale = scale / 1000.0 / appstate.coordInfo.linearUnit().pageMetres();
    // The sizes arrive in centimetres: 21.0 becomes 210 mm.
    const double width = horizontalsize * 10.0, height = verticalsize * 10.0;
    grid->setLineSize(widthLineSize, heightLineSize);
    grid->setVisible(stateScaleLines);
    bool place = false;
    // Locking and projection change only when the page is switched on or off. A call with the same
    // state just updates the settings and leaves the sheet where it lies.
    if (state != pageSettings.enabled) {
        if (state) {
            if (context)
                context->getShell().lockCameraRotation(view);
            v->camera->lockRotation(true);
            v->camera->setProjection(CAMERA_PROJECTION_ORTHO);
        } else {
            if (context)
                context->getShell().unlockCameraRotation(view);
            v->camera->lockRotation(false);
        }
        place = true;
    }
    pageSettings.enabled = state;
    // Compared before the assignments below, which overwrite the old values and would make both
    // tests come out equal.
    const bool needsFullRender = mmPointSize != pageSettings.pointSizeInMM || newScale != pageSettings.scale;
    pageSettings.horizontalSizeInMM = width;
    pageSettings.verticalSizeInMM = height;
    pageSettings.scale = newScale;
    pageSettings.pointSizeInMM = mmPointSize;
    if (state) {
        // The z axis has no height component exactly when the view looks horizontally, and
        // external coordinates are switched on for that case alone.
        if (v->camera->getZAxis().m_Z != 0.0)
            emit deactiveExternalCoords();
        else
            emit activeExternalCoords();
        // A sheet that already has an origin keeps it, so a new size or scale grows the page from
        // its lower left corner and does not centre it again.
        if (place || !pageSettings.originToView.value(view))
            placeOrigin(view, *v->camera);
        rebuildPageMatrix(view, *v->camera);
    }
    itemsSettings.pageScale = newScale;
    itemsSettings.fontSize = float(standardGridFontSize * kPointToMM);
    repaint();
    if (needsFullRender)
        fullRender(currentViewId);
}

void Document::disablePage(int idView)
{
    if (idView != pageSettings.viewId)
        return;
    // The rotation stays locked while a cross section clips this view. Without a context there is
    // no section to ask about, and the camera is unlocked.
    if (pageSettings.enabled
        && (!context || context->getCrossSectionManager().getCrossSectionClippingPlanesInExternalCoords(idView).isEmpty())) {
        if (context)
            context->getShell().unlockCameraRotation(idView);
        if (const ViewPtr v = viewManager.getView(idView))
            v->camera->lockRotation(false);
    }
    // Cleared after the test above, which needs the old value to know whether this page held the
    // lock.
    pageSettings.enabled = false;
    emit disableCheckBoxDocWindow(false);
}

void Document::viewIsUnlocked(int viewId)
{
    // Unlocking a view that does not carry the sheet leaves the sheet alone.
    if (isPageEnabledForView(viewId))
        emit disableDocument();
}

CVector3d Document::getPageOrigin(int viewId) const
{
    // value() returns a null pointer for a view without a matrix, so the caller gets the zero
    // point and no entry is added.
    const QSharedPointer<CMatrix3d> m = pageSettings.localMatrixToView.value(viewId);
    return m && isDocumentViewId(viewId) ? m->GetTranslation() : CVector3d();
}

void Document::setPageOrigin(int viewId, CVector3d newOrigin)
{
    if (!isDocumentViewId(viewId))
        return;
    // operator[] adds an empty entry for a new view, and the reference lets the matrix be created
    // in place.
    QSharedPointer<CMatrix3d>& m = pageSettings.localMatrixToView[viewId];
    if (!m)
        m = QSharedPointer<CMatrix3d>::create();
    m->SetTranslation(newOrigin);
    // The origin is stored beside the matrix because rebuildPageMatrix() takes the translation
    // from here; without it the next rebuild would undo the move.
    QSharedPointer<CVector3d>& origin = pageSettings.originToView[viewId];
    if (origin)
        *origin = newOrigin;
    else
        origin = QSharedPointer<CVector3d>::create(newOrigin);
}

int Document::getFontPixelSize(int fontPointSize, const DocView& view) const
{
    // Points become page millimetres, then global units, then pixels. Text 3.5 mm high at scale
    // 0.5 and 0.05 units per pixel gives 35 pixels.
    return qRound(kPointToMM * fontPointSize * pageSettings.scale / view.pixelSize);
}

void Document::clearDocument()
{
    // Only the origins go. The matrices stay until the next rebuild, and documentState() places
    // the sheet anew because it finds no origin.
    pageSettings.originToView.clear();
}

void Document::clearProject()
{
    // Comes first because disablePage() needs the page still enabled and its view id in order to
    // release the camera.
    if (pageSettings.enabled)
        disablePage(pageSettings.viewId);
    // selectedItem is a shared pointer and would keep a removed item alive after the list is
    // emptied.
    clearSelection();
    items.clear();
    // Left in place, these would be written into the next project saved.
    m_unreadItems.clear();
    appstate.project.removeRow(ProjectRowKind::Sheet, kSheetRow); // the project they belonged to is gone
    clearDocument();
    repaint();
}

void Document::resetDocument(int viewId)
{
    const ViewPtr v = viewManager.getView(viewId);
    if (!v || !isDocumentViewId(viewId))
        return;
    // The order matters: the matrix reads the origin that placeOrigin() has just stored.
    placeOrigin(viewId, *v->camera);
    rebuildPageMatrix(viewId, *v->camera);
}

void Document::resetDocument()
{
    if (!pageSettings.enabled) {
        informPageHidden();
        return;
    }
    // A sorted copy of the keys, since resetDocument(id) writes to the same container during the
    // loop. The page is enabled for a single view, so at most one id passes the test.
    QList<int> ids = pageSettings.originToView.keys();
    std::sort(ids.begin(), ids.end());
    for (int id : ids) {
        if (viewManager.getView(id) && isPageEnabledForView(id)) {
            resetDocument(id);
            repaint();
        }
    }
}

void Document::refreshCurrentPage()
{
    if (pageSettings.enabled && viewManager.getView(pageSettings.viewId))
        fullRender(pageSettings.viewId);
}

// --- items and selection ---

void Document::addItem(DocItemPtr item)
{
    if (!item)
        return;
    // Items hold a pointer to the shared settings, so a later change of colour or font reaches
    // them without a loop over the list.
    item->setDefaultSettings(&itemsSettings);
    item->setCoords(coords);
    // Texts go to the front, where selectItem() starts its search, so a text is picked before a
    // line that runs under it. The drawing runs in the same order, which puts other items over the
    // texts.
    if (item.dynamicCast<DocText>())
        items.prepend(item);
    else
        items.append(item);
    // This also runs while a project is loaded, which is why readFromSettings() lists the row as
    // read once its loop is done.
    itemsChanged();
}

// Taken by value on purpose of the call in deleteSelectedItem(): it passes selectedItem itself,
// and through a reference the clear() below would empty the argument before removeOne() uses it.
void Document::removeItem(DocItemPtr item)
{
    if (item == selectedItem)
        selectedItem.clear();
    if (items.removeOne(item))
        itemsChanged();
}

bool Document::selectItem(const CVector3d& pointerCoords, IToolView& view)
{
    return selectItem(pointerCoords, DocView(view));
}

bool Document::selectItem(const CVector3d& pointerCoords, const DocView& view)
{
    // Dropped before the search, so a click that hits nothing ends the old selection.
    clearSelection();
    // The first hit in list order wins, even if a later item lies closer to the pointer.
    for (const DocItemPtr& item : std::as_const(items)) {
        if (item->checkHit(pointerCoords, view)) {
            selectedItem = item;
            item->setHighlight(true);
            break;
        }
    }
    // Asked for on a miss too, because the previous item may have lost its highlight.
    if (context)
        context->getViewManager().requestFullRender(view.viewId, false);
    return !selectedItem.isNull();
}

void Document::clearSelection()
{
    if (selectedItem)
        selectedItem->setHighlight(false);
    selectedItem.clear();
}

void Document::deleteSelectedItem()
{
    if (!selectedItem)
        return;
    removeItem(selectedItem);
    viewManager.requestFullRenderAllViews(false);
}

bool Document::clearDocumentElements()
{
    // False means that nothing was deleted, because the page is hidden or the user declined. An
    // already empty sheet counts as success and asks nothing.
    if (!pageSettings.enabled) {
        informPageHidden();
        return false;
    }
    // Those of kinds this version does not draw go with the others.
    if (items.isEmpty() && m_unreadItems.isEmpty())
        return true;
    // Items the project does not hold yet go only when the user says so, as every discard.
    if (!appstate.project.unsavedWork(DiscardingAction::DeleteSheetItems).isEmpty()) {
        // One question or the other is asked, never both: mayDiscard() when there is unsaved work,
        // the plain confirmation otherwise. With no dialogs set, the plain one is skipped and the
        // items go.
        if (!appstate.project.mayDiscard(DiscardingAction::DeleteSheetItems))
            return false;
    } else if (dialogs && !dialogs->askOkCancel(tr("Vexal Viewer"), tr("Do you want to delete all items ?"))) {
        return false;
    }
    items.clear();
    m_unreadItems.clear();
    // An emptied sheet is a change as well, since the project file still holds the old items.
    itemsChanged();
    repaint();
    return true;
}

// --- appearance ---

void Document::setBackgroundColor(QColor color)
{
    pageSettings.backgroundColor = color;
    repaint();
}

void Document::setItemsVisibility(bool visible)
{
    // Hides the items alone; render() still draws the grid frame and the page outline.
    itemsSettings.enabled = visible;
    repaint();
}

void Document::setPointMask(bool state)
{
    grid->setPointMaskState(state);
}

void Document::setDecimalPlacesMeasure(int measure)
{
    itemsSettings.decimalPlaces = measure;
    repaint();
}

void Document::setElementsFont(QFont font)
{
    itemsSettings.textFont = font;
    // A font sized in pixels reports a point size of -1, and the last known size is then put back
    // into it. A fractional size is cut for pointFontSize: 10.5 is kept as 10.
    if (font.pointSizeF() > 0)
        itemsSettings.pointFontSize = int(font.pointSizeF());
    else
        itemsSettings.textFont.setPointSize(itemsSettings.pointFontSize);
}

void Document::setElementColor(QColor color)
{
    itemsSettings.lineColor = color;
    fullRender(currentViewId);
}

void Document::setElementsHighlight(QColor color)
{
    itemsSettings.highlightColor = color;
    fullRender(currentViewId);
}

void Document::setMeasureLineWidth(double value)
{
    itemsSettings.lineWidth = value;
    repaint();
}

void Document::setTextElementColor(QColor textColor, QColor textBackColor)
{
    itemsSettings.textColor = textColor;
    itemsSettings.textBackgroundColor = textBackColor;
    repaint();
}

void Document::setDecimalPlacesGrid(int horizontal, int vertical)
{
    grid->setDecimalPlacesGrid(horizontal, vertical);
    repaint();
}

void Document::setIntervalHorizontal(int interval)
{
    grid->setIntervalHorizontal(interval);
    repaint();
}

void Document::setIntervalVertical(int interval)
{
    grid->setIntervalVertical(interval);
    repaint();
}

// --- drawing ---

void Document::preRender(RenderingEngine& engine, View& view)
{
    const DocView docView(view);
    if (!isPageEnabledForView(docView.viewId))
        return;
    ScopedInfo scope(QStringLiteral("Document::preRender"));
    // Background and grid are drawn whatever the depth at which the sheet lies, and the test is
    // switched on again before returning.
    engine.disableDepthTest();
    grid->renderPageBackground(engine, docView, pageSettings);
    renderGrid(engine, docView);
    engine.enableDepthTest();
}

void Document::renderGrid(RenderingEngine& engine, const DocView& view)
{
    // Set here because the engine keeps the width of whatever was drawn before.
    engine.setLineWidth(1.0f);
    grid->render(engine, view, pageSettings);
}

void Document::render(RenderingEngine& engine, View& view)
{
    const DocView docView(view);
    if (!isPageEnabledForView(docView.viewId))
        return;
    ScopedInfo scope(QStringLiteral("Document::render"));
    itemsSettings.fontSize = float(standardGridFontSize * kPointToMM);
    // Sized in pixels for this view while it draws; the settings keep their points.
    const QFont keptFont = itemsSettings.textFont;
    // QFont holds either a pixel or a point size, so setting pixels loses the points. That is why
    // the font is copied beforehand and put back at the end.
    const int fontPixels = getFontPixelSize(itemsSettings.pointFontSize, docView);
    // Far zoomed out the size can round to 0, which QFont does not accept; the font then keeps its
    // point size.
    if (fontPixels > 0)
        itemsSettings.textFont.setPixelSize(fontPixels);
    engine.disableDepthTest();
    // Later drawing covers earlier drawing with the depth test off, so the order is blank area,
    // grid frame, outline, then items.
    grid->drawBlankPointArea(engine, docView, pageSettings);
    grid->drawGridFrame(engine, docView, pageSettings);
    // The outline is one pixel wide (a width of 0 is not an OpenGL width).
    engine.setLineWidth(1.0f);
    renderPageFrame(engine, docView);
    engine.disableDepthTest();
    if (itemsSettings.enabled) {
        const bool hiRes = isHiResRenderingInProgress();
        // A copy of the list, cheap through Qt's implicit sharing, keeps the loop valid if items
        // changes while one of them is drawn.
        const QList<DocItemPtr> drawn = items;
        for (const DocItemPtr& item : drawn) {
            if (item->hasCustomSettings()) {
                // Items with settings of their own do not see the font prepared above, so theirs
                // is sized here. The size is derived from pointFontSize at every drawing, so
                // pixels from an earlier zoom do not carry over.
                ItemsSettings own = item->getSettings();
                own.fontSize = float(own.pointFontSize * kPointToMM);
                const int pixels = qRound(pageSettings.scale * own.fontSize / docView.pixelSize);
                if (pixels > 0)
                    own.textFont.setPixelSize(pixels);
                item->setCustomSettings(own);
            }
            item->render(engine, docView, hiRes);
        }
    }
    // Without this the pixel size of the view drawn last would remain in the shared settings and
    // be saved with the project.
    itemsSettings.textFont = keptFont;
    engine.enableDepthTest();
}

void Document::renderPageFrame(RenderingEngine& engine, const DocView& view)
{
    const QSharedPointer<CMatrix3d> matrix = pageSettings.localMatrixToView.value(view.viewId);
    if (!pageSettings.enabled || !matrix || !isDocumentViewId(view.viewId))
        return;
    const QColor bg = pageSettings.backgroundColor;
    // Each channel is 100 darker than the background and stops at 0: (50, 200, 120) gives (0, 100,
    // 20).
    const QColor frame(std::max(0, bg.red() - 100), std::max(0, bg.green() - 100), std::max(0, bg.blue() - 100));
    // Three screen pixels in page millimetres, so the shadow looks equally wide at any zoom: 0.05
    // units per pixel at scale 0.5 gives 0.3 mm.
    const double d = 3.0 * view.pixelSize / pageSettings.scale;
    const double w = pageSettings.horizontalSizeInMM, h = pageSettings.verticalSizeInMM;
    const auto build = [&](const QList<QPointF>& points) {
        VertexDataBuilderPtr builder = engine.getVertexDataBuilder(int(points.size()));
        for (const QPointF& p : points)
            builder->xyz(float(p.x()), float(p.y()), 0.0f).rgba(frame);
        return engine.createVertexBuffer(builder);
    };
    // Two strips of two triangles each: one below the sheet, starting d to the right of its
    // corner, and one along the right edge, ending d below the top. Together they look like a
    // shadow cast down and to the right.
    const VertexBufferPtr shadow = build({QPointF(d, -d), QPointF(w + d, -d), QPointF(d, 0), QPointF(w + d, -d),
                                          QPointF(w + d, 0), QPointF(d, 0), QPointF(w, 0), QPointF(w + d, 0),
                                          QPointF(w, h - d), QPointF(w + d, 0), QPointF(w + d, h - d),
                                          QPointF(w, h - d)});
    const VertexBufferPtr outline = build({QPointF(0, 0), QPointF(w, 0), QPointF(w, 0), QPointF(w, h), QPointF(w, h),
                                           QPointF(0, h), QPointF(0, h), QPointF(0, 0)});
    engine.enterLocalCoordinateSystem(matrix->m_Matrix);
    // The counts are primitives, not vertices: 12 vertices make 4 triangles and 8 make 4 lines.
    // Adding a corner above means changing them as well.
    engine.drawTriangles(shadow, 4);
    engine.drawLines(outline, 4);
    engine.exitLocalCoordinateSystem();
}

// --- export ---

QString Document::exportFileName(const QString& chosen, const QString& filter)
{
    // The patterns of the filter, "TIFF (*.tif *.tiff)": a name ending in one of them keeps
    // it (in any case: the writer reads the suffix so), any other gets the filter's own.
    const qsizetype open = filter.indexOf(QLatin1Char('('));
    const qsizetype close = filter.indexOf(QLatin1Char(')'), open + 1);
    if (open >= 0 && close > open) {
        // With the filter "TIFF (*.tif *.tiff)", "plan.TIF" is returned unchanged, "plan" becomes
        // "plan.tiff" and "plan.png" becomes "plan.png.tiff". mid(1) keeps the dot, so a name that
        // merely ends in the letters "tif" does not match.
        const QStringList patterns = filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& pattern : patterns)
            if (pattern.startsWith(QLatin1String("*.")) && pattern.size() > 2
                && chosen.endsWith(pattern.mid(1), Qt::CaseInsensitive))
                return chosen;
    }
    if (filter.contains(QLatin1String("PNG")))
        return chosen + QStringLiteral(".png");
    if (filter.contains(QLatin1String("BMP")))
        return chosen + QStringLiteral(".bmp");
    if (filter.contains(QLatin1String("JPG")))
        return chosen + QStringLiteral(".jpg");
    if (filter.contains(QLatin1String("TIF")))
        return chosen + QStringLiteral(".tiff");
    // The fallback for a filter that names none of the formats above, as well as the DXF case.
    return chosen + QStringLiteral(".dxf");
}

void Document::copyToClipboard()
{
    if (!pageSettings.enabled) {
        informPageHidden();
        return;
    }
    const ViewPtr v = viewManager.getView(pageSettings.viewId);
    const QSharedPointer<CMatrix3d> matrix = pageSettings.localMatrixToView.value(pageSettings.viewId);
    // The matrix exists once the page has been placed in this view, and without dialogs there is
    // no way to get a file name.
    if (!v || !matrix || !dialogs)
        return;
    // One export at a time: a second one would be dropped after its name was asked.
    if (isHiResRenderingInProgress()) {
        if (context)
            context->getNotifier().showMessage(MessageKind::Information, tr("Vexal Viewer"),
                                               tr("The document image is still being saved; try again when it is "
                                                  "finished."));
        return;
    }
    QString filter;
    QString name = dialogs->saveFileName(tr("Save document image / data"), appstate.viewFileLastDir,
                                         QStringLiteral("PNG (*.png);;BMP (*.bmp);;JPG (*.jpg);;TIFF (*.tif *.tiff);;DXF (*.dxf)"),
                                         filter);
    if (name.isEmpty())
        return;
    // The file dialog asked about the name as typed; a suffix added here may name another
    // file, which is not replaced unasked, nor is a file of the project's.
    const QString chosen = name;
    name = exportFileName(name, filter);
    // The second argument is true when no suffix was added, which means the file dialog has
    // already asked about this exact name.
    if (!appstate.project.mayReplace(name, name == chosen))
        return;
    // Takes page millimetres through global to camera coordinates, in which the export rectangle
    // is given.
    const CMatrix3d pageToCamera = v->camera->getGlobalToCamera() * *matrix;
    const double w = pageSettings.horizontalSizeInMM, h = pageSettings.verticalSizeInMM;
    SDoubleRect rect{};
    bool first = true;
    // The box is taken over all four corners, so it encloses the sheet even if the sheet is turned
    // within the view.
    for (const CVector3d& corner : {CVector3d(0, 0, 0), CVector3d(w, 0, 0), CVector3d(w, h, 0), CVector3d(0, h, 0)}) {
        const CVector3d c = pageToCamera * corner;
        // The first corner sets all four bounds; starting from zeros would stretch the box to the
        // camera's axis.
        if (first) {
            rect.m_XMin = rect.m_XMax = c.m_X;
            rect.m_YMin = rect.m_YMax = c.m_Y;
            first = false;
        }
        rect.m_XMin = std::min(rect.m_XMin, c.m_X);
        rect.m_XMax = std::max(rect.m_XMax, c.m_X);
        rect.m_YMin = std::min(rect.m_YMin, c.m_Y);
        rect.m_YMax = std::max(rect.m_YMax, c.m_Y);
    }
    const double dot = 25.4 / kExportDotsPerInch;
    // The difference of two transformed points cancels the translation and leaves the size of one
    // dot: 0.1 mm at scale 0.5 gives 0.05 units.
    const double pixelSize = (pageToCamera * CVector3d(dot, 0, 0) - pageToCamera * CVector3d(0, 0, 0)).GetLength();
    // SIGNAL() is matched as text at run time, so renaming updatePageRenderingProgress would lose
    // the progress reports without a compile error.
    viewManager.beginHiResRendering(name, pageSettings.viewId, rect, pixelSize, dot, this,
                                    SIGNAL(updatePageRenderingProgress(int)));
}

// --- tool bar ---

QList<QAction*> Document::createActions(const std::function<QIcon(const QString&)>& icon)
{
    // Takes the member pointer by reference, so one call both fills the member and returns the
    // action for the list. The document is the parent and deletes the actions with itself.
    const auto make = [&](QAction*& member, const QString& text, const char* file) {
        member = new QAction(icon ? icon(QStringLiteral(":/icons/doc/tlo_ciemne/") + QLatin1String(file)) : QIcon(),
                             text, this);
        return member;
    };
    QList<QAction*> actions;
    actions << make(ActionAltitudePoint, tr("Place altitude point"), "51_marker-wysokosciowy.png");
    ActionAltitudePoint->setToolTip(ActionAltitudePoint->text());
    actions << make(ActionLenghtHorizontal, tr("Length horizontal"), "53_pomiar-dlugosci-poziomej.png")
            << make(ActionLenghtVertical, tr("Length vertical"), "54_pomiar-dlugosci-pionowej.png")
            << make(ActionLenghtDirect, tr("Length direct"), "55_pomiar-dlugosci-skosnej.png")
            << make(ActionSolidLine, tr("Solid line"), "79_solid-line.png")
            << make(ActionDottedLine, tr("Dotted line"), "80_dotted-line.png")
            << make(ActionMeasureAngle, tr("Measure angle (three points)"), "61_angle3points.png")
            << make(ActionMeasureAngleVertical, tr("Measure angle to vertical plane"), "62_angle-vertical_surface.png")
            << make(ActionMeasureAngleHorizntal, tr("Measure angle to horizontal plane"),
                    "63_angle-horizontal_surface.png")
            << make(ActionMeasureAngleTwoVectors, tr("Measure angle between two vectors"), "64_angle-vectors.png")
            << make(ActionAddText, tr("Place text"), "87-add-text.png");
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    actions << separator;
    actions << make(ActionEditText, tr("Edit text"), "89-edit-text.png")
            << make(ActionMoveText, tr("Move text"), "86-move-text.png")
            << make(ActionDeletePageMarker, tr("Delete item"), "56_usun-pomiar-dlugosci.png")
            << make(ActionClearElements, tr("Clear items"), "67_clear-elements.png")
            << make(ActionMoveSheet, tr("Move sheet"), "57_przesuwanie-kartki.png")
            << make(ActionReset, tr("Reset sheet"), "65_reset_sheet.png")
            << make(ActionRender, tr("Save document image"), "66_generate-bitmap.png");
    // The page tools connect themselves to their actions and enable them.
    for (QAction* a : {ActionAltitudePoint, ActionLenghtHorizontal, ActionLenghtVertical, ActionLenghtDirect,
                       ActionSolidLine, ActionDottedLine, ActionMeasureAngle, ActionMeasureAngleVertical,
                       ActionMeasureAngleHorizntal, ActionMeasureAngleTwoVectors, ActionAddText, ActionEditText,
                       ActionMoveText, ActionDeletePageMarker, ActionMoveSheet})
        a->setEnabled(false);
    // These three are handled by the document itself, which is why they are absent from the
    // disabled list above.
    connect(ActionClearElements, &QAction::triggered, this, [this] { clearDocumentElements(); });
    // qOverload<>() picks the resetDocument() without arguments, the one that checks that the page
    // is shown.
    connect(ActionReset, &QAction::triggered, this, qOverload<>(&Document::resetDocument));
    connect(ActionRender, &QAction::triggered, this, &Document::copyToClipboard);
    return actions;
}

// --- project file ---

void Document::writeToSettings(QSettings& qs)
{
    // Written with its full path before the group opens; inside the group the prefix would be
    // added twice and the reader would not find the key.
    qs.setValue("Document/currentViewId", currentViewId);
    qs.beginGroup("Document");
    pageSettings.writeToSettings(qs);
    itemsSettings.writeToSettings(qs);
    // The size covers both lists, because the unread items follow the drawn ones in the same
    // array.
    qs.beginWriteArray("Items", int(items.size() + m_unreadItems.size()));
    for (int i = 0; i < items.size(); ++i) {
        qs.setArrayIndex(i);
        qs.setValue("type", items[i]->typeName());
        items[i]->writeToSettings(qs);
    }
    // Then those this version does not draw, as the project had them.
    for (int i = 0; i < m_unreadItems.size(); ++i) {
        // Numbering goes on after the drawn items: with 3 of those, 2 unread ones take indices 3
        // and 4.
        qs.setArrayIndex(int(items.size()) + i);
        for (const auto& [key, value] : m_unreadItems[i])
            qs.setValue(key, value);
    }
    qs.endArray();
    qs.endGroup();
    // Called after the group is closed, as in readFromSettings(); moving one of the two calls into
    // the group would change the path of the grid's keys.
    grid->writeToSettings(qs);
}

void Document::readFromSettings(QSettings& qs)
{
    qDebug() << "Document::readFromSettings";
    clearDocument();
    // A project's items replace those of the one before, whatever the file holds.
    clearSelection();
    items.clear();
    m_unreadItems.clear();
    appstate.project.removeRow(ProjectRowKind::Sheet, kSheetRow);
    // A project without this key stores no sheet: the old items are gone by now, and the page
    // settings stay as they are.
    if (!qs.contains("Document/currentViewId"))
        return;
    currentViewId = int(SettingsIO::wholeNumber(qs, "Document/currentViewId", INT_MIN, INT_MAX).value_or(currentViewId));
    // Remembered before pageSettings is overwritten, so that the view of the previous sheet can be
    // released further down.
    const bool wasShown = pageSettings.enabled;
    const int shownView = pageSettings.viewId;
    qs.beginGroup("Document");
    pageSettings.readFromSettings(qs);
    itemsSettings.readFromSettings(qs);
    // As many as the project holds, whatever size it claims.
    const int n = SettingsIO::beginReadArray(qs, "Items");
    int unnumbered = 0;
    for (int i = 0; i < n; ++i) {
        qs.setArrayIndex(i);
        // A kind of a later version (or none), or an item with a value that is no number:
        // kept as it was, the sheet saves it back, never drawn from zeros.
        const auto keepUnread = [&] {
            // allKeys() lists keys relative to the current array entry, nested ones included, so
            // writeToSettings() can put them back under another index. An entry without keys is
            // dropped.
            QList<QPair<QString, QVariant>> keys;
            for (const QString& key : qs.allKeys())
                keys.append({key, qs.value(key)});
            if (!keys.isEmpty())
                m_unreadItems.append(keys);
        };
        const DocItemPtr item = DocItemsFactory::create(qs.value("type").toString());
        if (!item) {
            keepUnread();
            continue;
        }
        // The count runs on for the whole file, so only a rise across this one read shows that the
        // item itself held a bad number.
        const int refusedBefore = SettingsIO::refusedNumberCount(qs);
        item->readFromSettings(qs);
        if (SettingsIO::refusedNumberCount(qs) != refusedBefore) {
            keepUnread();
            ++unnumbered;
            continue;
        }
        const QSharedPointer<Angle> angle = item.dynamicCast<Angle>();
        if (angle && !angle->isComplete())
            continue; // an angle needs its four segment points
        // Gives the item the shared settings and coordinates, as for one drawn by hand.
        addItem(item);
    }
    qs.endArray();
    qs.endGroup();
    // What the project holds: the sheet is its row while it holds items.
    if (!items.isEmpty() || !m_unreadItems.isEmpty())
        appstate.project.listRow(ProjectRowKind::Sheet, kSheetRow, ProjectRowState::Read);
    else
        appstate.project.removeRow(ProjectRowKind::Sheet, kSheetRow);
    // m_unreadItems holds both sorts, so the difference is the number of unknown kinds: 5 unread
    // with 2 unnumbered reports 3 here and 2 below.
    if (m_unreadItems.size() > unnumbered && context)
        context->getNotifier().showStatus(
            tr("%n item(s) of the sheet are of a kind this version does not draw: the project keeps them as they were",
               nullptr, int(m_unreadItems.size()) - unnumbered),
            mlWarning);
    if (unnumbered > 0 && context)
        context->getNotifier().showStatus(
            tr("%n item(s) of the sheet hold a value that is no number: they are not drawn, the project keeps them "
               "as they were",
               nullptr, unnumbered),
            mlWarning);
    emit itemsSettingsChanged(itemsSettings);
    grid->readFromSettings(qs);
    emit pageSettingsChanged(pageSettings);
    if (pageSettings.enabled && !isDocumentViewId(pageSettings.viewId))
        pageSettings.enabled = false;
    // The old view is released when the new project hides the page or shows it elsewhere. If the
    // same view shows it again, the lock simply stays.
    if (wasShown && (!pageSettings.enabled || shownView != pageSettings.viewId)) {
        if (const ViewPtr old = viewManager.getView(shownView)) {
            if (context)
                context->getShell().unlockCameraRotation(shownView);
            old->camera->lockRotation(false);
        }
    }
    if (pageSettings.enabled) {
        // The sheet lies where it was kept: its view is locked and its matrix rebuilt.
        itemsSettings.pageScale = pageSettings.scale;
        if (const ViewPtr v = viewManager.getView(pageSettings.viewId)) {
            if (context)
                context->getShell().lockCameraRotation(pageSettings.viewId);
            v->camera->lockRotation(true);
            v->camera->setProjection(CAMERA_PROJECTION_ORTHO);
            // Uses the origin read from the project and does not call placeOrigin(), which would
            // centre the sheet again. The axes come from the camera as it is now, so its
            // orientation has to be restored before this runs.
            rebuildPageMatrix(pageSettings.viewId, *v->camera);
        }
        emit documentShownInProject();
    }
}
