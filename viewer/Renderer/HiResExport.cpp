/*
 * Runs an export as a chain of steps on the event loop. begin checks and allocates; then, for each
 * tile, renderNextTileOrFinish asks the loading layers, layersArrived waits for them, drawTile
 * draws what lies under the points and requests the points, processRenderingPortion draws these as
 * they come, and tilePortionsDone adds the upper layers and copies the tile into the image. The
 * flags running, waitingForLayers and awaitingPortions tell which step is due, so an arrival,
 * timeout or end of portions that nobody awaits is ignored. finish ends completed and abandoned
 * exports alike.
 */
#include "Renderer/HiResExport.h"

#include "Common/MemManager.h"
#include "Renderer/DxfProcessor.h"
#include "Renderer/PrintImageWriter.h"
#include "Renderer/Renderer.h"
#include "RenderingEngine/RenderingEngine.h"
#include "RenderingEngine/ImageOnOneThread.h"
#include "RenderingEngine/RenderingPortionDataFeed.h"
#include "Settings/ViewerState.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

void hiResOutputSize(const SDoubleRect& rect, double pixelSize, qint64& width, qint64& height)
{
    // Bounded before the conversion, so that an absurd request stays a large number.
    const auto side = [pixelSize](double extent) {
        // Rounding up keeps the last partial pixel: an extent of 10.2 at a pixel size of 0.5 gives
        // ceil(20.4) = 21. A reversed rectangle gives zero or less, which the callers refuse.
        return qint64(std::min(std::ceil(extent / pixelSize), 9.0e15));
    };
    width = side(rect.m_XMax - rect.m_XMin);
    height = side(rect.m_YMax - rect.m_YMin);
}

QList<HiResRenderingTile> planHiResTiles(const SDoubleRect& rect, double pixelSize, int tileSide, qint64& width,
                                         qint64& height)
{
    hiResOutputSize(rect, pixelSize, width, height);
    QList<HiResRenderingTile> tiles;
    if (width <= 0 || height <= 0 || tileSide <= 0)
        return tiles;
    // Division rounded up: 2500 pixels in tiles of 1024 make (2500 + 1023) / 1024 = 3 columns.
    const qint64 columns = (width + tileSide - 1) / tileSide;
    const qint64 rows = (height + tileSide - 1) / tileSide;
    for (qint64 h = 0; h < rows; ++h) {
        for (qint64 w = 0; w < columns; ++w) {
            HiResRenderingTile t;
            t.pixelRect.m_XMin = int(w * tileSide);
            t.pixelRect.m_YMin = int(h * tileSide);
            // The last of those 3 columns is 2500 % 1024 = 452 wide. A remainder of 0 means that
            // the last tile is a full one: 2048 pixels make two columns of 1024, not one of width
            // 0.
            t.pixelRect.m_XMax = t.pixelRect.m_XMin + ((w == columns - 1 && width % tileSide) ? int(width % tileSide) : tileSide);
            t.pixelRect.m_YMax = t.pixelRect.m_YMin + ((h == rows - 1 && height % tileSide) ? int(height % tileSide) : tileSide);
            // Computed from the pixel edges, not by adding up tile widths, so neighbouring tiles
            // get the same value for their shared edge. As the size was rounded up, the last tile
            // may reach past the rectangle by less than a pixel: 21 pixels of 0.5 cover 10.5 for
            // an extent of 10.2.
            t.rect.m_XMin = rect.m_XMin + t.pixelRect.m_XMin * pixelSize;
            t.rect.m_XMax = rect.m_XMin + t.pixelRect.m_XMax * pixelSize;
            t.rect.m_YMin = rect.m_YMin + t.pixelRect.m_YMin * pixelSize;
            t.rect.m_YMax = rect.m_YMin + t.pixelRect.m_YMax * pixelSize;
            tiles.append(t);
        }
    }
    return tiles;
}

