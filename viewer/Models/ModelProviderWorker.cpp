/*
 * Turns point clouds into triangles kept in tiles at several levels of detail, so that a moving
 * view has to fill only the tiles it lacks. setPointClouds() lays out the levels; startWorking()
 * picks one, gathers points in trBuffer and starts the engine; modelReadySlot() later sorts the
 * triangles into tiles. Triangles name their corners by number in trBuffer, which must therefore
 * stay unchanged until they are sorted. stop is tested between the slow steps and may be set from
 * another thread. A run that is not stopped ends with runEnded, after modelReady or runFailed.
 */
#include "Models/ModelProviderWorker.h"

#include "Common/ErrorText.h"
#include "Common/ScopedInfo.h"
#include "Common/ScopedTimer.h"
#include "Common/TempFilePool.h"
#include "Models/Triangulation/DelaunayDC.h"
#include "Models/Triangulation/SynchTriangulation.h"
#include "Models/Triangulation/TriangulationPointsBuffer.h"
#include "VelkorGeometry/GeometricProc.h"

#include <QDebug>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <new>

ModelProviderWorker::ModelProviderWorker(const QString& memInfo) : memInfoPath(memInfo) {}

ModelProviderWorker::~ModelProviderWorker() = default;

void ModelProviderWorker::initialize()
{
    // Must run on the worker's own thread: the id stored here is what stopWorking() compares with,
    // and the objects made here belong to this thread.
    threadId = QThread::currentThreadId();
    bIsWorking = false;
    maxSideLenght = 0.0;
    trEngine = std::make_unique<DelaunayDC>();
    trBuffer = std::make_unique<TriangulationPointsBuffer>();
    connect(trEngine.get(), &TriangulationEngine::triangulationFinished, this, &ModelProviderWorker::modelReadySlot);
    connect(trEngine.get(), &TriangulationEngine::triangulationFailed, this, &ModelProviderWorker::triangulationFailed);
    tilesManager = std::make_unique<ModelTilesManager>(memInfoPath);
}

void ModelProviderWorker::clean()
{
    stopWorking();
    // Resetting the buffers now would pull them from under the run that is still using them, so
    // only the wish is noted and startPreparingWholeModel() calls clean() again.
    if (preparingWholeModel) {
        // The whole-model run below us in this thread's stack still triangulates the points
        // buffer: it cleans up once it has unwound.
        cleanRequested = true;
        return;
    }
    ScopedInfo info(QStringLiteral("ModelProviderWorker::clean"), 3);
    trEngine.reset();
    trBuffer.reset();
    tilesLod.clear();
    currentLodTiles = nullptr;
    tilesManager.reset();
    overviewBuffers.clear();
    TempFilePool::getInstance().closeAll();
}

SDoubleBBox ModelProviderWorker::getBBox() const
{
    // The GUI thread reads the box and the list of clouds while this thread may be replacing them,
    // hence the mutex here and in the next two methods.
    QMutexLocker lock(&providersMutex);
    return bbox;
}

bool ModelProviderWorker::isEmpty() const
{
    QMutexLocker lock(&providersMutex);
    return pointsProviders.isEmpty();
}

QList<PointsProviderPtr> ModelProviderWorker::getPointProviders() const
{
    QMutexLocker lock(&providersMutex);
    QList<PointsProviderPtr> copies;
    // Callers on another thread get copies of the providers and not the objects this worker reads
    // from.
    for (const PointsProviderPtr& p : pointsProviders)
        copies.append(p->getCopy());
    return copies;
}

void ModelProviderWorker::stopWorking()
{
    // The flag goes first, so that a run in progress leaves at its next test and the thread gets
    // back to its event loop. Only there can the blocking call below be served.
    stop = true;
    bIsWorking = false;
    // The engine is stopped on the worker's thread. A blocking queued call from that same thread
    // would wait for itself, so it calls directly.
    if (QThread::currentThreadId() == threadId)
        stopTrEngine();
    else
        QMetaObject::invokeMethod(this, "stopTrEngine", Qt::BlockingQueuedConnection);
}

