#include "Rasters/TileFeed.h"

#include "Common/ScopedInfo.h"
#include "Rasters/Tile.h"
#include "RenderingEngine/ImageOnOneThread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

namespace {

// Pixel size of each level, filled on first use; touched only on the feed thread.
double levelPixelSize(int ov)
{
    static thread_local std::map<int, double> pixelSizes;
    auto it = pixelSizes.find(ov);
    if (it == pixelSizes.end())
        it = pixelSizes.emplace(ov, Tile::pixelSizeOf(ov)).first;
    return it->second;
}

double squaredDistance(const CVector2d& a, const CVector2d& b)
{
    const CVector2d d = a - b;
    return d.m_X * d.m_X + d.m_Y * d.m_Y;
}

// The block's top-left corner when it lies on a whole pixel of the tile's grid.
std::optional<QPoint> wholePixelCorner(const QPointF& at)
{
    const double rx = std::round(at.x()), ry = std::round(at.y());
    if (std::abs(at.x() - rx) > 1e-6 || std::abs(at.y() - ry) > 1e-6)
        return std::nullopt;
    return QPoint(int(rx), int(ry));
}

// Copies block onto image with its top-left corner at a whole pixel; false when the corner
// is not on the image's pixel grid (the caller paints it then).
bool copyOnto(QImage& image, const QImage& block, const QPointF& at)
{
    const std::optional<QPoint> corner = wholePixelCorner(at);
    if (!corner)
        return false;
    ImageOnOneThread::place(image, block, *corner);
    return true;
}

// Whether block, with its top-left corner at `at`, covers every pixel of a tile.
bool coversTile(const QImage& block, const QPointF& at)
{
    const std::optional<QPoint> corner = wholePixelCorner(at);
    return corner && corner->x() <= 0 && corner->y() <= 0 && corner->x() + block.width() >= Tile::width
           && corner->y() + block.height() >= Tile::height;
}

} // namespace

QueueItem::QueueItem(const TileCoords& tc) : TileCoords(tc)
{
    const double t = Tile::width * levelPixelSize(ov);
    center = CVector2d(x * t + t / 2, y * t + t / 2);
}

bool QueueItemLessThan::operator()(const QueueItem& a, const QueueItem& b) const
{
    const int levelA = std::abs(a.ov - currentOv);
    const int levelB = std::abs(b.ov - currentOv);
    if (levelA != levelB)
        return levelA < levelB;
    return squaredDistance(a.center, viewCenter) < squaredDistance(b.center, viewCenter);
}

TileFeed::TileFeed() : feedThread(new QThread) {}

TileFeed::~TileFeed()
{
    // A feed whose thread was started is stopped by its owner first; one never started
    // owns an idle thread object.
    if (feedThread && !feedThread->isRunning())
        delete feedThread;
}

void TileFeed::start()
{
    moveToThread(feedThread);
    connect(this, &TileFeed::threadStopRequested, this, &TileFeed::clearQueue);
    feedThread->start(QThread::LowestPriority);
    qDebug() << "Main thread:" << QThread::currentThreadId();
}

void TileFeed::waitUntilFinished()
{
    if (!feedThread || stopped.exchange(true))
        return;
    qDebug() << "Tile feed thread stop requested";
    emit threadStopRequested();
    if (feedThread->isRunning()) {
        // The feed thread hands the object back, so that it is destroyed on this thread
        // with nothing of it left on a finished one.
        QThread* gui = QThread::currentThread();
        QMetaObject::invokeMethod(
            this, [this, gui] {
                releaseProviders();
                moveToThread(gui);
            },
            Qt::BlockingQueuedConnection);
        feedThread->quit();
        feedThread->wait();
    } else {
        releaseProviders();
    }
    delete feedThread;
    feedThread = nullptr;
    qDebug() << "Tile feed thread stopped";
}

void TileFeed::scheduleTick()
{
    QTimer::singleShot(0, this, &TileFeed::tick);
}

void TileFeed::addTilesToQueue(QList<TileCoords> tiles, const CVector2d& viewCenter, int currentOv)
{
    if (stopped || tiles.isEmpty()) {
        emit batchQueued();
        return;
    }
    if (queue.empty())
        scheduleTick();
    else if (queue.front().providerSetId != tiles.front().providerSetId)
        queue.clear(); // asked for an older set of rasters
    for (const TileCoords& tc : tiles)
        queue.emplace_back(tc);
    queue.sort(QueueItemLessThan(viewCenter, currentOv));
    emit queueSizeUpdate(int(queue.size()));
    emit batchQueued();
}