HiResExport::HiResExport(Renderer& renderer, MemoryProbe probe)
    : renderer(renderer), freeMemory(probe ? std::move(probe) : MemoryProbe([] {
          return MemManager().GetAvailableMemory();
      }))
{
    layersTimeout.setSingleShot(true);
    layersTimeout.setInterval(kLayersTimeoutMs);
    connect(&layersTimeout, &QTimer::timeout, this, [this] {
        if (!running || !waitingForLayers)
            return;
        // Cleared before drawing, so that a layer arriving from now on does not schedule the same
        // tile again.
        waitingForLayers = false;
        // Taken before the list grows, so the message is not repeated once the list holds a layer.
        const bool saidBefore = !layersGivenUp.isEmpty();
        for (const ILoadingLayer* layer : this->renderer.loadingLayers())
            if (!layer->isSettled(*hiResTileView) && !layersGivenUp.contains(layer))
                layersGivenUp << layer;
        if (!saidBefore)
            emit infoMessage(tr("A part of the document image was drawn before all of its layers had loaded."));
        drawTile();
    });
}

HiResExport::~HiResExport()
{
    // The layers' callbacks capture this object, so they must be taken off when it goes in
    // mid-export; otherwise finish has already done so.
    if (running)
        setArrivalCallbacks(false);
}

void HiResExport::setArrivalCallbacks(bool on)
{
    for (ILoadingLayer* layer : renderer.loadingLayers())
        layer->setArrivalCallback(on ? std::function<void()>([this] { layersArrived(); }) : std::function<void()>());
}

CVector3d HiResExport::getGlobalOrigin() const
{
    return renderer.getGlobalOrigin();
}

bool HiResExport::begin(const QString& outputFileName, int exportedViewId, const SDoubleRect& rect, double pixel,
                        double mmPixel)
{
    ViewPtr source = renderer.getView(exportedViewId);
    RenderingEngine* engine = renderer.renderingEngine;
    // The first test keeps a second call from disturbing an export under way. Written as !(pixel >
    // 0.0), the last one refuses NaN as well as zero and negative sizes.
    if (running || !source || !engine || !(pixel > 0.0))
        return false;
    const int side = engine->getMaxRenderingBufferSize();
    qint64 w = 0, h = 0;
    hiResOutputSize(rect, pixel, w, h);
    // The output is sized by what the user typed: it must fit the memory (and a picture's
    // limits) before anything is made.
    if (w <= 0 || h <= 0) {
        emit infoMessage(tr("The image has no size: the sheet's width or height is 0."));
        return false;
    }
    // Multiplied as doubles, because each side can be as large as 9e15 here and the product would
    // overflow qint64. For example, 20000 x 10000 pixels need 800000000 bytes, about 763 MB.
    const double megabytes = double(w) * double(h) * 4.0 / (1024.0 * 1024.0);
    const quint64 available = freeMemory();
    // A row takes 4 bytes a pixel and its length must fit an int, hence the limit on the width;
    // the height must fit an int too, for the casts below. With the free memory unknown (0) the
    // memory test is skipped, and the null check after the allocation is what remains.
    if (w > 0x7fffffff / 4 || h > 0x7fffffff
        || (available > 0 && double(w) * double(h) * 4.0 > double(available))) {
        emit infoMessage(tr("The image of %1 x %2 pixels (%3 MB) does not fit the free memory (%4 MB).")
                             .arg(w)
                             .arg(h)
                             .arg(megabytes, 0, 'f', 0)
                             .arg(double(available) / (1024.0 * 1024.0), 0, 'f', 0));
        return false;
    }
    const QList<HiResRenderingTile> tiles = planHiResTiles(rect, pixel, side, w, h);
    image = QImage(int(w), int(h), QImage::Format_ARGB32);
    // QImage reports a failed allocation as a null image. running is still false here, so there is
    // nothing to undo.
    if (image.isNull()) {
        emit infoMessage(tr("The image of %1 x %2 pixels could not be made.").arg(w).arg(h));
        return false;
    }
    image.fill(Qt::white);
    running = true;
    fileName = outputFileName;
    layerFailureSaid = false;
    layersGivenUp.clear();
    pixelSize = pixel;
    mmPixelSize = mmPixel;
    viewId = exportedViewId;
    const RendererNeighbours& parts = renderer.neighbours;
    ofSheet = parts.document && parts.document->isPageEnabledForView(viewId);
    tileQueue.clear();
    for (const HiResRenderingTile& t : tiles)
        tileQueue.enqueue(t);
    initialTileQueueSize = int(tiles.size());

    // A copy, so that neither the conversion nor the unlocked zoom touches the camera on the
    // screen. It is not zoomed to a tile itself, because drawTile and paintTexts need it unchanged
    // for the whole export.
    hiResCamera = CameraPtr::create(*source->camera);
    hiResCamera->convertToHiResCamera();
    hiResCamera->lockZoom(false); // each tile's copy zooms onto its tile
    ViewContext context{renderer.getScanScene(), *this, tileOptionsHost, renderer.viewProfile(), renderer.neighbours.models,
                        renderer.feedCapacity};
    // The viewport starts with the full tile side; renderNextTileOrFinish sets each tile's own
    // size, which is smaller for remainders.
    hiResTileView = ViewPtr::create(Viewport(0, 0, side, side, source->getViewId(), source->viewport.getParentId()),
                                    CameraPtr::create(*hiResCamera), context);
    hiResTileView->getDisplayOptions() = source->getDisplayOptions();
    for (const PointsProviderPtr& p : source->getPointsProviders())
        hiResTileView->attachPointsProvider(p);
    connect(&hiResTileView->feed(), &RenderingPortionDataFeed::portionsDone, this, &HiResExport::tilePortionsDone);

    engine->setRenderTarget(BACK_BUFFER_TEXTURE);
    engine->setStereoTarget(BOTH);
    engine->enableDepthTest();
    setArrivalCallbacks(true);
    // The drawing comes from the event loop even when the layers have all settled, so begin
    // returns before a tile is drawn.
    renderNextTileOrFinish();
    return true;
}

