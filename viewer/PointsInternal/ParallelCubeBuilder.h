#pragma once
// The cube build shared out by cube over several threads. Each thread has a builder of its own
// (and with it its own open-file pool) and stores only the points of the cubes it owns; a cube
// gets its thread when its first point arrives (in turn, so that the cubes a survey passes
// through one after another go to different threads) and keeps it for the whole build. Every
// thread sees the points in the order they were queued, so each cube file gets its points in
// that order: the files are the same for any number of threads.
//
// Made, fed and destroyed by one thread (the one that reads the points); setEndFlag may be
// called from any thread. A failure of one thread's step (a cube file that cannot be written)
// is thrown by the next wait or close; the other threads go on with their cubes meanwhile.
// The destructor drops what the builders still hold and joins the threads.
#include "PointsInternal/CubeBuildThread.h"
#include "PointsInternal/PointCacheBuilder.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class ParallelCubeBuilder {
public:
    using Ticket = CubeBuildThread::Ticket;

    // Build threads worth giving one conversion on this machine.
    static int defaultThreads();

    // At least 1 thread, at most kMaxThreads.
    explicit ParallelCubeBuilder(int threads = defaultThreads());
    ~ParallelCubeBuilder();
    ParallelCubeBuilder(const ParallelCubeBuilder&) = delete;
    ParallelCubeBuilder& operator=(const ParallelCubeBuilder&) = delete;

    static constexpr int kMaxThreads = 64;
    int threads() const { return int(m_workers.size()); }

    // Starts a build on every thread, as PointCacheBuilder::setData; cubes an earlier build
    // left are dropped unwritten.
    void begin(const QString& fileName, double cubeSize, SVector3d origin);
    // The thread of each point's cube (`cubes` as the builder's grid gives them), on the calling
    // thread. Throws CubeLimitExceeded once the build would hold more cubes than its limit.
    void assign(int count, const PointCacheBoxIndex* cubes, quint8* owners);
    // Queues the points to every thread, each storing those of its own cubes (as `owners`
    // says). Returns at once; the arrays must stay as they are until wait(ticket) has returned.
    Ticket queue(int count, const float* points, const SRGBA* colors, const float* intens, const short* clas,
                 const int* ids, const bool* isLasts, const PointCacheBoxIndex* cubes, const quint8* owners);
    // Waits until every thread is done with the points of `ticket` and those queued before,
    // then throws the first failure of any thread not thrown yet.
    void wait(Ticket ticket);
    // Writes every cube's buffered points and finishes its file, on all threads at once, and
    // closes the threads' pooled files; the first failure is thrown once all are done.
    void close();
    // Drops every cube and its buffered points unwritten and closes the threads' pooled files.
    void discard();
    // The builders' stop flag: queued points are skipped, cubes are destroyed unwritten.
    void setEndFlag(bool value);
    void setMaxOccupiedCubes(int count) { m_maxCubes = count; }

private:
    struct Worker {
        PointCacheBuilder builder;
        CubeBuildThread thread; // last: joined before the builder goes
    };
    // Waits for `ticket` on every thread; the first failure is rethrown after all are waited for.
    void waitAll(const std::vector<Ticket>& tickets);

    std::vector<std::unique_ptr<Worker>> m_workers;
    // The caller's view of the cubes: which thread owns each one.
    QHash<PointCacheBoxIndex, quint8> m_owners;
    PointCacheBoxIndex m_lastCube;
    int m_lastOwner = -1;
    QString m_fileName;
    double m_cubeSize = 0.0;
    int m_maxCubes = PointCacheBuilder::kMaxOccupiedCubes;
};
