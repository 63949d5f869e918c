#include "PointsInternal/PointCacheRandomizer.h"

#include "PointsInternal/HeldCube.h"
#include "PointsInternal/cacheTools.h"
#include "PointsInternal/detail/CubeShuffle.h"

#include "Common/LocalPath.h"
#include "Common/LogCategories.h"
#include "Common/TempFilePool.h"
#include "fileio/ParallelLoop.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>

using CubeShuffle::drawUpTo;

PointCacheRandomizer::PointCacheRandomizer(QObject* parent)
    : QObject(parent)
{
}

PointCacheRandomizer::~PointCacheRandomizer()
{
    stopEarly(false);
    m_early.reset();
}

void PointCacheRandomizer::setPath(QString prefix, QString sourceName)
{
    pathPrefix = std::move(prefix);
    orgFileName = std::move(sourceName);
}

void PointCacheRandomizer::randomizerSetEndFlag()
{
    qCDebug(lcCache) << "<<<<<<<<<<<<<<<<<<<setFlag";
    flag.setFlag(true);
}

namespace {

// Each shuffling thread holds its share of the points one shuffle may hold at once; the
// share decides how a large cube is shuffled, so the early shuffle and randomize take it
// alike.
qint64 pointsPerThread(qint64 maxPointsInMemory, int threads, qint64 cubes)
{
    return maxPointsInMemory / std::min<qint64>(threads, std::max<qint64>(cubes, 1));
}

} // namespace

std::mt19937_64 PointCacheRandomizer::generatorAt(int place) const
{
    return std::mt19937_64(m_seed + quint64(place) * 0x9e3779b97f4a7c15ull);
}

void PointCacheRandomizer::shuffleAtPlace(int place, const QString& path, qint64 pointsInMemory, void* buffers)
{
    std::mt19937_64 random = generatorAt(place);
    CubeShuffle::shuffleCube(path, random, pointsInMemory, *static_cast<CubeShuffle::Buffers*>(buffers), &m_digests);
}