void ModelProviderWorker::stopTrEngine()
{
    // There is no engine before initialize() or after clean().
    if (trEngine)
        trEngine->stopTriangulation();
}

void ModelProviderWorker::setPointClouds(QList<PointsProviderPtr> providers, PointsReadContext context)
{
    stopWorking();
    ScopedInfo info(QStringLiteral("ModelProviderWorker::setPointClouds"), 3);
    // The whole context is taken over with the clouds. Its origin is the one the tile boxes are
    // computed with, and updateModel() needs it to get back to global coordinates.
    settings.context = context;
    QList<PointsProviderPtr> copies;
    for (const PointsProviderPtr& p : providers)
        copies.append(p->getCopy());
    {
        QMutexLocker lock(&providersMutex);
        pointsProviders = copies;
    }
    // Tiles of the previous clouds are emptied and their ids reported before the levels are
    // replaced; afterwards nobody could name these buffers.
    clearAllTiles();
    TempFilePool::getInstance().closeAll();
    if (copies.isEmpty())
        return;

    qint64 total = 0;
    double area = 0.0;
    QList<SDoubleBBox> boxes;
    SDoubleBBox merged{};
    for (const PointsProviderPtr& p : copies) {
        const SDoubleBBox box = p->getBoundBox(context.origin);
        // The first box starts the merge, as the zero-initialised one would pull in the origin.
        merged = boxes.isEmpty() ? box : GeometricProc::getMergedBBox(merged, box);
        boxes.append(box);
        total += p->getPointsCount();
        area += (box.m_XMax - box.m_XMin) * (box.m_YMax - box.m_YMin);
    }
    // Clears the list again when no model can be made, so that isEmpty() reports true and no run
    // is asked for.
    auto dropProviders = [&] {
        QMutexLocker lock(&providersMutex);
        pointsProviders.clear();
    };
    // A cloud that is a single point or an upright line has no ground area; a small one stands in
    // so that the density stays finite.
    if (area == 0.0) {
        qDebug() << "ModelProviderWorker::setPointClouds - area = 0";
        area = 0.1;
    }
    if (total == 0) {
        qDebug() << "ModelProviderWorker::setPointClouds - pointsCount = 0";
        dropProviders();
        return;
    }
    density = double(total) / area;
    int count = 1;
    // Adds one level for each halving needed to get down to a fifth of MAX_VISIBLE_POINTS. Four
    // times that fifth is halved twice, which makes three levels; a small cloud gets just one.
    for (qint64 n = total; n > MAX_VISIBLE_POINTS / 5; n = n / 2)
        ++count;
    // A square tile of this edge holds about TILE_SIZE * TILE_SIZE points at the average density.
    // Dense clouds would get tiny tiles, so kMinTileEdge is the lower limit.
    const double edge = std::max(kMinTileEdge, std::sqrt(TILE_SIZE * TILE_SIZE / density));
    qDebug() << "density = " << density << "tileSize = " << edge << "model lods count = " << count;
    tilesLod.clear();
    currentLodTiles = nullptr;
    // The edge grows by the root of LOD_FACTOR per level, so the area of a tile grows by
    // LOD_FACTOR itself.
    for (int k = 0; k < count; ++k)
        tilesLod.push_back(std::make_unique<ModelTileCollection>(edge * std::pow(std::sqrt(LOD_FACTOR), k), boxes));
    overviewBuffers.clear();
    const qint64 level0Tiles = tilesLod.front()->tilesCount();
    qDebug() << "tiles count = " << level0Tiles;
    if (level0Tiles == 0) {
        qDebug() << "ModelProviderWorker::setPointClouds - tilesLod.first()->getTiles().size() = 0";
        tilesLod.clear();
        dropProviders();
        return;
    }
    // Several small clouds far apart can have more tiles than points: no budget then.
    const qint64 pointsPerTile = total / level0Tiles;
    maxVisibleTiles = pointsPerTile > 0 ? MAX_VISIBLE_POINTS / pointsPerTile : std::numeric_limits<qint64>::max();
    qDebug() << "maxVisibleTiles = " << maxVisibleTiles;
    QMutexLocker lock(&providersMutex);
    // The box is stored last, once the clouds have proved usable, and under the lock because the
    // GUI thread reads it.
    bbox = merged;
}

