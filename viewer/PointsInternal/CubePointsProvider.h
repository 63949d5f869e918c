#pragma once
// The read pass of a points provider over a set of cubes: cubes wholly outside the planes
// are dropped, the rest summed into the visible count, and each portion is filled from all
// remaining cubes in proportion to their sizes, in a shuffled order, so that every portion is
// an even sample of the visible region. Subclasses supply the cubes (disk or memory).
//
// One reading thread at a time; setDedicatedColor(), displayParamsChanged() and
// getVisiblePointsCount() are thread-safe (the GUI thread calls them on copies that feeds read).
#include "PointsInternal/CubeReader.h"
#include "PointsInternal/PointsProvider.h"

#include <QList>
#include <QPair>

#include <atomic>
#include <random>

class CubePointsProvider : public PointsProvider {
public:
    ~CubePointsProvider() override;

    qint64 getVisiblePointsCount() const override { return visiblePointsCount.load(); }
    void setDedicatedColor(SRGBA color) override;
    void displayParamsChanged() override { displayParamsGeneration.fetch_add(1); }
    void reset(int dataTypes, Planes planes, const PointsReadContext& context) override;
    void resetForDisplay(int dataTypes, Planes planes, DisplayMode displayMode, QSet<quint16> classes,
                         const PointsReadContext& context) override;
    PointsBufferPtr readPoints(int maxPointCount) override;
    void finish() override;

    // The most points a provider puts into one buffer: the graphics card's rendering
    // capacity, installed at start-up (200000 until then). Thread-safe.
    static int renderingCapacity();
    static void setRenderingCapacity(int capacity);
    // The pool the providers take their buffers from (the program's pool unless a test
    // installs its own). Thread-safe.
    static class PointsBufferPool* bufferPool();

    // The readers of the pass with their weights, for tests.
    QList<QPair<CubeReader*, double>> passCubes() const { return cubesToDraw; }

protected:
    CubePointsProvider() = default;
    explicit CubePointsProvider(const CubePointsProvider& other);
    // One new reader per cube, handed over to the provider.
    virtual QList<CubeReader*> prepareCubeReaders() = 0;

private:
    // The pass of reset() and resetForDisplay(); `coloring` is null in a plain pass.
    void startPass(int types, const Planes& planes, const SVector3d& origin, const DisplayCalcFactory* coloring);
    void buildCubeWeights();
    int readPointsFromCubes(int limit, const CubeReadArrays& arrays);
    SRGBA dedicated() const;

    std::atomic<quint32> dedicatedColor{0xffffffffu}; // r, g, b, a from the low byte up
    QList<CubeReader*> cubeReaders;
    QList<QPair<CubeReader*, double>> cubesToDraw;
    // 64-bit: the cubes of a large survey hold more points together than an int counts.
    std::atomic<qint64> visiblePointsCount{0};
    qint64 pointsRead = 0;
    bool containsDisplayMode = false;
    DisplayMode displayMode = dmRGB;
    int dataTypes = DT_NONE;
    int displayDataTypes = DT_NONE; // what the colouring of the display mode reads
    QSet<quint16> visibleClasses;
    // Raised by displayParamsChanged() on any thread; the reading thread clears the display
    // caches when it sees a new value at a reset.
    std::atomic<quint32> displayParamsGeneration{0};
    quint32 seenDisplayParamsGeneration = 0;
    std::minstd_rand shuffleRandom;
};
