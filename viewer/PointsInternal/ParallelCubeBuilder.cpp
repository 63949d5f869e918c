#include "PointsInternal/ParallelCubeBuilder.h"

#include "fileio/NumberText.h"

#include <QDebug>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>

int ParallelCubeBuilder::defaultThreads()
{
    // Storing points and copying them into the page cache scale with the threads; past about
    // four the thread that reads the points is the limit.
    constexpr int kMostUseful = 4;
    return std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, kMostUseful);
}

ParallelCubeBuilder::ParallelCubeBuilder(int threads, int indexThreads)
{
    const int n = std::clamp(threads, 1, kMaxThreads);
    for (int t = 0; t < n; ++t)
        m_workers.push_back(std::make_unique<Worker>());
    m_lastPosts.assign(m_workers.size(), 0);
    // By default one indexing thread per build thread: finding a point's cube costs about what
    // storing it does, so as many threads find cubes as store them.
    const int indexers = indexThreads > 0 ? std::min(indexThreads, int(kMaxThreads)) : n;
    for (int t = 0; t < indexers; ++t)
        m_indexers.push_back(std::make_unique<Indexer>());
}

ParallelCubeBuilder::~ParallelCubeBuilder()
{
    setEndFlag(true);
    try {
        discard();
    } catch (const std::exception& e) {
        qWarning() << "ParallelCubeBuilder::~ParallelCubeBuilder -" << e.what();
    }
}

void ParallelCubeBuilder::begin(const QString& fileName, double cubeSize, SVector3d origin)
{
    discard();
    for (auto& indexer : m_indexers)
        indexer->thread.run([&, &grid = indexer->grid] { grid = std::make_unique<PointCacheDivider>(cubeSize); });
    {
        std::lock_guard lock(m_turnMutex);
        m_origin = origin;
        m_owners.clear();
        m_lastOwner = -1;
        m_lastPosts.assign(m_workers.size(), 0);
        m_fileName = fileName;
        m_cubeSize = cubeSize;
        m_postedThrough = m_queued;
        m_indexFailure = nullptr;
    }
    m_indexSteps.clear();
    {
        std::lock_guard lock(m_postedMutex);
        m_posted.clear();
    }
    for (auto& worker : m_workers)
        worker->thread.run([&, &builder = worker->builder] { builder.setData(fileName, cubeSize, origin); });
}

void ParallelCubeBuilder::expectCounts(std::shared_ptr<const PointCacheBuilder::CubeCounts> counts,
                                       PointCacheBuilder::CubeFinished finished)
{
    for (auto& worker : m_workers)
        worker->thread.run([&builder = worker->builder, counts, finished] { builder.expectCounts(counts, finished); });
}

void ParallelCubeBuilder::holdCubes(std::shared_ptr<HeldRecordPool> pool, qint64 maxPoints,
                                    PointCacheBuilder::HeldCubeFinished finished)
{
    for (auto& worker : m_workers)
        worker->thread.run([&builder = worker->builder, pool, maxPoints, finished] {
            builder.holdCubes(pool, maxPoints, finished);
        });
}

void ParallelCubeBuilder::setBuildPortionPoints(int points)
{
    for (auto& worker : m_workers)
        worker->thread.run([&builder = worker->builder, points] { builder.setPortionPoints(points); });
}

void ParallelCubeBuilder::setMaxOccupiedCubes(int count)
{
    std::lock_guard lock(m_turnMutex);
    m_maxCubes = count;
}

std::uint64_t ParallelCubeBuilder::assign(int count, const PointCacheBoxIndex* cubes, quint8* owners)
{
    const int threadCount = threads();
    std::uint64_t present = 0;
    for (int i = 0; i < count; ++i) {
        if (m_lastOwner < 0 || cubes[i] != m_lastCube) {
            auto it = m_owners.find(cubes[i]);
            if (it == m_owners.end()) {
                if (m_owners.size() >= m_maxCubes)
                    throw CubeLimitExceeded("PointCacheBuilder::writePoints - " + m_fileName.toStdString()
                                            + ": more than " + std::to_string(m_maxCubes) + " cubes with edge "
                                            + NumberText::fixed(m_cubeSize) + ": the edge is too small for the cloud");
                it = m_owners.insert(cubes[i], quint8(m_owners.size() % threadCount));
            }
            m_lastCube = cubes[i];
            m_lastOwner = *it;
        }
        owners[i] = quint8(m_lastOwner);
        present |= std::uint64_t(1) << m_lastOwner; // the run may go on from the step before
    }
    return present;
}