void HiResExport::renderNextTileOrFinish()
{
    if (tileQueue.isEmpty()) {
        finish();
        return;
    }
    // Tested after the queue: once the last tile is copied the picture is complete, and it is
    // saved even if the sheet has gone since.
    if (sheetTakenAway())
        return;
    // Taken off before the progress is worked out, so the first of 4 tiles reports (4 - 3) / 4 =
    // 25 percent as it starts and the last one 100.
    currentTile = tileQueue.dequeue();
    // The progress pop-up repaints the window as it takes the value, binding the screen: the
    // tile's target is set when it is drawn.
    emit progressUpdate(qRound(100.0 * double(initialTileQueueSize - tileQueue.size()) / initialTileQueueSize));
    const int w = currentTile.pixelRect.m_XMax - currentTile.pixelRect.m_XMin;
    const int h = currentTile.pixelRect.m_YMax - currentTile.pixelRect.m_YMin;
    // The tile view's camera shows the tile and nothing else: its range, pixel size and
    // clipping planes are the tile's, for every layer that asks.
    CameraPtr tileCamera = CameraPtr::create(*hiResCamera);
    tileCamera->zoomRectInCameraSpace(currentTile.rect, w, h);
    hiResTileView->camera = tileCamera;
    hiResTileView->setViewport(Viewport(0, 0, w, h, hiResTileView->getViewId(),
                                        hiResTileView->viewport.getParentId()));
    // What the loading layers have for the screen is not what the tile needs: ask for the
    // tile's area and draw once it has come (a layer may answer while it is asked).
    waitingForLayers = false;
    // With the flag off, an answer from inside prepare is ignored, so the tile cannot be scheduled
    // before the last layer has been asked. The direct call of layersArrived below picks up what
    // has already come, and also serves when there are no loading layers.
    for (ILoadingLayer* layer : renderer.loadingLayers())
        layer->prepare(*hiResTileView);
    waitingForLayers = true;
    layersTimeout.start();
    layersArrived();
}

