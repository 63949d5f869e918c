#pragma once
// The face of one view's triangulated model on the GUI thread. It forwards every request
// to its ModelProviderWorker on a thread of its own, blocking where the worker's state must
// change before the caller goes on (each such call is preceded by a stop of the run in
// progress), and keeps only the latest visible-area request that arrives while the worker
// is busy. Results and discarded buffer ids come back by signal. It also keeps a small
// CPU-side sample of the clouds for the views' centring. GUI thread only.
#include "Models/ModelProviderWorker.h"
#include "RenderingEngine/IModelProvider.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <optional>

class ModelProvider : public QObject, public IModelProvider {
    Q_OBJECT
public:
    static constexpr int kCpuPreviewPoints = 200000;
    // Where requests take the read context and the model-detail setting from (a snapshot
    // on the GUI thread at each request).
    using SettingsSource = std::function<ModelReadSettings()>;

    explicit ModelProvider(const QString& name, SettingsSource settingsSource = {},
                           const QString& memInfoPath = QStringLiteral("/proc/meminfo"));
    ~ModelProvider() override;

    QString getName() const override { return name; }
    // Kept until a model is asked for; an empty list is handed over at once.
    void setPointProviders(const QList<PointsProviderPtr>& providers) override;
    void setColorSource(const ModelColorSource& source) override;
    void setClasses(const QSet<quint16>& classes) override;
    void setMaxSideLength(double length) override;

    // Meaningful only when not empty.
    SDoubleBBox getBoundBox() const { return worker->getBBox(); }
    bool isEmpty() const { return newProviders.isEmpty() && worker->isEmpty(); }
    // Whether a parameter changed since the last call.
    bool paramsChanged();
    // Whether a parameter changed that no call to paramsChanged() has taken yet.
    bool hasParamsChanged() const { return bParamsChanged; }
    // 0, 0.01 while the first result is awaited, or the detail factor of the last result.
    float getProgress() const { return progress; }
    const QVector<CVector3d>& getCpuPreview();

    // The view's area (local planes): a run, or the waiting request while one runs.
    void startPreparingModel(const Planes& clippingPlanes);
    // A request is being served or waits: its triangles have not all come back yet.
    bool isRequestPending() const { return answeredSerial != requestSerial || waitingPlanes.has_value(); }
    // Why the last request ended without its model, in words; empty when it brought one,
    // is still on its way or was stopped.
    QString lastFailure() const { return failure; }
    void stopPreparingModel();
    // The points inside the (global) planes changed.
    void updateModel(const Planes& planes);
    void startPreparingWholeModel();

    // Tests reach the worker's figures through this; its thread is the worker's.
    ModelProviderWorker* workerForTests() const { return worker; }

signals:
    void modelReady(QList<TrianglesBuffer> triangles);
    void buffersCleared(QSet<int> ids);
    void wholeModelPrepared();
    void notEnoughMemory();
    // The last request pending has ended (with its modelReady before, when it had a result).
    void requestsSettled();

private slots:
    void modelReadySlot(QList<TrianglesBuffer> triangles, float ovFactor);
    void runEndedSlot(quint64 serial);
    void runFailedSlot(quint64 serial, QString reason);

private:
    // Ends the worker's run: nothing asked for is outstanding any more.
    void stopRun();
    void setNewPointProvidersToWorker();
    void queueStartWorking(const Planes& planes);
    void updateCpuPreview();
    ModelReadSettings currentSettings() const;
    template <typename F> void blocking(F&& call)
    {
        QMetaObject::invokeMethod(worker, std::forward<F>(call), Qt::BlockingQueuedConnection);
    }

    QString name;
    ModelProviderWorker* worker;
    QThread* workerThread;
    QList<PointsProviderPtr> newProviders;
    bool bParamsChanged = false;
    std::optional<Planes> waitingPlanes;
    quint64 requestSerial = 0;  // of the last request queued to the worker
    quint64 answeredSerial = 0; // of the last request whose run has ended
    float progress = 0.0f;
    QString failure; // of the last request queued
    QVector<CVector3d> cpuPreview;
    bool resetPreview = false;
    SettingsSource settingsSource;
};

using ModelProviderImplPtr = QSharedPointer<ModelProvider>;
