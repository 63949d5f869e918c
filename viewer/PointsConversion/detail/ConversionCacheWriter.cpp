#include "PointsConversion/detail/ConversionCacheWriter.h"

#include "PointsInternal/ClassesFile.h"
#include "PointsInternal/PointCacheRandomizer.h"
#include "PointsInternal/cacheTools.h"

#include "Common/TempFilePool.h"

#include <QDebug>
#include <QDir>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <random>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace {
// Each cube's generator is seeded from its name's position: the same cache comes out the
// same whatever thread shuffles which cube.
constexpr quint64 kSeed = PointCacheRandomizer::kDefaultSeed;
// Cubes shuffled at once by one job: the shuffle is memory-bound past this. The threads
// split the memory a single shuffle may hold between them.
constexpr int kMaxShuffleThreads = 4;
} // namespace

ConversionCacheWriter::ConversionCacheWriter(QString folder, QString cacheName)
    : m_folder(std::move(folder))
    , m_cacheName(std::move(cacheName))
{
}

ConversionCacheWriter::~ConversionCacheWriter()
{
    if (m_begun && !m_committed)
        abort();
}

int ConversionCacheWriter::shuffleThreads()
{
    return std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, kMaxShuffleThreads);
}

void ConversionCacheWriter::begin(double cubeSize, SVector3d origin)
{
    QDir().mkpath(m_folder);
    if (!cacheTools::removeCacheFiles(m_folder, m_cacheName))
        throw std::runtime_error("ConversionCacheWriter::begin - " + basePath().toStdString()
                                 + ": cannot remove the earlier files of the cache");
    m_builder.setData(basePath(), cubeSize, origin);
    m_begun = true;
    m_committed = false;
}

void ConversionCacheWriter::writePoints(int count, const float* points, const SRGBA* colors,
                                        const float* intens, const short* clas, const int* ids,
                                        const bool* isLasts)
{
    try {
        m_builder.writePoints(count, points, colors, intens, clas, ids, isLasts);
    } catch (...) {
        abort();
        throw;
    }
}

void ConversionCacheWriter::shuffleAll(const ShuffleProgress& progress)
{
    const QStringList cubes = cacheTools::listCubeFiles(m_folder, m_cacheName);
    const int count = int(cubes.size());
    std::atomic<int> next{0};
    std::mutex progressMutex;
    int started = 0;
    std::exception_ptr failure;
    std::mutex failureMutex;
    const int threads = std::min(shuffleThreads(), std::max(count, 1));
    // The threads share the memory one shuffle may hold, so the peak stays that of a single
    // shuffle whatever the cloud; larger cubes go through bucket files.
    const qint64 pointsInMemory = PointCacheRandomizer::kMaxPointsInMemory / threads;
    const auto work = [&] {
        for (;;) {
            if (isStopped())
                break;
            {
                std::lock_guard lock(failureMutex);
                if (failure)
                    break;
            }
            const int i = next.fetch_add(1);
            if (i >= count)
                break;
            {
                std::lock_guard lock(progressMutex);
                ++started;
                if (progress)
                    progress(count, started);
            }
            try {
                std::mt19937_64 random(kSeed + quint64(i) * 0x9e3779b97f4a7c15ull);
                PointCacheRandomizer::shuffleCubeFile(m_folder + "/" + cubes[i], random, pointsInMemory);
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
            }
        }
        // The shuffle writes through this thread's pooled files: close them before the
        // thread ends, so that every byte is on disk.
        TempFilePool::getInstance().closeAll();
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no more threads to be had: the ones running share the cubes
        }
    }
    work();
    for (std::thread& worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

bool ConversionCacheWriter::commit(const SCacheBox& box, const QVector<int>& classes,
                                   const QByteArray& header, const QString& sourcePath,
                                   const ShuffleProgress& progress)
{
    if (!m_begun)
        throw std::logic_error("ConversionCacheWriter::commit - begin was not called");
    try {
        if (isStopped()) {
            abort();
            return false;
        }
        m_builder.close();
        shuffleAll(progress);
        if (isStopped()) {
            abort();
            return false;
        }
        TempFilePool::getInstance().closeAll();
        CacheBoxFile::write(basePath() + ".box", box);
        if (!ClassesFile::writeCodes(basePath() + ".classList", classes))
            throw std::runtime_error("ConversionCacheWriter::commit - " + basePath().toStdString()
                                     + ".classList: cannot write the class list");
        // The header copy is what makes the cache count as valid: written last.
        cacheTools::writeHeaderCopy(basePath(), header);
        cacheTools::writeOriginFile(m_folder, sourcePath);
    } catch (...) {
        abort();
        throw;
    }
    m_committed = true;
    return true;
}

void ConversionCacheWriter::abort()
{
    m_builder.setEndFlag(true);
    m_builder.discard();
    TempFilePool::getInstance().closeAll();
    if (!cacheTools::removeCacheFiles(m_folder, m_cacheName))
        qWarning() << "ConversionCacheWriter::abort -" << basePath() << ": some files of the cache stay";
    m_begun = false;
}

void ConversionCacheWriter::stop()
{
    m_stopFlag.setFlag(true);
    m_builder.setEndFlag(true);
}
