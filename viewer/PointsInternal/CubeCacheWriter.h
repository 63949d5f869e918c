#pragma once
// Writes one complete cube cache: the earlier files of the cache name removed, the cube files
// through the builder, every cube shuffled (several at once, each on its own thread, sharing
// one shuffle's memory), then the summary and class list, and last the .hdr copy (the key
// that makes a cache count as valid for its source) and the folder's origin file. Every
// write is checked; a failure, a stop or destruction before commit removes every file of the
// cache, so a broken or partial cache never carries a .hdr. No widgets: the conversion job
// writes its caches through it. One build per object, on one thread (the conversion's);
// stop() may be called from any thread.
#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/PointCacheBuilder.h"
#include "PointsInternal/PointCacheRandomizer.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class CubeCacheWriter {
public:
    // The cache's files are folder + "/" + cacheName + suffix.
    CubeCacheWriter(QString folder, QString cacheName);
    ~CubeCacheWriter();
    CubeCacheWriter(const CubeCacheWriter&) = delete;
    CubeCacheWriter& operator=(const CubeCacheWriter&) = delete;

    QString basePath() const { return m_folder + "/" + m_cacheName; }

    // Removes every earlier file of the cache and starts the cubes. Throws
    // std::invalid_argument for an empty cache name or a cube edge that is not positive and
    // finite, std::runtime_error when an earlier file cannot be removed.
    void begin(double cubeSize, SVector3d origin);
    // As PointCacheBuilder::writePoints; a failure removes the cache and rethrows.
    void writePoints(int count, const float* points, const SRGBA* colors, const float* intens,
                     const short* clas, const int* ids = nullptr, const bool* isLasts = nullptr);
    // Shuffling progress, seed, threads (PointCacheRandomizer::shuffleThreads() unless set)
    // and memory are set here before commit. The progress callback is called from the
    // shuffling threads, one at a time.
    PointCacheRandomizer& randomizer() { return m_randomizer; }

    // Finishes the cache: cubes closed, shuffled, box (its count, extent and cube edge as
    // given), class list, then the header copy and, when originSourcePath is given, the
    // folder's OriginFile.info. False when stopped (the cache is removed); a failure removes
    // the cache and throws std::runtime_error naming the file.
    bool commit(const SCacheBox& box, const QVector<int>& classes, const QByteArray& header,
                const QString& originSourcePath = QString(), bool isSrvCloud = false);
    // Removes the cache's files (closing this thread's pooled ones first).
    void abort();
    // Thread-safe.
    void stop();
    bool isStopped() { return m_stopFlag.getFlag(); }

private:
    template <typename Step> void guarded(Step step);

    QString m_folder;
    QString m_cacheName;
    PointCacheBuilder m_builder;
    PointCacheRandomizer m_randomizer;
    SafeThreadFlag m_stopFlag;
    bool m_begun = false;
    bool m_committed = false;
};