void ModelProviderWorker::setColorSource(ModelColorSource source)
{
    // An unchanged value leaves at once, here and in the next two setters; going on would throw
    // away tiles that are still right.
    if (!(source != colorSource))
        return;
    stopWorking();
    colorSource = source;
    clearAllTiles();
    // The overview points were read with the old colours, so they have to be read again. The same
    // holds for a change of classes.
    overviewBuffers.clear();
}

void ModelProviderWorker::setClasses(QSet<quint16> newClasses)
{
    if (newClasses == classes)
        return;
    stopWorking();
    classes = newClasses;
    clearAllTiles();
    overviewBuffers.clear();
}

void ModelProviderWorker::setMaxSideLength(double val)
{
    if (val == maxSideLenght)
        return;
    stopWorking();
    maxSideLenght = val;
    // The overview points stay: the length limit plays no part in reading, only in sorting
    // triangles into tiles.
    clearAllTiles();
}

void ModelProviderWorker::clearAllTiles()
{
    if (tilesManager)
        tilesManager->allTilesAboutToBeCleared();
    // The ids are collected before each buffer is cleared, so that receivers can tell which
    // buffers are gone. Here the ids of unfilled tiles are reported too.
    QSet<int> ids;
    for (const auto& level : tilesLod)
        for (const ModelTilePtr& tile : level->getTiles()) {
            ids.insert(tile->getTrianglesBuffer().getId());
            tile->getTrianglesBuffer().clear();
        }
    emit buffersCleared(ids);
}

void ModelProviderWorker::clearTilesOfLevel(int level)
{
    QSet<int> ids;
    for (const ModelTilePtr& tile : tilesLod[size_t(level)]->getTiles())
        if (tile->getTrianglesBuffer().isFilled()) {
            // The manager hears of the tile while its buffer is still filled, before the contents
            // go.
            tilesManager->tileAboutToBeCleared(tile);
            ids.insert(tile->getTrianglesBuffer().getId());
            tile->getTrianglesBuffer().clear();
        }
    emit buffersCleared(ids);
}

void ModelProviderWorker::updateModel(Planes planes)
{
    stopWorking();
    ScopedInfo info(QStringLiteral("ModelProviderWorker::updateModel"), 3);
    const SVector3d& o = settings.context.origin;
    QSet<int> ids;
    for (const auto& level : tilesLod)
        for (const ModelTilePtr& tile : level->getTiles()) {
            const SDoubleBBox& b = tile->getBBox();
            // Tile boxes are local and the planes are global, so the origin is added: a local 10
            // with origin 5000 is compared as 5010.
            const SDoubleBBox global{b.m_XMin + o.x, b.m_YMin + o.y, b.m_ZMin + o.z,
                                     b.m_XMax + o.x, b.m_YMax + o.y, b.m_ZMax + o.z};
            // Tiles wholly outside the planes keep their triangles. Those inside or cut by a plane
            // are emptied at every level, since each level has its own tiles over the same ground.
            if (GeometricProc::IsBBoxInsidePlanes(global, planes) == GeometricProc::esOutside)
                continue;
            tilesManager->tileAboutToBeCleared(tile);
            ids.insert(tile->getTrianglesBuffer().getId());
            tile->getTrianglesBuffer().clear();
        }
    emit buffersCleared(ids);
    overviewBuffers.clear();
}