// Asks every layer anew instead of counting answers, so the number and order of the arrivals do
// not matter. Layers given up earlier count as done.
void HiResExport::layersArrived()
{
    if (!running || !waitingForLayers)
        return;
    for (const ILoadingLayer* layer : renderer.loadingLayers())
        if (!layer->isSettled(*hiResTileView) && !layersGivenUp.contains(layer))
            return;
    // Further arrivals before the queued drawTile runs must not queue a second one.
    waitingForLayers = false;
    layersTimeout.stop();
    for (const ILoadingLayer* layer : renderer.loadingLayers()) {
        const QString failure = layer->failure(*hiResTileView);
        if (!failure.isEmpty() && !layerFailureSaid) {
            layerFailureSaid = true;
            emit infoMessage(tr("A part of the document image was drawn without %1, which could not be made: %2")
                                 .arg(layer->loadingName(), failure));
        }
    }
    // Drawn from the event loop, not from inside the layer that called.
    QTimer::singleShot(0, this, &HiResExport::drawTile);
}

void HiResExport::drawTile()
{
    // Queued by a timer, so the export may have ended or lost its sheet before this runs.
    if (!running || sheetTakenAway())
        return;
    RenderingEngine& engine = *renderer.renderingEngine;
    // A paint event between two steps may have bound the screen: every step binds the back
    // buffer (and makes the context current) again.
    engine.setRenderTarget(BACK_BUFFER_TEXTURE);
    const int w = currentTile.pixelRect.m_XMax - currentTile.pixelRect.m_XMin;
    const int h = currentTile.pixelRect.m_YMax - currentTile.pixelRect.m_YMin;
    engine.setViewport(0, 0, w, h);
    engine.setScissor(0, 0, w, h);
    engine.clearColorBuffer(QColor(255, 0, 0));
    engine.clearDepthBuffer();
    engine.clearTextBuffer();
    // Bottom and top are the tile's upper and lower edge, in this order.
    hiResCamera->setupHiResRenderingTileProjection(engine, currentTile.rect.m_XMin, currentTile.rect.m_XMax,
                                                   currentTile.rect.m_YMax, currentTile.rect.m_YMin);
    renderer.drawLayersUnderPoints(*hiResTileView, false);
    const RendererNeighbours& parts = renderer.neighbours;
    // The point width over the millimetres of a pixel gives pixels: 0.5 / 0.1 = 5. The override is
    // set on the renderer's scene, not on the tile view, so tilePortionsDone clears it, and finish
    // does when the export is abandoned.
    if (parts.document && mmPixelSize > 0.0)
        renderer.getScanScene().overridePointSize(parts.document->pointWidth(viewId) / mmPixelSize);
    // Set before the request, so that an end reported while the request still runs is not ignored.
    awaitingPortions = true;
    hiResTileView->requestFullRender(true);
}

void HiResExport::processRenderingPortion(View& view, const RenderingPortionPtr& portion)
{
    RenderingEngine& engine = *renderer.renderingEngine;
    engine.setRenderTarget(BACK_BUFFER_TEXTURE);
    // A paint event since the tile began has set the widget's viewport; the projection of the
    // tile is the engine's own and stays.
    const int w = currentTile.pixelRect.m_XMax - currentTile.pixelRect.m_XMin;
    const int h = currentTile.pixelRect.m_YMax - currentTile.pixelRect.m_YMin;
    engine.setViewport(0, 0, w, h);
    engine.setScissor(0, 0, w, h);
    engine.beginPortionRendering();
    view.drawPortion(*portion, engine, true, true, false); // over the tile's page, not cleared
    engine.endPortionRendering();
}

