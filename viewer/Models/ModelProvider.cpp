/*
 * Numbers the requests for a model and matches the worker's answers to them. A request raises
 * requestSerial and is queued; the end of its run brings the serial back into answeredSerial, and
 * while the two differ something is outstanding. The setters end the run first, change the worker
 * with a blocking call, then flag the change so that the caller asks again. A request made while
 * the worker is busy replaces the one already waiting, which starts when the current run ends.
 */
#include "Models/ModelProvider.h"

#include "PointsInternal/PointsBuffer.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

ModelProvider::ModelProvider(const QString& providerName, SettingsSource source, const QString& memInfoPath)
    : name(providerName), worker(new ModelProviderWorker(memInfoPath)), workerThread(new QThread),
      settingsSource(std::move(source))
{
    connect(worker, &ModelProviderWorker::wholeModelPrepared, this, &ModelProvider::wholeModelPrepared);
    connect(worker, &ModelProviderWorker::notEnoughMemory, this, &ModelProvider::notEnoughMemory);
    connect(worker, &ModelProviderWorker::buffersCleared, this, &ModelProvider::buffersCleared);
    connect(worker, &ModelProviderWorker::modelReady, this, &ModelProvider::modelReadySlot);
    connect(worker, &ModelProviderWorker::runEnded, this, &ModelProvider::runEndedSlot);
    connect(worker, &ModelProviderWorker::runFailed, this, &ModelProvider::runFailedSlot);
    workerThread->setObjectName(QStringLiteral("ModelProviderWorker"));
    worker->moveToThread(workerThread);
    workerThread->start(QThread::LowestPriority);
    // Blocks so that the engine, the points buffer and the tiles manager exist before the
    // constructor returns, created on the thread that will use them.
    blocking([w = worker] { w->initialize(); });
}

ModelProvider::~ModelProvider()
{
    // The order matters: stopping first gets the blocking call answered soon, clean() destroys the
    // worker's objects on their own thread, and wait() lets that thread unwind before the worker
    // is deleted from here.
    worker->stopWorking();
    blocking([w = worker] { w->clean(); });
    workerThread->quit();
    workerThread->wait();
    delete worker;
    delete workerThread;
}

ModelReadSettings ModelProvider::currentSettings() const
{
    return settingsSource ? settingsSource() : ModelReadSettings{};
}

void ModelProvider::setPointProviders(const QList<PointsProviderPtr>& providers)
{
    newProviders = providers;
    // An empty list has to reach the worker now, because setNewPointProvidersToWorker() reads an
    // empty newProviders as "nothing new".
    if (providers.isEmpty()) {
        stopRun();
        const PointsReadContext context = currentSettings().context;
        blocking([w = worker, context] { w->setPointClouds({}, context); });
        progress = 0.0f;
    }
    bParamsChanged = true;
}

void ModelProvider::stopRun()
{
    worker->stopWorking();
    waitingPlanes.reset();
    failure.clear();
    // Marking everything as answered makes runEndedSlot() ignore the late end of a stopped run.
    // With requestSerial 7 and answeredSerial 6 both become 7, and a runEnded(7) still in the
    // event queue is dropped. The signal goes out only if something was pending.
    const bool wasPending = answeredSerial != requestSerial;
    answeredSerial = requestSerial;
    if (wasPending)
        emit requestsSettled();
}

void ModelProvider::setColorSource(const ModelColorSource& source)
{
    // The run must end first, since the blocking call waits until the worker's thread gets back to
    // its event loop.
    stopRun();
    blocking([w = worker, source] { w->setColorSource(source); });
    bParamsChanged = true;
}

void ModelProvider::setClasses(const QSet<quint16>& classes)
{
    stopRun();
    blocking([w = worker, classes] { w->setClasses(classes); });
    bParamsChanged = true;
}

void ModelProvider::setMaxSideLength(double length)
{
    stopRun();
    blocking([w = worker, length] { w->setMaxSideLength(length); });
    bParamsChanged = true;
}

bool ModelProvider::paramsChanged()
{
    const bool changed = bParamsChanged;
    bParamsChanged = false;
    return changed;
}

void ModelProvider::setNewPointProvidersToWorker()
{
    if (newProviders.isEmpty())
        return;
    stopRun();
    const QList<PointsProviderPtr> providers = newProviders;
    const PointsReadContext context = currentSettings().context;
    blocking([w = worker, providers, context] { w->setPointClouds(providers, context); });
    newProviders.clear();
    // Only marks the preview as stale; its points are read when somebody next asks for it.
    resetPreview = true;
}

void ModelProvider::queueStartWorking(const Planes& planes)
{
    // The settings are taken here on the GUI thread and travel with the request. Raising the
    // serial makes the request pending before the worker has seen it.
    const ModelReadSettings settings = currentSettings();
    const quint64 serial = ++requestSerial;
    failure.clear();
    QMetaObject::invokeMethod(worker, [w = worker, planes, settings, serial] { w->startWorking(planes, settings, serial); },
                              Qt::QueuedConnection);
}