int ModelProviderWorker::getCurrentLod(const Planes& localClippingPlanes, int modelDetail)
{
    ModelTileCollection& level0 = *tilesLod.front();
    level0.setClippingPlanes(localClippingPlanes);
    // The choice starts from the visible tiles of the finest level, which is what maxVisibleTiles
    // was worked out for.
    qint64 n = level0.getVisibleTiles().size();
    qDebug() << "appstate.config.modelDetail = " << modelDetail;
    // A detail of 50 gives the factor 1, and each further 22.36 doubles the budget of tiles.
    const double f = std::pow(2.0, (modelDetail - 50) / 22.36);
    int level = 0;
    // Each coarser level is taken to halve the load. With 1000 visible tiles and a budget of 300
    // the count goes 500, 250, so level 2 is chosen. The result is limited to the coarsest level
    // there is.
    while (double(n) > double(maxVisibleTiles) * f) {
        n = n / 2;
        ++level;
    }
    return std::min(level, int(tilesLod.size()) - 1);
}

bool ModelProviderWorker::longestSideLongerThanMax(const CVector3d& a, const CVector3d& b, const CVector3d& c) const
{
    // Zero means that there is no limit.
    if (maxSideLenght == 0.0)
        return false;
    // Lengths are measured on the ground, without height: from (0, 0, 0) to (6, 8, 50) is 10,
    // which a limit of 10 still allows.
    auto longer = [&](const CVector3d& p, const CVector3d& q) {
        const double dx = p.m_X - q.m_X;
        const double dy = p.m_Y - q.m_Y;
        return std::sqrt(dx * dx + dy * dy) > maxSideLenght;
    };
    return longer(a, b) || longer(b, c) || longer(c, a);
}

void ModelProviderWorker::startWorking(Planes localClippingPlanes, ModelReadSettings requestSettings, quint64 serial)
{
    // A request can come in while a whole-model run waits for its triangulation on this same
    // thread. Starting now would overwrite the points in use, so the request is put aside; a later
    // one replaces it.
    if (preparingWholeModel) {
        deferredPlanes = localClippingPlanes;
        deferredSerial = serial;
        settings = requestSettings;
        return;
    }
    stopWorking();
    ScopedTimer timer(QStringLiteral("ModelProviderWorker::startWorking"));
    ScopedInfo info(QStringLiteral("ModelProviderWorker::startWorking"), 2);
    // Kept in a member because the engine's result arrives after this method has returned and has
    // to be reported under the same number.
    runSerial = serial;
    if (tilesLod.empty() || !trEngine) {
        // Even a run that cannot start reports its end, or the request would stay pending on the
        // GUI side.
        emit runEnded(serial);
        return;
    }
    // Only the detail and the colouring are taken from the request. The rest of the context, with
    // the origin the tiles were built on, stays as setPointClouds() left it.
    settings.modelDetail = requestSettings.modelDetail;
    settings.context.coloring = requestSettings.context.coloring;
    bIsWorking = true;
    tilesManager->checkMemory();
    // stopWorking() above has set the flag, so it must be lowered before the run or every test
    // would end it.
    stop = false;
    // No exception leaves the worker's thread: a run that throws ends as failed, so that the
    // request is not left pending for ever. Tiles filled earlier stay as they are.
    QString failure;
    try {
        runVisibleArea(localClippingPlanes);
    } catch (const std::bad_alloc&) {
        failure = QStringLiteral("not enough memory for the points of the area");
    } catch (const std::exception& e) {
        failure = userErrorText(e);
    }
    if (!failure.isEmpty()) {
        qWarning() << "ModelProviderWorker::startWorking - the request is dropped:" << failure;
        trBuffer->clear();
        overviewBuffers.clear();
        bIsWorking = false;
        // Clearing bIsWorking makes the last lines send runEnded as well. The failure has to go
        // out before it, while the request still counts as unanswered.
        emit runFailed(serial, failure);
    }
    // Ended here unless the triangulation goes on (its result or failure ends it then).
    if (!bIsWorking)
        emit runEnded(serial);
}