void TileFeed::tick()
{
    ScopedInfo trace(QStringLiteral("TileFeed::tick()"), 0);
    if (stopped)
        return;
    if (queue.empty()) {
        emit queueSizeUpdate(0);
        return;
    }
    const QueueItem item = queue.front();
    queue.pop_front();
    if (!queue.empty())
        scheduleTick();
    if (!rasterProviders.isEmpty()) {
        bool delivered = false;
        ImagePtr image = paint(item, delivered);
        if (delivered)
            emit tilePixelsLoaded(item.viewId, item.providerSetId, item.ov, item.x, item.y, image);
        else
            recyclePixels(std::move(image)); // no raster over the tile: the image was never shown
    }
    // After the tile's pixels: a size of 0 tells that everything asked for has come.
    emit queueSizeUpdate(int(queue.size()));
}

void TileFeed::recyclePixels(ImagePtr pixels)
{
    if (stopped || !pixels || spareImages.size() >= kSpareImages || pixels->width() != Tile::width
        || pixels->height() != Tile::height || pixels->format() != QImage::Format_ARGB32)
        return;
    spareImages.push_back(std::move(pixels));
}

ImagePtr TileFeed::tileImage()
{
    while (!spareImages.empty()) {
        ImagePtr image = std::move(spareImages.back());
        spareImages.pop_back();
        // Whoever hands pixels back lets go of them; a copy of the picture taken meanwhile
        // keeps it from being painted over.
        if (image->isDetached())
            return image;
    }
    return ImagePtr(new QImage(Tile::width, Tile::height, QImage::Format_ARGB32));
}

ImagePtr TileFeed::paint(const QueueItem& item, bool& delivered)
{
    // The image's pixels are whatever it held before: it is cleared to transparent black
    // unless the first raster's block covers the whole tile.
    ImagePtr image = tileImage();
    bool cleared = false;
    const auto clear = [&] {
        if (!cleared)
            image->fill(0);
        cleared = true;
    };
    std::optional<QPainter> painter; // only once a second raster lands on the tile
    const double p = levelPixelSize(item.ov);
    const SDoubleRect r = Tile::rectOf(item.ov, item.x, item.y);
    TileCoords tc = item;
    for (const RasterProviderPtr& provider : rasterProviders) {
        CMatrix3d pixelsToGlobal;
        SIntRect rect;
        SRGBA* pixels = nullptr;
        if (!provider->reset(r, p, pixelsToGlobal, tc) || !provider->getPixels(rect, pixels) || !pixels)
            continue;
        const int w = rect.m_XMax - rect.m_XMin;
        const int h = rect.m_YMax - rect.m_YMin;
        if (w <= 0 || h <= 0)
            continue;
        const QPointF at((pixelsToGlobal.m_Matrix[12] - r.m_XMin) / p, (r.m_YMax - pixelsToGlobal.m_Matrix[13]) / p);
        // The raster's block, read in place (valid until its next reset).
        const QImage block(reinterpret_cast<const uchar*>(pixels), w, h, qsizetype(w) * 4, QImage::Format_ARGB32);
        if (!delivered && !coversTile(block, at))
            clear();
        if (!delivered && copyOnto(*image, block, at)) {
            // The first raster over the transparent tile: "over" is a plain copy.
        } else {
            clear();
            if (!painter)
                painter.emplace(image.data());
            // In bands this thread paints alone: Qt's pool may have no thread to start.
            ImageOnOneThread::paintInBands(*painter, QRectF(image->rect()), [&] { painter->drawImage(at, block); });
        }
        delivered = true;
    }
    if (painter)
        painter->end();
    return image;
}

void TileFeed::removeTileFromQueue(int providerSetId, int ov, int x, int y)
{
    queue.remove_if([&](const QueueItem& i) {
        return i.providerSetId == providerSetId && i.ov == ov && i.x == x && i.y == y;
    });
    emit queueSizeUpdate(int(queue.size()));
}

void TileFeed::attachRasterProvider(RasterProviderPtr rasterProvider)
{
    if (!rasterProvider)
        return;
    rasterProviders.append(rasterProvider);
    qDebug() << "to be Added:" << rasterProvider->getName();
}

void TileFeed::detachRasterProvider(QString entry)
{
    for (int i = int(rasterProviders.size()) - 1; i >= 0; --i)
        if (rasterProviders[i]->getName() == entry)
            rasterProviders.takeAt(i)->releaseResources();
}

// What the rasters opened for painting is closed on this thread, before GDAL may be shut
// down after the feed stops.
void TileFeed::releaseProviders()
{
    spareImages.clear();
    for (const RasterProviderPtr& p : std::as_const(rasterProviders))
        p->releaseResources();
    rasterProviders.clear();
}

void TileFeed::clearQueue()
{
    queue.clear();
    emit queueSizeUpdate(0);
}
