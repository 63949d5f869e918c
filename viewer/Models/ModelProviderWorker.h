#pragma once
// The thread-side half of a view's model: from the clouds it derives the density, the
// levels of detail and one grid of tiles per level; for each request it picks a level from
// the visible tiles and the model-detail setting, reads the points of the visible tiles that
// have no triangles yet (thinned to the level) with a sparse overview of the clouds and the
// border vertices of finished neighbours, triangulates them and sorts the triangles into the
// tiles and one surround buffer. It prepares the whole model on request and clears tiles
// whose points changed.
//
// Threads: lives on a thread of its own (made by ModelProvider); every slot runs there.
// getBBox, isEmpty, isWorking, getPointProviders and stopWorking are called from the
// provider's thread (thread-safe).
#include "Models/ModelTiles.h"
#include "Models/ModelTilesManager.h"
#include "Models/Triangulation/TriangleData.h"
#include "PointsInternal/PointsProvider.h"
#include "RenderingEngine/ModelColorSource.h"

#include <QMutex>
#include <QObject>
#include <QSet>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class DelaunayDC;
class TriangulationPointsBuffer;

// What a request takes from the program, as values taken on the GUI thread: the read
// context of the clouds (origin and colouring) and the model-detail setting (0 .. 100).
struct ModelReadSettings {
    PointsReadContext context;
    int modelDetail = 50;
};

Q_DECLARE_METATYPE(ModelReadSettings)

class ModelProviderWorker : public QObject {
    Q_OBJECT
public:
    static constexpr double LOD_FACTOR = 2.0;
    static constexpr qint64 MAX_VISIBLE_POINTS = 2200000;
    static constexpr double TILE_SIZE = 480.0;
    static constexpr int kOverviewPoints = 50000;
    static constexpr double kMinTileEdge = 2.0;
    static constexpr double kLowPrecisionDensity = 100.0;
    static constexpr float kMinDetailFactor = 0.08f;

    // memInfoPath: the kernel's memory report (tests hand in their own).
    explicit ModelProviderWorker(const QString& memInfoPath = QStringLiteral("/proc/meminfo"));
    ~ModelProviderWorker() override;

    // Thread-safe.
    SDoubleBBox getBBox() const;
    bool isEmpty() const;
    bool isWorking() const { return bIsWorking.load(); }
    QList<PointsProviderPtr> getPointProviders() const;
    // Ends the run in progress: directly in the worker's thread, else by a blocking call
    // into it (which returns once the worker is back in its event queue).
    void stopWorking();

    // For tests and the provider's progress figures; worker's thread.
    int lodsCount() const { return int(tilesLod.size()); }
    int currentLod() const { return lod; }
    void setMaxVisibleTiles(qint64 tiles) { maxVisibleTiles = tiles; }
    qint64 getMaxVisibleTiles() const { return maxVisibleTiles; }
    double getDensity() const { return density; }
    const ModelTileCollection* lodTiles(int level) const { return tilesLod[size_t(level)].get(); }
    int getCurrentLod(const Planes& localClippingPlanes, int modelDetail);
    bool longestSideLongerThanMax(const CVector3d& a, const CVector3d& b, const CVector3d& c) const;

public slots:
    void initialize();
    void clean();
    // The clouds as copies of their providers; context gives the origin of local
    // coordinates (and the colouring until a request brings its own).
    void setPointClouds(QList<PointsProviderPtr> pointProviders, PointsReadContext context);
    void setColorSource(ModelColorSource colorSource);
    void setClasses(QSet<quint16> classes);
    void setMaxSideLength(double val);
    // The points inside the (global) planes changed: their tiles are cleared.
    void updateModel(Planes planes);
    // A request for the (local) planes of a view. Every request ends with runEnded(serial),
    // after its modelReady when it has a result; a request that a newer one or a stop ends
    // early says so too, or is covered by the newer one's.
    void startWorking(Planes localClippingPlanes, ModelReadSettings settings, quint64 serial = 0);
    void startPreparingWholeModel(ModelReadSettings settings);

signals:
    void modelReady(QList<TrianglesBuffer> trBuffers, float ovFactor);
    void runEnded(quint64 serial);
    // The run of that request could not make its model (sent before its runEnded).
    void runFailed(quint64 serial, QString reason);
    void buffersCleared(QSet<int> ids);
    void wholeModelPrepared();
    void notEnoughMemory();

private slots:
    void modelReadySlot(QList<QVector<TriangleData>> triangles);
    void triangulationFailed();
    void stopTrEngine();

private:
    // Reading and collecting points (ModelProviderWorkerPoints.cpp).
    QList<PointsBufferPtr> readPointBuffers(const Planes& globalPlanes, qint64 fixedCount, double factor);
    void addBufferPointsToTrBuffer(const QList<PointsBufferPtr>& buffers, const Planes& localPlanes);
    void addEdgePointsToTrBuffer();
    void setActualClippingPlanes(const Planes& planes);
    bool setReadClippingPlanes(Planes& localPlanes, Planes& globalPlanes) const;
    double overlap() const { return TILE_SIZE / density / 4.0; }

    // Sorting the triangles into the tiles; returns the surround buffer.
    TrianglesBuffer addTrianglesToEmptyTiles(const QList<QVector<TriangleData>>& triangles);
    void clearAllTiles();
    void clearTilesOfLevel(int level);
    void runVisibleArea(const Planes& localClippingPlanes);
    void prepareWholeModel();
    bool wholeModelFits() const;

    int lod = 0;
    ModelTileCollection* currentLodTiles = nullptr;
    std::vector<std::unique_ptr<ModelTileCollection>> tilesLod;
    std::unique_ptr<ModelTilesManager> tilesManager;
    QList<PointsProviderPtr> pointsProviders;
    ModelColorSource colorSource;
    QSet<quint16> classes;
    double maxSideLenght = 0.0;
    std::unique_ptr<TriangulationPointsBuffer> trBuffer;
    std::unique_ptr<DelaunayDC> trEngine;
    QList<PointsBufferPtr> overviewBuffers;
    std::atomic<bool> stop{false};
    std::atomic<bool> bIsWorking{false};
    Qt::HANDLE threadId = nullptr;
    qint64 maxVisibleTiles = 0; // the largest value: no budget (every tile fits)
    double density = 0.0;

    ModelReadSettings settings;
    SDoubleBBox bbox{};
    mutable QMutex providersMutex; // guards pointsProviders and bbox against the provider's reads
    QString memInfoPath;
    // A visible-area request that arrived while the whole model was being prepared; run
    // when the preparation ends (it would otherwise reuse the points buffer being
    // triangulated).
    bool preparingWholeModel = false;
    std::optional<Planes> deferredPlanes;
    quint64 deferredSerial = 0;
    quint64 runSerial = 0; // of the request being served
    bool cleanRequested = false;
};
