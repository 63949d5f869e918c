#pragma once
// Writes the cube cache of one conversion: the earlier files of the cache name removed, the
// cube files through the builder, every cube shuffled (several cubes at once, each on its
// own thread with its own generator), then the summary, the class list and last the .hdr
// copy with the folder's origin file. A failure, a stop or destruction before commit removes
// every file of the cache, so a broken cache never carries a .hdr. Used only inside this
// folder, by the conversion's thread; stop() may be called from any thread.
#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/PointCacheBuilder.h"

#include "Common/SafeThreadFlag.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

class ConversionCacheWriter {
public:
    // (cubes, cube just started, counted from 1), called from the shuffling threads one at
    // a time.
    using ShuffleProgress = std::function<void(int cubeCount, int currentCube)>;

    ConversionCacheWriter(QString folder, QString cacheName);
    ~ConversionCacheWriter();
    ConversionCacheWriter(const ConversionCacheWriter&) = delete;
    ConversionCacheWriter& operator=(const ConversionCacheWriter&) = delete;

    QString basePath() const { return m_folder + "/" + m_cacheName; }

    // Removes the cache's earlier files and starts the cubes; throws when it cannot.
    void begin(double cubeSize, SVector3d origin);
    // Throws std::runtime_error naming the cube file that cannot be written.
    void writePoints(int count, const float* points, const SRGBA* colors, const float* intens,
                     const short* clas, const int* ids = nullptr, const bool* isLasts = nullptr);
    // Closes and shuffles the cubes and writes the side files. False when stopped (the cache
    // is removed); throws std::runtime_error naming the file that failed (removed too).
    bool commit(const SCacheBox& box, const QVector<int>& classes, const QByteArray& header,
                const QString& sourcePath, const ShuffleProgress& progress);
    void abort();
    // Thread-safe.
    void stop();
    bool isStopped() { return m_stopFlag.getFlag(); }

    // Threads that shuffle cubes at once (at least 1).
    static int shuffleThreads();

private:
    void shuffleAll(const ShuffleProgress& progress);

    QString m_folder;
    QString m_cacheName;
    PointCacheBuilder m_builder;
    SafeThreadFlag m_stopFlag;
    bool m_begun = false;
    bool m_committed = false;
};