void ModelProviderWorker::runVisibleArea(const Planes& localClippingPlanes)
{
    // lod and currentLodTiles stay set after this method, because modelReadySlot() sorts the
    // result into this level.
    lod = getCurrentLod(localClippingPlanes, settings.modelDetail);
    currentLodTiles = tilesLod[size_t(lod)].get();
    setActualClippingPlanes(localClippingPlanes);

    trBuffer->clear();
    // A thin sample of the whole clouds goes into every run, so that there are triangles beyond
    // the area too. It is read once and reused until the clouds, colours, classes or points
    // change.
    if (overviewBuffers.isEmpty())
        overviewBuffers = readPointBuffers({}, kOverviewPoints, 0.0);
    addBufferPointsToTrBuffer(overviewBuffers, {});
    Planes localRead;
    Planes globalRead;
    if (!stop && setReadClippingPlanes(localRead, globalRead)) {
        // Each level reads half as many points as the one before: level 0 has the factor 1, level
        // 2 has 0.25.
        const double factor = std::pow(0.5, lod);
        qDebug() << "lod = " << lod;
        addBufferPointsToTrBuffer(readPointBuffers(globalRead, 0, factor), localRead);
    }
    if (!stop)
        addEdgePointsToTrBuffer();
    // After a stop the points may be incomplete, so nothing is triangulated; startWorking() sees
    // bIsWorking cleared and reports the end.
    if (stop) {
        bIsWorking = false;
        return;
    }
    if (density < kLowPrecisionDensity)
        trBuffer->setLowPrecision();
    trBuffer->createXOrder();
    // Tested once more because ordering the points takes time. From here bIsWorking stays set
    // until the engine reports its result or failure.
    if (!stop)
        trEngine->startTriangulation(trBuffer.get());
    else
        bIsWorking = false;
}

void ModelProviderWorker::modelReadySlot(QList<QVector<TriangleData>> triangles)
{
    ScopedInfo info(QStringLiteral("ModelProviderWorker::modelReadySlot"), 2);
    QList<TrianglesBuffer> list;
    QString failure;
    try {
        // The list starts with the triangles that belong to no filled tile, followed by the
        // visible tiles, both those filled just now and those kept from earlier runs.
        list.append(addTrianglesToEmptyTiles(triangles));
        for (const ModelTilePtr& tile : currentLodTiles->getVisibleTiles())
            if (tile->getTrianglesBuffer().isFilled())
                list.append(tile->getTrianglesBuffer());
    } catch (const std::bad_alloc&) {
        failure = QStringLiteral("not enough memory to sort the triangles into tiles");
    } catch (const std::exception& e) {
        failure = userErrorText(e);
    }
    if (!failure.isEmpty()) {
        qWarning() << "ModelProviderWorker::modelReadySlot - nothing reported:" << failure;
        clearTilesOfLevel(lod);
        bIsWorking = false;
        emit runFailed(runSerial, failure);
        emit runEnded(runSerial);
        return;
    }
    bIsWorking = false;
    // The share of points shown at this level, such as 0.125 at level 3, but not below
    // kMinDetailFactor.
    const float ovFactor = std::max(float(std::pow(0.5, lod)), kMinDetailFactor);
    emit modelReady(list, ovFactor);
    emit runEnded(runSerial);
}

void ModelProviderWorker::triangulationFailed()
{
    qWarning() << "ModelProviderWorker - the triangulation ran out of memory; nothing reported";
    // There is no result to sort, but the request is closed in the same order as elsewhere: the
    // reason first, then the end.
    bIsWorking = false;
    emit runFailed(runSerial, QStringLiteral("not enough memory to triangulate the points"));
    emit runEnded(runSerial);
}