void ModelProvider::startPreparingModel(const Planes& clippingPlanes)
{
    if (worker->isWorking()) {
        waitingPlanes = clippingPlanes;
        return;
    }
    setNewPointProvidersToWorker();
    if (!worker->isEmpty()) {
        queueStartWorking(clippingPlanes);
        progress = 0.01f;
    }
}

void ModelProvider::stopPreparingModel()
{
    stopRun();
    progress = 0.0f;
}

void ModelProvider::modelReadySlot(QList<TrianglesBuffer> triangles, float ovFactor)
{
    qDebug() << "ModelProvider::modelReadySlot";
    emit modelReady(triangles);
    // With a newer request waiting, progress keeps its value, because this result is already
    // overtaken.
    if (!waitingPlanes)
        progress = ovFactor;
}

void ModelProvider::runEndedSlot(quint64 serial)
{
    if (serial <= answeredSerial)
        return; // told already (a stop marks what it ends)
    answeredSerial = serial;
    if (answeredSerial != requestSerial)
        return; // a newer request is on its way
    // The request that waited for this run, with or without its result, goes now.
    if (waitingPlanes) {
        // Copied before the reset, and needed past the next call too: handing over new clouds goes
        // through stopRun(), which drops the waiting planes.
        const Planes planes = *waitingPlanes;
        waitingPlanes.reset();
        setNewPointProvidersToWorker();
        if (!worker->isEmpty()) {
            queueStartWorking(planes);
            return;
        }
    }
    emit requestsSettled();
}

void ModelProvider::runFailedSlot(quint64 serial, QString reason)
{
    // A run that a newer request or a stop has overtaken fails for nobody.
    if (serial == requestSerial && serial > answeredSerial)
        failure = reason;
}

void ModelProvider::updateModel(const Planes& planes)
{
    Planes moved;
    moved.reserve(planes.size());
    // The normal stays and the shift grows by 32.0, so a plane with shift 100 is passed on with
    // 132.
    for (const CPlane& p : planes)
        moved.push_back(CPlane(p.GetNormal(), p.GetShift() + 32.0));
    stopRun();
    blocking([w = worker, moved] { w->updateModel(moved); });
    bParamsChanged = true;
}

void ModelProvider::startPreparingWholeModel()
{
    // The preparation stops the run in progress on the worker's thread.
    stopRun();
    setNewPointProvidersToWorker();
    // No serial is drawn for this run, so it does not count as a pending request.
    const ModelReadSettings settings = currentSettings();
    QMetaObject::invokeMethod(worker, [w = worker, settings] { w->startPreparingWholeModel(settings); },
                              Qt::QueuedConnection);
}

const QVector<CVector3d>& ModelProvider::getCpuPreview()
{
    if (resetPreview)
        updateCpuPreview();
    return cpuPreview;
}

void ModelProvider::updateCpuPreview()
{
    cpuPreview.clear();
    // Reset before the early return, so that an empty list of clouds is not tried again at every
    // call.
    resetPreview = false;
    QList<PointsProviderPtr> providers = worker->getPointProviders();
    if (providers.isEmpty())
        return;
    cpuPreview.reserve(kCpuPreviewPoints);
    qint64 total = 0;
    for (const PointsProviderPtr& p : providers)
        total += p->getPointsCount();
    qint64 space = kCpuPreviewPoints;
    qint64 remaining = total;
    const PointsReadContext context = currentSettings().context;
    while (!providers.isEmpty()) {
        const PointsProviderPtr p = providers.takeLast();
        p->reset(DT_COORDS, {}, context);
        const qint64 visible = p->getVisiblePointsCount();
        if (visible <= 0)
            continue;
        // Each cloud gets its share of the space left. With 1,000,000 points in all, a cloud of
        // 250,000 gets a quarter of 200,000, that is 50,000; the next one, with the remaining
        // 750,000, gets the 150,000 left. Rounding up gives a tiny cloud at least one point while
        // there is space.
        qint64 quota = remaining > 0 ? std::max<qint64>(0, qint64(std::ceil(double(visible) / double(remaining) * double(space))))
                                     : 0;
        quota = std::min(quota, space);
        while (quota > 0) {
            const PointsBufferPtr buffer = p->readPoints(int(std::min<qint64>(16384, quota)));
            if (!buffer || buffer->pointsCount == 0)
                break;
            // Should a buffer hold more points than asked for, the surplus is left out, so the
            // sample stays within kCpuPreviewPoints.
            const int take = int(std::min<qint64>(buffer->pointsCount, quota));
            for (int i = 0; i < take; ++i) {
                const float* c = buffer->coords + 3 * i;
                cpuPreview.append(CVector3d(c[0], c[1], c[2]));
            }
            quota -= take;
            space -= take;
        }
        p->finish();
        remaining -= visible;
    }
}
