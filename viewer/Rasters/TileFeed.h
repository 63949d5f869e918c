#pragma once
// Paints raster tiles in the background: one queue of requested tiles for all views, kept
// in the order of the view that asked last (its level first, then the distance from its
// centre), and one tile painted per turn of the feed's own event loop, so that new
// batches, withdrawals and raster changes are taken between two tiles. Each attached
// raster draws its pixels for the tile's square onto a transparent 256 x 256 image, later
// ones over earlier ones; the painted image goes back by tilePixelsLoaded.
//
// Built on the GUI thread; start() moves it to its own thread (lowest priority), where all
// its slots run, reached by queued signals. start() and waitUntilFinished() are GUI-thread
// calls; waitUntilFinished() stops the thread for good and hands the object back to the
// GUI thread, where it is destroyed. A feed never started runs on the thread it was made
// on (the tests drive it so).
#include "Rasters/RasterProvider.h"
#include "VelkorGeometry/CVector2d.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <list>
#include <vector>

class QThread;

struct QueueItem : TileCoords {
    explicit QueueItem(const TileCoords& tc);
    CVector2d center; // local coordinates of the tile's centre
};

struct QueueItemLessThan {
    QueueItemLessThan(const CVector2d& viewCenter, int currentOv) : viewCenter(viewCenter), currentOv(currentOv) {}
    bool operator()(const QueueItem& a, const QueueItem& b) const;

    CVector2d viewCenter;
    int currentOv;
};

class TileFeed : public QObject {
    Q_OBJECT
public:
    TileFeed();
    ~TileFeed() override;

    // GUI thread: moves the feed to its thread and starts it.
    void start();
    // GUI thread: stops the thread and waits for it (a tile being painted is finished
    // first). Later batches are ignored; a second call does nothing.
    void waitUntilFinished();

    // The pending requests in order; for tests of a feed that was not started.
    const std::list<QueueItem>& pendingQueue() const { return queue; }
    int providerCount() const { return int(rasterProviders.size()); }
    // The rasters are let go (releaseResources) when detached and when the feed stops.

public slots:
    void tick();
    void removeTileFromQueue(int providerSetId, int ov, int x, int y);
    void addTilesToQueue(QList<TileCoords> tiles, const CVector2d& viewCenter, int currentOv);
    // A tile's pixels the view no longer needs (uploaded, or for a tile that went): kept,
    // up to kSpareImages of them, and painted over for a later tile instead of a new image,
    // whose fresh pages cost more than the painting itself. The caller lets go of the
    // image; one whose picture is still shared (a QImage copy) is never painted over.
    void recyclePixels(ImagePtr pixels);
    void attachRasterProvider(RasterProviderPtr rasterProvider);
    void detachRasterProvider(QString entry);
    void clearQueue();

signals:
    void tilePixelsLoaded(int viewId, int providerSetId, int ov, int x, int y, ImagePtr pixels);
    void threadStopRequested();
    void queueSizeUpdate(int size);
    // A batch of addTilesToQueue was taken into the queue (after its queueSizeUpdate).
    void batchQueued();

private:
    void scheduleTick();
    void releaseProviders();
    ImagePtr paint(const QueueItem& item, bool& delivered);
    ImagePtr tileImage(); // a tile image, from the spare ones when one is free; its pixels undefined

    QThread* feedThread = nullptr;
    std::list<QueueItem> queue;
    QList<RasterProviderPtr> rasterProviders;
    std::atomic<bool> stopped{false};
    std::vector<ImagePtr> spareImages; // feed thread

public:
    static constexpr size_t kSpareImages = 64; // 16 MB of 256 x 256 tiles
    size_t spareImageCount() const { return spareImages.size(); }
};