TrianglesBuffer ModelProviderWorker::addTrianglesToEmptyTiles(const QList<QVector<TriangleData>>& triangles)
{
    QSet<ModelTile*> visibleFilled;
    QSet<ModelTile*> totVisibleEmpty;
    QList<ModelTilePtr> emptyTiles;
    // Three cases: filled tiles need nothing, empty tiles in full view are filled now, and empty
    // tiles only partly in view stay empty, since their triangles would be incomplete. The
    // triangles of the last kind go to surround.
    for (const ModelTilePtr& tile : currentLodTiles->getVisibleTiles()) {
        if (tile->getTrianglesBuffer().isFilled())
            visibleFilled.insert(tile.data());
        else if (tile->getVisibility() == MTV_VISIBLE) {
            totVisibleEmpty.insert(tile.data());
            emptyTiles.append(tile);
        }
    }
    TrianglesBuffer surround(false);
    const TriangulationPointsBuffer& pb = *trBuffer;
    auto add = [&](TrianglesBuffer& buffer, const TriangleData& t, bool border) {
        // A corner shared by several triangles is stored once per buffer, under its number in
        // trBuffer.
        for (int v : {t.v1, t.v2, t.v3})
            if (!buffer.hasPoint(unsigned(v)))
                buffer.addPoint(unsigned(v), SVector3f(*pb.getCoords(v)), *pb.getColor(v));
        if (border)
            buffer.addBorderTriangle(unsigned(t.v1), unsigned(t.v2), unsigned(t.v3));
        else
            buffer.addTriangle(unsigned(t.v1), unsigned(t.v2), unsigned(t.v3));
    };
    for (const QVector<TriangleData>& chunk : triangles)
        for (const TriangleData& t : chunk) {
            // Ghost triangles lie outside the real mesh and are skipped before any corner is
            // looked up.
            if (t.isGhostTriangle())
                continue;
            const CVector3d* c1 = pb.getCoords(t.v1);
            const CVector3d* c2 = pb.getCoords(t.v2);
            const CVector3d* c3 = pb.getCoords(t.v3);
            ModelTile* t1 = currentLodTiles->getTileForCoords(c1).data();
            ModelTile* t2 = currentLodTiles->getTileForCoords(c2).data();
            ModelTile* t3 = currentLodTiles->getTileForCoords(c3).data();
            const bool tooLong = longestSideLongerThanMax(*c1, *c2, *c3);
            // All corners are in one tile, or all are outside the tiles when the pointers are
            // null. An empty tile in full view takes the triangle; in a filled tile it is dropped,
            // as that tile has its triangles already; otherwise it goes to surround.
            if (t1 == t2 && t2 == t3) {
                if (t1 && totVisibleEmpty.contains(t1)) {
                    if (!tooLong)
                        add(t1->getTrianglesBuffer(), t, false);
                } else if (!tooLong && !visibleFilled.contains(t1)) {
                    add(surround, t, false);
                }
                continue;
            }
            bool taken = false;
            // A triangle across tiles goes to each tile being filled that it touches. Repeated
            // tiles become null, so corners in A, A and B visit A and B once each.
            for (ModelTile* tile : {t1, t2 != t1 ? t2 : nullptr, (t3 != t1 && t3 != t2) ? t3 : nullptr}) {
                if (!tile || !totVisibleEmpty.contains(tile))
                    continue;
                if (!tooLong)
                    add(tile->getTrianglesBuffer(), t, false);
                // The border entry is made even for a triangle over the length limit, which is
                // left out of the drawn ones.
                add(tile->getTrianglesBuffer(), t, true);
                taken = true;
            }
            // If a corner lies in a filled tile, the triangle is left out of surround: that tile
            // took its crossing triangles when it was filled.
            if (!taken && !tooLong && !visibleFilled.contains(t1) && !visibleFilled.contains(t2)
                && !visibleFilled.contains(t3))
                add(surround, t, false);
        }
    for (const ModelTilePtr& tile : emptyTiles) {
        // Tiles that received no triangle are marked as filled too, otherwise an area without
        // points would be tried again in each run.
        tile->getTrianglesBuffer().setFilled();
        tilesManager->tileFilled(tile);
    }
    surround.setFilled();
    return surround;
}

