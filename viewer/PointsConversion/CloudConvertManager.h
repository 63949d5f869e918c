#pragma once
// The conversion queue: runs the conversion jobs on the global thread pool, at most
// `maxConvertThreads` at once, starting waiting ones in arrival order as running ones report
// `converted`; stops one file's job or all of them; and sums up every conversion in one
// status text (loadProgress). It owns every job offered to it: a job is deleted when its
// entry leaves the queue, once its run has ended, so the queue never reads a released job.
// Lives in the GUI thread and is called there only; the recursive mutex keeps nested calls
// (a stop that recomputes the status and starts waiting jobs) consistent. The jobs' errors
// go to the notifier as "Error message" boxes; their ends, progress and removals to the
// host (the project panel).
#include <QHash>
#include <QObject>
#include <QQueue>
#include <QRecursiveMutex>
#include <QString>

#include <functional>

class CloudFileConverter;
class IConversionHost;
class INotifier;
class QThreadPool;

struct convert_t {
    QString fName;
    CloudFileConverter* worker = nullptr;
    bool operator==(const convert_t& other) const { return fName == other.fName; }
};

class CloudConvertManager : public QObject {
    Q_OBJECT
public:
    // pool: where the jobs run; the process-wide global pool by default.
    CloudConvertManager(INotifier& notifier, IConversionHost& host, QThreadPool* pool = nullptr);
    // Stops and deletes every job it still owns (waiting for running ones).
    ~CloudConvertManager() override;

    // Where the queue, its jobs and the cloud files that queue them report. GUI thread only.
    INotifier& notifier() const { return m_notifier; }
    IConversionHost& host() const { return m_host; }
    // The most jobs started at once; by default the application state's maxConvertThreads.
    void setMaxJobsSource(std::function<int()> source) { m_maxJobs = std::move(source); }

    // Takes ownership of the job. The latest offer of a name is the job that runs for it and
    // speaks for its cloud (which listens to its latest job only): an offer for a name waiting
    // in the queue already takes the waiting job's place in line, and that job is deleted
    // unstarted. A name whose job has started waits until that run has ended, and then runs:
    // an offer never goes unanswered because a run of its file was ending. GUI thread only.
    void addToQueue(QString infName, CloudFileConverter* inWorker);
    void checkQueue();
    void convertStatus();

    int waitingCount() const { return int(newRequests.size()); }
    int startedCount() const { return int(pendRequests.size()); }
    // Waiting or started.
    bool knows(const QString& name) const;
    bool isStarted(const QString& name) const { return pendRequests.contains(name); }

public slots:
    // One file's job, or every job with "all" (which returns when the pool is idle).
    void stopConversion(QString infName);

signals:
    void loadProgress(QString text);
    // No conversion waits or runs any more (after a run ended, converted or failed).
    void queueEmptied();

private slots:
    void readingFinished(QString fname);

private:
    void connectJob(CloudFileConverter* job);
    // The entry of a started job left the queue: delete it now if its run ended, else when
    // it reports finished.
    void retire(CloudFileConverter* job);
    void deleteStarted(CloudFileConverter* job);
    void sayIfEmptied();
    int maxJobs() const;

    QQueue<convert_t> newRequests;
    QHash<QString, convert_t> pendRequests;
    // Started jobs by a serial number of their own, so that a late finished() of a job
    // deleted earlier can never reach a new job that took its address.
    QHash<CloudFileConverter*, quint64> jobIds;
    QHash<quint64, CloudFileConverter*> retired;
    quint64 nextJobId = 0;
    QRecursiveMutex synchronizedMutex;
    INotifier& m_notifier;
    IConversionHost& m_host;
    QThreadPool* m_pool = nullptr;
    std::function<int()> m_maxJobs;
};
