#pragma once
// Rewrites every cube file of a cache with its points in a uniformly random order, so that
// any leading part of a cube (its first portion in particular) is an even sample of it. Each
// cube's order comes from a 64-bit generator seeded from the seed and the cube's place in
// name order: the same seed gives the same files, whatever thread shuffles which cube.
// randomize runs on the caller's thread and, when given more threads, on helper threads it
// starts and joins; the cubes shuffled while the build goes on (beginEarly) are shuffled on
// threads of its own, which endEarly, randomize, abandonEarly or the destructor join.
// randomizerSetEndFlag may be called from any thread. The progress signals
// and callback come from the shuffling threads, one at a time, and reach the GUI thread
// through queued connections.
#include "Common/SafeThreadFlag.h"
#include "PointsInternal/CubeDigest.h"

#include <QObject>
#include <QString>

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

struct SHeldCube;

class PointCacheRandomizer : public QObject {
    Q_OBJECT
public:
    static constexpr quint64 kDefaultSeed = 0x9e3779b97f4a7c15ull;
    // (cubes, cube just started, counted from 1).
    using ShuffleProgress = std::function<void(int cubeCount, int currentCube)>;

    explicit PointCacheRandomizer(QObject* parent = nullptr);
    ~PointCacheRandomizer() override;

    // pathPrefix: cache folder + "/" + cache name, as the builder was given; orgFileName:
    // the source name shown with the progress texts.
    void setPath(QString pathPrefix, QString orgFileName);
    // Each cube's generator is seeded from this and the cube's place in name order.
    void setSeed(quint64 seed) { m_seed = seed; }
    // Points held in memory at once by the whole shuffle: the threads split it between them.
    void setMaxPointsInMemory(qint64 points) { m_maxPointsInMemory = points; }
    // Cubes shuffled at once, each on its own thread (at least 1, the default).
    void setThreads(int threads) { m_threads = std::max(threads, 1); }
    // Cubes shuffled at once while the build goes on (beginEarly), when fewer than setThreads
    // (0: as many): the build's own threads want the cores meanwhile. Each still holds the
    // share of the memory setThreads gives it, so the files are the same.
    void setEarlyThreads(int threads) { m_earlyThreads = std::max(threads, 0); }
    // Called beside the progress signals, before each cube.
    void setProgress(ShuffleProgress progress) { m_progress = std::move(progress); }
    // Shuffles the cube files of the cache, taken in name order. True when every one was
    // done, false when the stop flag ended it (the cubes not started stay as they were; a
    // cube begun is finished). A cube that cannot be read or written throws
    // std::runtime_error naming it, once the cubes begun are finished.
    bool randomize(bool isSrvCloud);

    // Shuffling while the cache is still being built. `cubes`: the file names (without their
    // folder) of every cube the build will make, in name order, as counted before it. Each
    // cube the build finishes is handed to shuffleFinished and shuffled at once, on threads of
    // the randomizer's own, exactly as randomize would shuffle it (the same place in name
    // order, seed and memory), so that its bytes start going to disk while the rest is built.
    // randomize then checks that the cache holds just these cubes (it throws
    // std::runtime_error otherwise: the early ones were seeded from wrong places) and
    // shuffles only the others. Set the threads, seed and memory first.
    void beginEarly(QStringList cubes);
    // Queues a cube the build has finished (its path, as the builder names it); any thread.
    void shuffleFinished(const QString& cubePath);
    // Queues a cube the build held in memory (PointCacheBuilder::holdCubes): shuffled as its
    // file would be, and written. Any thread.
    void shuffleFinished(std::unique_ptr<SHeldCube> cube);
    // Points of a cube each early thread shuffles in memory (known once beginEarly ran): a
    // cube held by the build must not have more.
    qint64 earlyPointsInMemory() const { return m_earlyPointsInMemory; }
    // What that will be for a build of `cubes` cubes, with the threads and memory set now.
    qint64 pointsInMemoryFor(qint64 cubes) const;
    // Waits for the cubes queued and ends the threads; throws the first failure of a cube.
    void endEarly();
    // Ends the threads once the cubes they are shuffling are done, without the ones queued,
    // and forgets the early cubes (a build that failed or is built again); throws nothing.
    void abandonEarly() noexcept;
    // Cubes of the last build shuffled while it went on (known once endEarly or randomize ran).
    int shuffledEarly() const { return int(m_shuffledEarly.size()); }
    // The digests of the cubes this build wrote, taken as they were written (the check
    // record's, CacheCheck::describe); forgotten with abandonEarly and beginEarly.
    const CubeDigests& digests() const { return m_digests; }

    // Points of one cube held in memory at once (28 bytes each): larger cubes are shuffled
    // through temporary bucket files beside them.
    static constexpr qint64 kMaxPointsInMemory = 8 * 1024 * 1024;

    // One cube file shuffled in place with `random`; returns its number of points (0: the
    // file is left untouched).
    static qint64 shuffleCubeFile(const QString& path, std::mt19937_64& random,
                                  qint64 maxPointsInMemory = kMaxPointsInMemory);

signals:
    void progressChanged(QString progress, QString sourceName);
    void processState(int cubeCount, int currentCube);

public slots:
    void randomizerSetEndFlag();

private:
    struct Early;
    void stopEarly(bool waitForQueued) noexcept;
    // The cube at `place` in name order shuffled; on a shuffling thread, with its buffers.
    void shuffleAtPlace(int place, const QString& path, qint64 pointsInMemory, void* buffers);
    // The generator of the cube at `place` in name order.
    std::mt19937_64 generatorAt(int place) const;

    SafeThreadFlag flag;
    QString orgFileName;
    QString pathPrefix;
    quint64 m_seed = kDefaultSeed;
    qint64 m_maxPointsInMemory = kMaxPointsInMemory;
    int m_threads = 1;
    int m_earlyThreads = 0;
    ShuffleProgress m_progress;
    std::unique_ptr<Early> m_early;
    QStringList m_earlyCubes;     // the cubes counted before the build, in name order
    QSet<QString> m_shuffledEarly; // those of them shuffled while it went on
    qint64 m_earlyPointsInMemory = 0; // each early thread's share, which randomize must keep
    CubeDigests m_digests;
};