void HiResExport::tilePortionsDone()
{
    if (!running || !awaitingPortions || sheetTakenAway())
        return;
    // A second end reported for the same tile must not copy it again or queue another next step.
    awaitingPortions = false;
    RenderingEngine& engine = *renderer.renderingEngine;
    engine.setRenderTarget(BACK_BUFFER_TEXTURE);
    // These layers wait for the last portion because they lie over the points, and the buffer is
    // read only after them.
    renderer.drawLayersOverPoints(*hiResTileView, false, false);
    renderer.getScanScene().clearOverridePointSizeFlag();
    const int w = currentTile.pixelRect.m_XMax - currentTile.pixelRect.m_XMin;
    const int h = currentTile.pixelRect.m_YMax - currentTile.pixelRect.m_YMin;
    // The tile's projection is upside down (its upper edge at the bottom), so the back
    // buffer's first row, read first, is the tile's top row.
    QImage tile(w, h, QImage::Format_ARGB32);
    tile.fill(Qt::transparent);
    engine.readPixels(tile);
    // Painted after the read-back, which would otherwise overwrite the texts.
    paintTexts(tile, w, h);
    QPainter out(&image);
    // Copies the pixels with their alpha instead of blending them onto the white image.
    out.setCompositionMode(QPainter::CompositionMode_Source);
    // Tiles count from the bottom, image rows from the top. In a picture 2500 high, the lowest
    // tile (YMin 0, h 1024) goes to y = 2500 - 1024 - 0 = 1476 and the highest (YMin 2048, h 452)
    // to 0.
    const QPointF corner(currentTile.pixelRect.m_XMin, image.height() - h - currentTile.pixelRect.m_YMin);
    ImageOnOneThread::paintInBands(out, QRectF(corner, QSizeF(w, h)), [&] { out.drawImage(corner, tile); });
    out.end();
    // Queued, not called, so the feed's signal has returned by then and paint events get their
    // turn between tiles.
    QTimer::singleShot(0, this, &HiResExport::renderNextTileOrFinish);
}

void HiResExport::paintTexts(QImage& tile, int w, int h)
{
    RenderingEngine& engine = *renderer.renderingEngine;
    const QList<TextToPrint>& texts = engine.getTextsToPrint();
    if (texts.isEmpty())
        return;
    QPainter painter(&tile);
    painter.setPen(Qt::black);
    painter.setClipRect(0, 0, w, h);
    const double tileWidth = currentTile.rect.m_XMax - currentTile.rect.m_XMin;
    const double tileHeight = currentTile.rect.m_YMax - currentTile.rect.m_YMin;
    for (const TextToPrint& text : texts) {
        painter.save();
        // Placed by the tile's camera; the tile's rectangle is in the exported camera's terms.
        CVector3d cameraCoords, global;
        hiResTileView->camera->unproject(text.x, text.y, hiResTileView->width(), hiResTileView->height(), 0.0,
                                         cameraCoords, global);
        const CVector3d inCamera = hiResCamera->getGlobalToCamera() * global;
        // The position as a fraction of the tile's rectangle, with y turned over because image
        // rows run downwards: in a tile 1000 pixels high, a point a quarter of the way up gets
        // 1000 - 0.25 * 1000 = 750.
        const double xx = (inCamera.m_X - currentTile.rect.m_XMin) / tileWidth * w;
        const double yy = h - (inCamera.m_Y - currentTile.rect.m_YMin) / tileHeight * h;
        QFont font = text.font;
        // Paper millimetres to whole pixels: 2.4 at 0.25 a pixel is 9.6, cut to 9. At least 1,
        // because QFont does not accept a pixel size of 0.
        font.setPixelSize(std::max(1, int(text.mmFontSize / mmPixelSize)));
        painter.setFont(font);
        painter.setPen(text.color);
        painter.setBackgroundMode(text.textMaskState ? Qt::OpaqueMode : Qt::TransparentMode);
        painter.setBackground(text.background);
        QTextOption option(Qt::AlignHCenter | Qt::AlignVCenter);
        option.setWrapMode(QTextOption::NoWrap);
        QRectF box = painter.boundingRect(painter.clipBoundingRect(), text.text, option);
        const double rw = box.width(), rh = box.height();
        // Indexed by the alignment, which must be 0 to 8: alignment % 3 shifts the box left by
        // none, half or all of its width, alignment / 3 up by none, half or all of its height. So
        // 4 centres the box on the point and 8 puts its lower right corner there.
        static const double dx[] = {0, -0.5, -1, 0, -0.5, -1, 0, -0.5, -1};
        static const double dy[] = {0, 0, 0, -0.5, -0.5, -0.5, -1, -1, -1};
        box.moveTopLeft(QPointF(xx + dx[text.alignment] * rw, yy + dy[text.alignment] * rh));
        // Turns the text about its own point instead of the tile's corner; the restore below keeps
        // the rotation from the next text.
        if (text.rotation != 0.0) {
            painter.translate(xx, yy);
            painter.rotate(text.rotation);
            painter.translate(-xx, -yy);
        }
        painter.drawText(box, text.text, option);
        painter.restore();
    }
}