void ParallelCubeBuilder::index(Ticket ticket, Indexer& indexer, int count, const float* points,
                                const SRGBA* colors, const float* intens, const ClassCode* clas, const int* ids,
                                const bool* isLasts, PointCacheBoxIndex* cubes, quint8* owners,
                                const std::function<void()>& prepare)
{
    const auto skipped = [&] { return m_indexFailure || ticket <= m_skipThrough; };
    bool skip = false;
    {
        std::lock_guard lock(m_turnMutex);
        skip = skipped();
    }
    std::exception_ptr failure;
    // The cubes first, beside the other indexing threads: the origin stays as begin set it.
    if (!skip) {
        try {
            if (!indexer.grid)
                throw std::logic_error("ParallelCubeBuilder::queue - begin was not called");
            if (prepare)
                prepare();
            indexer.grid->getBoxIndices(points, count, m_origin, cubes);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Then, in the order the steps were queued, the owners and the posts.
    std::unique_lock lock(m_turnMutex);
    m_turnTaken.wait(lock, [&] { return m_postedThrough + 1 >= ticket; });
    skip = skip || skipped();
    if (!skip && !failure) {
        try {
            // Only the threads that own some of the points get the step: a survey's points come
            // in runs through a few cubes, and a thread woken for none of them is time lost.
            const std::uint64_t present = assign(count, cubes, owners);
            for (int t = 0; t < threads(); ++t) {
                if (!(present >> t & 1))
                    continue;
                PointCacheBuilder* builder = &m_workers[size_t(t)]->builder;
                m_lastPosts[size_t(t)] = m_workers[size_t(t)]->thread.post([=] {
                    builder->writePoints(count, points, colors, intens, clas, ids, isLasts, cubes, owners, t);
                });
            }
            std::lock_guard postedLock(m_postedMutex);
            m_posted[ticket] = m_lastPosts;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure && !skip)
        m_indexFailure = failure;
    m_postedThrough = ticket;
    lock.unlock();
    m_turnTaken.notify_all();
}

ParallelCubeBuilder::Ticket ParallelCubeBuilder::queue(int count, const float* points, const SRGBA* colors,
                                                       const float* intens, const ClassCode* clas, const int* ids,
                                                       const bool* isLasts, PointCacheBoxIndex* cubes,
                                                       quint8* owners, std::function<void()> prepare)
{
    const Ticket ticket = ++m_queued;
    const std::size_t k = std::size_t(ticket % m_indexers.size());
    Indexer* indexer = m_indexers[k].get();
    m_indexSteps[ticket] = {k, indexer->thread.post([=, this, prepare = std::move(prepare)] {
                                index(ticket, *indexer, count, points, colors, intens, clas, ids, isLasts, cubes,
                                      owners, prepare);
                            })};
    return ticket;
}

void ParallelCubeBuilder::wait(Ticket ticket)
{
    const auto indexStep = m_indexSteps.upper_bound(ticket);
    if (indexStep == m_indexSteps.begin())
        return; // waited for already, or nothing queued
    std::exception_ptr failure;
    // The steps post in turn: once the last one has, so have those before it.
    const auto [k, step] = std::prev(indexStep)->second;
    try {
        m_indexers[k]->thread.wait(step);
    } catch (...) {
        failure = std::current_exception();
    }
    m_indexSteps.erase(m_indexSteps.begin(), indexStep);
    {
        std::lock_guard lock(m_turnMutex);
        if (m_indexFailure) {
            // What was queued until now still belongs to the failed run of steps.
            if (!failure)
                failure = m_indexFailure;
            m_indexFailure = nullptr;
            m_skipThrough = m_queued;
        }
    }
    // The last steps the indexing threads posted for this ticket or one before it (none for a
    // ticket whose indexing failed or was skipped).
    std::vector<CubeBuildThread::Ticket> posted;
    {
        std::lock_guard lock(m_postedMutex);
        const auto last = m_posted.upper_bound(ticket);
        if (last != m_posted.begin())
            posted = std::prev(last)->second;
        m_posted.erase(m_posted.begin(), last);
    }
    waitWorkers(posted, failure);
}

void ParallelCubeBuilder::waitWorkers(const std::vector<CubeBuildThread::Ticket>& tickets,
                                      std::exception_ptr failure)
{
    // Every thread's step is waited for, even after a failure, so that none still runs on
    // what the caller frees next; the first failure is the one thrown.
    for (size_t t = 0; t < tickets.size(); ++t) {
        try {
            m_workers[t]->thread.wait(tickets[t]);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void ParallelCubeBuilder::close()
{
    // Whatever is queued is stored first.
    wait(m_queued);
    std::vector<CubeBuildThread::Ticket> tickets;
    for (auto& worker : m_workers)
        tickets.push_back(worker->thread.post([&builder = worker->builder] { builder.close(); }));
    waitWorkers(tickets, nullptr);
}

void ParallelCubeBuilder::discard()
{
    // The queued steps end first (skipped once the stop flag is set); a failure of theirs is
    // no news for a build that is dropped.
    try {
        wait(m_queued);
    } catch (const std::exception&) {
    }
    for (auto& worker : m_workers)
        worker->thread.run([&builder = worker->builder] { builder.discard(); });
}

void ParallelCubeBuilder::setEndFlag(bool value)
{
    for (auto& worker : m_workers)
        worker->builder.setEndFlag(value);
}