bool ModelProviderWorker::wholeModelFits() const
{
    qint64 total = 0;
    for (const PointsProviderPtr& p : pointsProviders) {
        qint64 c = p->getPointsCount();
        // Each level is counted with half the points of the one before: 8 million points on three
        // levels make 8 + 4 + 2 = 14 million.
        for (size_t level = 0; level < tilesLod.size(); ++level) {
            total += c;
            c /= 2;
        }
    }
    const double needed = 64.0 * double(total);
    MemManager& memory = tilesManager->memory();
    // A quarter of the total memory is kept free. With 16 GB in all and 10 GB available, the model
    // may take 6 GB.
    const double available = double(memory.GetAvailableMemory()) - 0.25 * double(memory.GetTotalMemory());
    return needed <= available;
}

void ModelProviderWorker::startPreparingWholeModel(ModelReadSettings requestSettings)
{
    stopWorking();
    ScopedInfo info(QStringLiteral("ModelProviderWorker::startPreparingWholeModel"), 3);
    stop = false;
    if (!trEngine)
        return;
    settings.modelDetail = requestSettings.modelDetail;
    settings.context.coloring = requestSettings.context.coloring;
    // Done before the memory is checked, so that the old tiles do not take up room the new model
    // could use.
    clearAllTiles();
    if (!wholeModelFits()) {
        emit notEnoughMemory();
        return;
    }
    // Covers the time in which other calls can reach this thread during the run; startWorking()
    // and clean() test it and hold back.
    preparingWholeModel = true;
    prepareWholeModel();
    preparingWholeModel = false;
    // A requested clean-up comes before a deferred request, which would find its engine and
    // buffers gone.
    if (cleanRequested) {
        cleanRequested = false;
        deferredPlanes.reset();
        clean();
        return;
    }
    if (deferredPlanes) {
        const Planes planes = *deferredPlanes;
        // Emptied before the run starts, so that the same request cannot be started twice.
        deferredPlanes.reset();
        startWorking(planes, settings, deferredSerial);
    }
}

void ModelProviderWorker::prepareWholeModel()
{
    // A separate engine is used because the end of trEngine's work is connected to
    // modelReadySlot(), which would report the level as the answer to a view's request.
    SynchTriangulation synch(new DelaunayDC());
    for (int i = 0; i < int(tilesLod.size()); ++i) {
        if (stop)
            break;
        try {
            lod = i;
            currentLodTiles = tilesLod[size_t(i)].get();
            // No planes at all: the whole level counts and not just a view's area.
            currentLodTiles->setClippingPlanes({});
            trBuffer->clear();
            const QList<ModelTilePtr> visible = currentLodTiles->getVisibleTiles(true);
            // The clouds are read only if some tile of the level is still empty.
            if (std::any_of(visible.begin(), visible.end(),
                            [](const ModelTilePtr& t) { return !t->getTrianglesBuffer().isFilled(); }))
                addBufferPointsToTrBuffer(readPointBuffers({}, 0, std::pow(0.5, i)), {});
            addEdgePointsToTrBuffer();
            if (stop)
                break;
            if (density < kLowPrecisionDensity)
                trBuffer->setLowPrecision();
            trBuffer->createXOrder();
            if (stop)
                break;
            const TriangleChunks triangles = synch.triangulatePoints(trBuffer.get());
            // Settings and clouds may have changed while we waited: the level is stale.
            if (stop)
                break;
            addTrianglesToEmptyTiles(triangles);
        } catch (const std::bad_alloc&) {
            qWarning() << "ModelProviderWorker::startPreparingWholeModel - out of memory at level" << i;
            // The levels may have been replaced during the wait, so the index is checked before it
            // is used.
            if (i < int(tilesLod.size()))
                clearTilesOfLevel(i);
            break;
        }
    }
    trBuffer->clear();
    // Sent on every way out of the loop, also after a stop or a lack of memory, so receivers
    // cannot take it as proof that all levels are filled.
    emit wholeModelPrepared();
}
