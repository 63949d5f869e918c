#pragma once
// Rewrites every cube file of a cache with its points in a uniformly random order, so that
// any leading part of a cube (its first portion in particular) is an even sample of it. The
// order comes from a seeded 64-bit generator: the same seed gives the same files. Runs on
// the conversion's thread; randomizerSetEndFlag may be called from any thread, and the
// progress signals cross to the GUI thread through queued connections.
#include "Common/SafeThreadFlag.h"

#include <QObject>
#include <QString>

#include <random>
#include <vector>

class PointCacheRandomizer : public QObject {
    Q_OBJECT
public:
    static constexpr quint64 kDefaultSeed = 0x9e3779b97f4a7c15ull;

    explicit PointCacheRandomizer(QObject* parent = nullptr);

    // pathPrefix: cache folder + "/" + cache name, as the builder was given; orgFileName:
    // the source name shown with the progress texts.
    void setPath(QString pathPrefix, QString orgFileName);
    // The generator is seeded with this at the start of every randomize.
    void setSeed(quint64 seed) { m_seed = seed; }
    void setMaxPointsInMemory(qint64 points) { m_maxPointsInMemory = points; }

    // Shuffles the cube files of the cache in name order. True when every one was done,
    // false when the stop flag ended it (the cubes not reached stay as they were). A cube
    // that cannot be read or written throws std::runtime_error naming it.
    bool randomize(bool isSrvCloud);

    // Points of one cube held in memory at once (28 bytes each): larger cubes are shuffled
    // through temporary bucket files beside them.
    static constexpr qint64 kMaxPointsInMemory = 8 * 1024 * 1024;

    // One cube file shuffled in place with `random`; returns its number of points (0: the
    // file is left untouched).
    static qint64 shuffleCubeFile(const QString& path, std::mt19937_64& random,
                                  qint64 maxPointsInMemory = kMaxPointsInMemory);
    // index = a uniformly random permutation of 0 .. n-1 (Fisher-Yates, the draws of
    // shuffleCubeFile): for the shufflers of cubes kept as separate files.
    static void makePermutation(std::vector<quint32>& index, qint64 n, std::mt19937_64& random);

signals:
    void progressChanged(QString progress, QString sourceName);
    void processState(int cubeCount, int currentCube);

public slots:
    void randomizerSetEndFlag();

private:
    SafeThreadFlag flag;
    QString orgFileName;
    QString pathPrefix;
    quint64 m_seed = kDefaultSeed;
    qint64 m_maxPointsInMemory = kMaxPointsInMemory;
};
