#include "PointsInternal/CubeCacheWriter.h"

#include "Common/LocalPath.h"
#include "PointsInternal/ClassesFile.h"
#include "PointsInternal/cacheTools.h"
#include "PointsInternal/detail/CubeFileLayout.h"

#include "Common/TempFilePool.h"
#include "fileio/SafeFileWriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <stdexcept>
#include <thread>

CubeCacheWriter::CubeCacheWriter(QString folder, QString cacheName)
    : m_folder(std::move(folder))
    , m_cacheName(std::move(cacheName))
    , m_builder(std::make_unique<ParallelCubeBuilder>())
{
    // The first open of a survey waits for its cache: the shuffle takes every core, as the
    // converter's does (the threads share one shuffle's memory).
    m_randomizer.setThreads(int(std::max(1u, std::thread::hardware_concurrency())));
}

CubeCacheWriter::~CubeCacheWriter()
{
    m_thread.run([this] {
        if (m_begun && !m_committed)
            abortBuild();
        m_builder.reset();
    });
}

template <typename Step> void CubeCacheWriter::guarded(Step step)
{
    try {
        step();
    } catch (...) {
        abortBuild();
        throw;
    }
}

void CubeCacheWriter::begin(double cubeSize, SVector3d origin)
{
    // Checked here rather than at construction, so that the caller's handling of a cache
    // that cannot be written covers it too.
    if (m_cacheName.isEmpty())
        throw std::invalid_argument("CubeCacheWriter::begin - " + m_folder.toStdString()
                                    + ": an empty cache name");
    m_thread.run([&] {
        QDir().mkpath(m_folder);
        // A cache is derived data: checked when read, not synced.
        m_set = std::make_unique<SafeFileSet>(LocalPath::toBytes(basePath()).toStdString(),
                                              cacheTools::setMembers(m_cacheName), SafeFileSet::Members::Derived);
        m_workBase = LocalPath::fromBytes(QByteArray::fromStdString(m_set->workFolder())) + "/" + m_cacheName;
        try {
            m_builder->begin(m_workBase, cubeSize, origin);
        } catch (...) {
            m_set.reset();
            throw;
        }
        m_origin = origin;
        m_begun = true;
        m_committed = false;
    });
    m_callerBegun = true;
}

void CubeCacheWriter::expectCubes(const SCountedCubes& counted)
{
    m_thread.run([&] {
        if (!m_begun || !counted.counts || counted.origin.x != m_origin.x || counted.origin.y != m_origin.y
            || counted.origin.z != m_origin.z)
            return;
        m_randomizer.beginEarly(counted.names);
        PointCacheRandomizer* randomizer = &m_randomizer;
        m_builder->expectCounts(counted.counts, [randomizer](const QString& cube) { randomizer->shuffleFinished(cube); });
    });
}

void CubeCacheWriter::setBuildThreads(int threads, int indexThreads)
{
    m_thread.run([&] {
        if (m_begun)
            throw std::logic_error("CubeCacheWriter::setBuildThreads - a build has begun");
        m_builder = std::make_unique<ParallelCubeBuilder>(threads, indexThreads);
    });
}

void CubeCacheWriter::writePoints(int count, const float* points, const SRGBA* colors,
                                  const float* intens, const ClassCode* clas, const int* ids,
                                  const bool* isLasts)
{
    std::vector<PointCacheBoxIndex> cubes(size_t(std::max(count, 0)));
    std::vector<quint8> owners(cubes.size());
    waitWritten(queuePoints(count, points, colors, intens, clas, ids, isLasts, cubes.data(), owners.data()));
}

ParallelCubeBuilder::Ticket CubeCacheWriter::queuePoints(int count, const float* points, const SRGBA* colors,
                                                         const float* intens, const ClassCode* clas, const int* ids,
                                                         const bool* isLasts, PointCacheBoxIndex* cubes,
                                                         quint8* owners, std::function<void()> prepare)
{
    if (!m_callerBegun)
        throw std::logic_error("CubeCacheWriter::writePoints - begin was not called");
    m_lastQueued = m_builder->queue(count, points, colors, intens, clas, ids, isLasts, cubes, owners, std::move(prepare));
    return m_lastQueued;
}

void CubeCacheWriter::waitWritten(ParallelCubeBuilder::Ticket ticket)
{
    try {
        m_builder->wait(ticket);
    } catch (...) {
        abort();
        throw;
    }
}

bool CubeCacheWriter::commit(const SCacheBox& box, const QVector<int>& classes,
                             const QByteArray& header, const QString& originSourcePath,
                             bool isSrvCloud, const QByteArray& sourceStamp)
{
    // A failure of points still queued comes first.
    waitWritten(m_lastQueued);
    bool complete = false;
    m_thread.run([&] {
        if (!m_begun)
            throw std::logic_error("CubeCacheWriter::commit - begin was not called");
        guarded([&] {
            if (isStopped())
                return;
            m_builder->close();
            m_randomizer.setPath(m_workBase, originSourcePath);
            if (!m_randomizer.randomize(isSrvCloud) || isStopped())
                return;
            std::vector<std::pair<QString, QByteArray>> companions{
                {m_cacheName + ".box", CacheBoxFile::encode(box)},
                {m_cacheName + ".classList", ClassesFile::encode(classes)}};
            if (!sourceStamp.isEmpty())
                companions.emplace_back(m_cacheName + ".src", sourceStamp);
            // The header copy is what makes the cache count as valid: after its other files.
            companions.emplace_back(m_cacheName + ".hdr", header.left(CubeFileLayout::kHeaderCopySize));
            // Every earlier file of the name goes (its cubes, a histogram, an edit marker, a
            // stamp): a cache's names are a digest nothing else of the folder begins with. The
            // build lock stays with the build that holds it.
            const QString name = m_cacheName;
            cacheTools::replaceCache(*m_set, m_cacheName, companions,
                                     [&name](const QString& file) { return cacheTools::isFileOfCache(name, file); },
                                     &m_randomizer.digests(), m_highestClass);
            m_set.reset();
            if (!originSourcePath.isEmpty())
                cacheTools::writeOriginFile(m_folder, originSourcePath);
            complete = true;
        });
        if (!complete) {
            abortBuild();
            return;
        }
        m_committed = true;
    });
    return complete;
}

void CubeCacheWriter::abort()
{
    m_thread.run([this] { abortBuild(); });
    m_callerBegun = false;
}

void CubeCacheWriter::abortBuild()
{
    m_builder->setEndFlag(true);
    m_builder->discard();
    // The cubes shuffled while they were built go with the build.
    m_randomizer.abandonEarly();
    TempFilePool::getInstance().closeAll();
    // The work folder goes with everything in it; an earlier cache stays as it was.
    m_set.reset();
    m_begun = false;
}

void CubeCacheWriter::stop()
{
    m_stopFlag.setFlag(true);
    m_builder->setEndFlag(true);
    m_randomizer.randomizerSetEndFlag();
}
