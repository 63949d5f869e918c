#pragma once
// The point feed of one view: on a thread of its own, at the lowest priority, it reads the
// view's clouds in portions for the current render request, each provider contributing in
// proportion to its visible points, drops points outside the request's planes, and hands
// each filled portion to the GUI thread. At most MAX_PORTION_COUNT portions are out at a
// time; the ticks stop until one comes back. A pass ends when every provider is exhausted
// or the request's point budget is passed.
//
// Threads: made, started, stopped and destroyed on the GUI thread by its owner (the view),
// which stops it before anything it reads goes away. The slots run on the feed thread by
// queued delivery; every value they work with was handed over (provider copies that only
// this thread reads, a FeedRequest snapshot).
#include "PointsInternal/PointsProvider.h"
#include "RenderingEngine/RenderingPortion.h"

#include <QList>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <map>
#include <memory>

class QThread;
class QTimer;

class RenderingPortionDataFeed : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_PORTION_COUNT = 10; // bounds a view's feed memory and the drawing backlog

    // capacity: points a portion holds (the card's rendering capacity in the program).
    explicit RenderingPortionDataFeed(int capacity);
    // Stops the feed if its owner has not.
    ~RenderingPortionDataFeed() override;

    int getCapacity() const { return m_capacity; }

    // GUI thread, once: moves the feed to its thread and starts that thread.
    void start();
    // GUI thread: stops the ticks, ends the thread and waits for it; the feed is back on
    // the calling thread afterwards and every later call is ignored. Idempotent.
    void stop();
    // GUI thread: detaches the provider of that source name on the feed thread and waits,
    // so that nothing of the cloud is read any more when it returns. Unlike the queued
    // detach it also takes the provider out of the pass in progress.
    void detachPointsProviderAndWait(const QString& providerName);

    // Feed thread (tests: the thread that owns an unstarted feed).
    int portionsInUse() const { return m_portionsInUse; }
    int providerCount() const { return int(m_pointsProviders.size()); }

public slots:
    // A null provider and a second one of the same source name are ignored; a new provider
    // takes part from the next request on.
    void attachPointsProvider(PointsProviderPtr provider);
    // The first provider of that source name; the pass in progress keeps reading it.
    void detachPointsProvider(QString providerName);
    // A new pass, replacing the one in progress (whose portions still out come back stale).
    void startProvidingPortions(FeedRequest request);
    void reuseRenderingPortion(RenderingPortionPtr portion);

signals:
    void renderingPortionReady(RenderingPortionPtr portion);
    // The pass has ended (also for a request with nothing to read).
    void portionsDone();
    // Request `renderRequestId` ends without a portion: the view shows no cloud (mode None),
    // or none of its points is in sight. Emitted on the feed's thread.
    void nothingToDraw(int renderRequestId);
    // The points of the cloud `sourceName` could not all be read for drawing: memory ran short.
    // Emitted on the feed's thread, at each pass it happens in.
    void memoryShort(QString sourceName);

private slots:
    void tick();

private:
    // A provider of the pass with its share of each portion.
    struct PassProvider {
        PointsProviderPtr provider;
        double weight = 0.0;
    };

    void removeProvider(const QString& providerName, bool alsoFromPass);
    RenderingPortionPtr takePortion();
    // Copies the points of the buffer inside the planes to the portion's write position;
    // returns how many it copied.
    int copyInside(const PointsBuffer& buffer, RenderingPortion& portion, int writePos);

    const int m_capacity;
    std::unique_ptr<QThread> m_thread;
    QTimer* m_timer; // child: moves with the feed
    QMutex m_mutex;  // a pass is (re)built and ticked one at a time
    std::atomic<bool> m_stopped{false};

    QList<PointsProviderPtr> m_pointsProviders;
    // Ordered by the provider object's address, fixed for the pass.
    std::map<const PointsProvider*, PassProvider> m_pass;
    FeedRequest m_request;
    QVector<double> m_planeData; // 4 a plane: normal, shift (global planes of the pass)
    qint64 m_portionId = 0;
    qint64 m_portionPointsCount = 0; // expected points of the pass, less those clipped
    qint64 m_pointsProvidedCount = 0;
    QList<RenderingPortionPtr> m_reusablePortions;
    int m_portionsInUse = 0;
};