struct PointCacheRandomizer::Early {
    // A cube the build finished: its file, or its points held in memory.
    struct Finished {
        QString path;
        HeldCubePtr held;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Finished> queued;
    bool closing = false;  // no more cubes come: end once the queue is empty
    bool abandoned = false; // end now, leaving the queue
    std::exception_ptr failure;
    QHash<QString, int> places;
    QSet<QString> done;
    std::vector<CubeShuffle::BuffersPtr> buffers; // each thread's
    ParallelLoop loop; // last: its threads end first
};

qint64 PointCacheRandomizer::pointsInMemoryFor(qint64 cubes) const
{
    return pointsPerThread(m_maxPointsInMemory, m_threads, cubes);
}

void PointCacheRandomizer::beginEarly(QStringList cubes)
{
    stopEarly(false);
    m_earlyCubes = std::move(cubes);
    m_shuffledEarly.clear();
    m_digests.clear();
    m_early = std::make_unique<Early>();
    Early& early = *m_early;
    for (int i = 0; i < m_earlyCubes.size(); ++i)
        early.places.insert(m_earlyCubes[i], i);
    const qint64 pointsInMemory = pointsInMemoryFor(m_earlyCubes.size());
    m_earlyPointsInMemory = pointsInMemory;
    // One job per cube counted: each takes the next cube the build finishes.
    const int threads = ParallelLoop::threadsFor(std::size_t(m_earlyCubes.size()),
                                                 m_earlyThreads > 0 ? std::min(m_earlyThreads, m_threads) : m_threads);
    early.buffers.resize(std::size_t(threads));
    early.loop.start(
        std::size_t(m_earlyCubes.size()), threads,
        [this, &early, pointsInMemory](std::size_t, int thread) {
            Early::Finished finished;
            {
                std::unique_lock lock(early.mutex);
                early.wake.wait(lock, [&] { return early.abandoned || early.closing || !early.queued.empty(); });
                if (early.abandoned || flag.getFlag() || early.queued.empty())
                    return;
                finished = std::move(early.queued.front());
                early.queued.pop_front();
            }
            const QString& path = finished.held ? finished.held->path : finished.path;
            const QString name = QFileInfo(path).fileName();
            const int place = early.places.value(name, -1);
            if (place < 0)
                throw std::runtime_error("PointCacheRandomizer::shuffleFinished - " + path.toStdString()
                                         + ": not among the cubes counted before the build");
            auto& buffers = early.buffers[std::size_t(thread)]; // this thread's, for all its cubes
            if (!buffers)
                buffers = CubeShuffle::makeBuffers();
            if (finished.held) {
                std::mt19937_64 random = generatorAt(place);
                CubeShuffle::shuffleHeld(*finished.held, random, *buffers, &m_digests);
            } else {
                shuffleAtPlace(place, path, pointsInMemory, buffers.get());
            }
            std::lock_guard lock(early.mutex);
            early.done.insert(name);
        },
        // A thread's pooled files hold the cubes it wrote: closed before it ends.
        [](int) { TempFilePool::getInstance().closeAll(); });
}

void PointCacheRandomizer::shuffleFinished(const QString& cubePath)
{
    if (!m_early)
        return;
    {
        std::lock_guard lock(m_early->mutex);
        m_early->queued.push_back({cubePath, nullptr});
    }
    m_early->wake.notify_one();
}

void PointCacheRandomizer::shuffleFinished(HeldCubePtr cube)
{
    if (!m_early)
        return;
    {
        std::lock_guard lock(m_early->mutex);
        m_early->queued.push_back({QString(), std::move(cube)});
    }
    m_early->wake.notify_one();
}

void PointCacheRandomizer::stopEarly(bool waitForQueued) noexcept
{
    if (!m_early)
        return;
    {
        std::lock_guard lock(m_early->mutex);
        (waitForQueued ? m_early->closing : m_early->abandoned) = true;
    }
    m_early->wake.notify_all();
    if (!waitForQueued)
        m_early->loop.stop();
    try {
        m_early->loop.join();
    } catch (...) {
        if (!m_early->failure)
            m_early->failure = std::current_exception();
    }
}

void PointCacheRandomizer::endEarly()
{
    if (!m_early)
        return;
    stopEarly(true);
    const std::unique_ptr<Early> early = std::move(m_early);
    m_shuffledEarly = early->done;
    if (early->failure)
        std::rethrow_exception(early->failure);
    // A cube queued and left (the stop flag): randomize does not count it as shuffled.
}

void PointCacheRandomizer::abandonEarly() noexcept
{
    stopEarly(false);
    m_early.reset();
    m_earlyCubes.clear();
    m_shuffledEarly.clear();
    m_digests.clear();
}

qint64 PointCacheRandomizer::shuffleCubeFile(const QString& path, std::mt19937_64& random,
                                             qint64 maxPointsInMemory)
{
    const CubeShuffle::BuffersPtr buffers = CubeShuffle::makeBuffers();
    return CubeShuffle::shuffleCube(path, random, maxPointsInMemory, *buffers, nullptr);
}

bool PointCacheRandomizer::randomize(bool isSrvCloud)
{
    const QString folder = LocalPath::folderOf(pathPrefix);
    endEarly();
    const QStringList cubes = cacheTools::listCubeFiles(folder, QFileInfo(pathPrefix).fileName());
    const int sz = int(cubes.size());
    if (!m_earlyCubes.isEmpty() && cubes != m_earlyCubes)
        throw std::runtime_error("PointCacheRandomizer::randomize - " + pathPrefix.toStdString() + ": "
                                 + std::to_string(sz) + " cubes were built where "
                                 + std::to_string(m_earlyCubes.size())
                                 + " were counted before: the input changed while it was read");
    const QString format = isSrvCloud ? QStringLiteral("[3/3 - %1/%2]") : QStringLiteral("[2/2 - %1/%2]");
    // Threads for the cubes still to shuffle: those shuffled while the build went on are only
    // reported, which the calling thread does alone.
    int left = sz;
    if (!m_shuffledEarly.isEmpty())
        for (const QString& cube : cubes)
            left -= m_shuffledEarly.contains(cube) ? 1 : 0;
    const int threads = std::min(m_threads, std::max(left, 1));
    // The threads share the memory one shuffle may hold, so the peak stays that of a single
    // shuffle whatever the cloud; larger cubes go through bucket files.
    const qint64 pointsInMemory = pointsPerThread(m_maxPointsInMemory, m_threads, sz);
    if (!m_shuffledEarly.isEmpty() && pointsInMemory != m_earlyPointsInMemory)
        throw std::logic_error("PointCacheRandomizer::randomize - " + pathPrefix.toStdString()
                               + ": the threads or memory changed after cubes were shuffled early");

    std::atomic<int> done{0};
    std::mutex progressMutex;
    int started = 0;
    const auto shuffledEarly = [&](int i) { return !m_shuffledEarly.isEmpty() && m_shuffledEarly.contains(cubes[i]); };
    std::vector<CubeShuffle::BuffersPtr> buffers(static_cast<std::size_t>(threads)); // each thread's, for all its cubes
    ParallelLoop::run(
        std::size_t(sz), threads,
        [&](std::size_t cube, int thread) {
            if (flag.getFlag())
                return;
            const int i = int(cube);
            {
                std::lock_guard lock(progressMutex);
                ++started;
                emit progressChanged(format.arg(started).arg(sz), orgFileName);
                emit processState(sz, started);
                if (m_progress)
                    m_progress(sz, started);
            }
            // A cube shuffled while the build went on is reported as begun here, as the others.
            if (!shuffledEarly(i)) {
                if (!buffers[std::size_t(thread)])
                    buffers[std::size_t(thread)] = CubeShuffle::makeBuffers();
                shuffleAtPlace(i, folder + "/" + cubes[i], pointsInMemory, buffers[std::size_t(thread)].get());
            }
            done.fetch_add(1);
        },
        // The shuffle writes through each thread's pooled files: those of the helper threads
        // are closed before they end, so that every byte is on disk (the caller's own stay
        // with the caller).
        [](int thread) {
            if (thread > 0)
                TempFilePool::getInstance().closeAll();
        });
    return done.load() == sz;
}