// Callers must return at once on true: finish has dropped the tile view and the camera by then.
bool HiResExport::sheetTakenAway()
{
    const IRendererDocument* document = renderer.neighbours.document;
    // An export that began without a sheet has none to lose. For one of a sheet, a missing
    // document counts as taken away too.
    if (!ofSheet || (document && document->isPageEnabledForView(viewId)))
        return false;
    // The rest would be tiles without their sheet: nothing is written.
    finish(tr("The document image was not saved: the sheet was taken off its view during the export."));
    return true;
}

void HiResExport::finish(const QString& abandoned)
{
    setArrivalCallbacks(false);
    waitingForLayers = false;
    awaitingPortions = false;
    layersTimeout.stop();
    RenderingEngine& engine = *renderer.renderingEngine;
    engine.disableDepthTest();
    engine.setRenderTarget(SCREEN);
    // Cut off before the view is dropped below; an end of portions already queued stops at the
    // flags cleared above.
    disconnect(&hiResTileView->feed(), nullptr, this, nullptr);
    tileQueue.clear();
    bool saved = false;
    if (abandoned.isEmpty()) {
        saved = save();
    } else {
        // An export abandoned between drawTile and tilePortionsDone still has the override set; a
        // completed one has cleared it with each tile.
        renderer.getScanScene().clearOverridePointSizeFlag();
        emit infoMessage(abandoned);
    }
    // Stored after a failed or abandoned export too. canonicalPath gives an empty string when the
    // directory does not exist.
    appstate.viewFileLastDir = QFileInfo(fileName).absoluteDir().canonicalPath();
    image = QImage();
    hiResTileView.reset(); // stops its feed and waits for it
    hiResCamera.reset();
    emit progressUpdate(100);
    // Cleared after the tile view and camera are gone but before finished is emitted, so a slot of
    // that signal can begin the next export.
    running = false;
    renderer.requestFullRenderAllViews(false);
    emit finished(saved);
}

bool HiResExport::save()
{
    // The suffix counts in either case. For plan.dxf the picture is named plan.dxf.PNG.
    const bool dxf = QFileInfo(fileName).suffix().toUpper() == QLatin1String("DXF");
    const QString imageFileName = dxf ? fileName + QStringLiteral(".PNG") : fileName;
    emit infoMessage(tr("Saving to file in progress.."));
    // Written beside the target and renamed over it: a failed save leaves what was there.
    // A sheet (one pixel is mmPixelSize paper millimetres) carries its print resolution.
    QString error;
    // An inch is 25.4 mm, so 0.1 mm a pixel gives 254 dpi; 0 is passed when there is no paper
    // size.
    const double dpi = mmPixelSize > 0.0 ? 25.4 / mmPixelSize : 0.0;
    PrintImageWriter::save(image, imageFileName, dpi, error);
    if (!error.isEmpty()) {
        qCDebug(lcRender) << "Failed to save" << imageFileName;
        emit infoMessage(tr("Saving to file error.") + QStringLiteral(" ") + imageFileName + QStringLiteral(": ")
                         + error);
        return false;
    }
    // The picture comes first: if it fails, the return above leaves no new drawing that refers to
    // it.
    if (dxf) {
        DxfProcessor dxfWriter;
        connect(&dxfWriter, &DxfProcessor::emitInfoMessage, this, &HiResExport::infoMessage);
        connect(&dxfWriter, &DxfProcessor::emitErrorMessage, this, &HiResExport::infoMessage);
        // Without a document the scale is 1.0 and the factor scale / 0.5 is 2, so a pixel of 0.1
        // is passed on as 0.2; a page scale of 0.5 passes it on unchanged.
        const double scale = renderer.neighbours.document ? renderer.neighbours.document->pageScale(viewId) : 1.0;
        return dxfWriter.SafeImageToDXF(appstate.applicationDirPath, fileName, imageFileName, image.width(),
                                             image.height(), mmPixelSize * (scale / 0.5));
    }
    emit infoMessage(tr("Saving to file finished."));
    return true;
}
