#pragma once
// Collects the requests to read the histograms of the opened rasters: one job per file
// name for the whole run, kept in a queue in order of arrival. Starting queued jobs is not
// done in this version (checkQueue does nothing), so no job leaves the queue; the manager
// still takes every request and owns the jobs handed to it, accepted or not. The jobs are
// made by a factory that the statistics part installs; without one a request is recorded
// with no job. GUI thread only.
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class QThread;

// A raster histogram reader as the manager drives it.
class IRasterHistogramJob {
public:
    virtual ~IRasterHistogramJob() = default;
    // Asks a running job to stop at its next step.
    virtual void setEndFlag(bool end) = 0;
};

class RasterConvertManager : public QObject {
    Q_OBJECT
public:
    using JobFactory = std::function<std::unique_ptr<IRasterHistogramJob>(const QString& fileName)>;

    struct convert_t {
        QString fName;
        QThread* thread = nullptr;
        std::shared_ptr<IRasterHistogramJob> worker;
        bool operator==(const convert_t& other) const { return fName == other.fName; }
    };

    RasterConvertManager() = default;
    // Stops every pending job (there are none in this version).
    ~RasterConvertManager() override;

    // The project panel; kept, not otherwise used.
    void SetProjectMngr(QObject* projectManager) { projectMngr = projectManager; }
    void setJobFactory(JobFactory factory) { jobFactory = std::move(factory); }

    // A new job for the file from the factory, queued, then checkQueue: what an opened
    // raster asks for.
    void requestHistogram(const QString& fileName);
    // Queues the job unless the file name was seen before; a refused job is released here.
    void addToQueue(const QString& infName, std::unique_ptr<IRasterHistogramJob> inWorker);
    // Starts nothing in this version.
    void checkQueue() {}

    const std::deque<convert_t>& queued() const { return newRequests; }
    int pendingCount() const { return int(pendRequests.size()); }
    bool wasSeen(const QString& fileName) const { return seenRequest.contains(fileName); }

public slots:
    void stopConversion(QString infName);

private slots:
    void readingFinished(QString fname);

private:
    std::deque<convert_t> newRequests;
    QHash<QString, convert_t> pendRequests;
    QSet<QString> seenRequest;
    QObject* projectMngr = nullptr;
    JobFactory jobFactory;
};
