#pragma once
// The cube build shared out by cube over several threads. The cube of each point is found on
// indexing threads of the builder's own (so that the thread that reads the points only prepares
// them): one per build thread, each taking every so many queued steps, so that finding the cubes
// keeps up with the build threads. Each build thread has a builder of its own (and with it its
// own open-file pool) and stores only the points of the cubes it owns. A cube gets its thread
// when its first point arrives (in turn, so that the cubes a survey passes through one after
// another go to different threads) and keeps it for the whole build: the indexing threads hand
// out cubes and post the points to the build threads one step at a time, in the order the steps
// were queued. Every thread takes the points in the order they were queued, so each cube file
// gets its points in that order: the files are the same for any number of threads.
//
// Made, fed and destroyed by one thread (the one that reads the points); setEndFlag may be
// called from any thread. A failure of one thread's step (a point without a cube, too many
// cubes, a cube file that cannot be written) is thrown by the next wait or close; the other
// threads go on meanwhile. The destructor drops what the builders still hold and joins the
// threads.
#include "fileio/ClassCode.h"
#include "PointsInternal/CubeBuildThread.h"
#include "PointsInternal/PointCacheBuilder.h"

#include <QHash>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class ParallelCubeBuilder {
public:
    using Ticket = std::uint64_t;

    // Build threads worth giving one conversion on this machine.
    static int defaultThreads();

    // At least 1 build thread, at most kMaxThreads; as many indexing threads, or `indexThreads`
    // (at most kMaxThreads) for a caller whose steps prepare more than they store (decoding
    // the points on them).
    explicit ParallelCubeBuilder(int threads = defaultThreads(), int indexThreads = 0);
    ~ParallelCubeBuilder();
    ParallelCubeBuilder(const ParallelCubeBuilder&) = delete;
    ParallelCubeBuilder& operator=(const ParallelCubeBuilder&) = delete;

    static constexpr int kMaxThreads = 64;
    int threads() const { return int(m_workers.size()); }

    // Starts a build on every thread, as PointCacheBuilder::setData; cubes an earlier build
    // left are dropped unwritten.
    void begin(const QString& fileName, double cubeSize, SVector3d origin);
    // After begin: each cube's points as counted before the build (PointCacheBuilder::
    // expectCounts, on every build thread): a cube is finished as soon as it holds them all,
    // and `finished` is called with its file name on the build thread that owns it.
    void expectCounts(std::shared_ptr<const PointCacheBuilder::CubeCounts> counts,
                      PointCacheBuilder::CubeFinished finished);
    // After expectCounts: cubes held in memory, as PointCacheBuilder::holdCubes, on every
    // build thread (one pool for all).
    void holdCubes(std::shared_ptr<HeldRecordPool> pool, qint64 maxPoints,
                   PointCacheBuilder::HeldCubeFinished finished);
    // Queues count points (x, y, z relative to the origin): their cubes are found and written
    // into `cubes`, and the thread of each cube into `owners` (both arrays of count), then each
    // build thread stores the points of its own cubes. Returns at once; the arrays must stay as
    // they are until wait(ticket) has returned. The cube of a point without one fails the step
    // with std::range_error; more cubes than the limit, with CubeLimitExceeded.
    // `prepare`, when given, fills the arrays first, on the indexing thread that finds their
    // cubes (so that the caller's thread only hands the points over, and preparing them is
    // shared out as finding their cubes is); what it throws fails the step.
    Ticket queue(int count, const float* points, const SRGBA* colors, const float* intens, const ClassCode* clas,
                 const int* ids, const bool* isLasts, PointCacheBoxIndex* cubes, quint8* owners,
                 std::function<void()> prepare = {});
    // Waits until the points of `ticket` and those queued before are stored, then throws the
    // first failure of any thread not thrown yet. 0: nothing to wait for.
    void wait(Ticket ticket);
    // Writes every cube's buffered points and finishes its file, on all threads at once, and
    // closes the threads' pooled files; the first failure is thrown once all are done.
    void close();
    // Drops every cube and its buffered points unwritten and closes the threads' pooled files.
    void discard();
    // The builders' stop flag: queued points are skipped, cubes are destroyed unwritten.
    void setEndFlag(bool value);
    void setMaxOccupiedCubes(int count);
    // Points of the portions every thread builds its cubes in (PointCacheBuilder::setPortionPoints);
    // before begin.
    void setBuildPortionPoints(int points);

private:
    struct Worker {
        PointCacheBuilder builder;
        CubeBuildThread thread; // last: joined before the builder goes
    };
    struct Indexer {
        std::unique_ptr<PointCacheDivider> grid; // of the build begun; its own: a divider is one thread's
        CubeBuildThread thread;
    };
    // In turn on the indexing threads: the thread of each point's cube; returns the threads
    // given points, one bit each.
    std::uint64_t assign(int count, const PointCacheBoxIndex* cubes, quint8* owners);
    // On an indexing thread: the cubes of a queued step, then, once the steps before it have
    // posted, its owners and its posts to the build threads. A failure is kept for the caller's
    // next wait, and the steps after it are skipped until then.
    void index(Ticket ticket, Indexer& indexer, int count, const float* points, const SRGBA* colors,
               const float* intens, const ClassCode* clas, const int* ids, const bool* isLasts,
               PointCacheBoxIndex* cubes, quint8* owners, const std::function<void()>& prepare);
    // Waits for each thread's step (tickets[t] of thread t) and throws the first failure,
    // starting from one already caught.
    void waitWorkers(const std::vector<CubeBuildThread::Ticket>& tickets, std::exception_ptr failure);

    std::vector<std::unique_ptr<Worker>> m_workers;
    // The state of the step whose turn it is to post: the grid's origin, and which thread owns
    // each cube. Guarded by taking turns (m_turnMutex).
    SVector3d m_origin;
    QHash<PointCacheBoxIndex, quint8> m_owners;
    PointCacheBoxIndex m_lastCube;
    int m_lastOwner = -1;
    // Each build thread's last step posted: what a ticket that gave a thread no points waits for.
    std::vector<CubeBuildThread::Ticket> m_lastPosts;
    QString m_fileName;
    double m_cubeSize = 0.0;
    int m_maxCubes = PointCacheBuilder::kMaxOccupiedCubes;

    // The caller's: each queued ticket's indexing thread and its step there.
    Ticket m_queued = 0;
    std::map<Ticket, std::pair<std::size_t, CubeBuildThread::Ticket>> m_indexSteps;
    // The indexing threads' turns: the last ticket that posted (or failed or was skipped), the
    // first failure not thrown yet, and the tickets skipped after it.
    std::mutex m_turnMutex;
    std::condition_variable m_turnTaken;
    Ticket m_postedThrough = 0;
    std::exception_ptr m_indexFailure;
    Ticket m_skipThrough = 0;
    // Filled by the indexing threads: each ticket's steps on the build threads.
    std::mutex m_postedMutex;
    std::map<Ticket, std::vector<CubeBuildThread::Ticket>> m_posted;

    std::vector<std::unique_ptr<Indexer>> m_indexers; // joined first: their steps post to the build threads
};
