#pragma once
// The density maps being computed: each job on a thread of its own, as many at once as the
// user starts, one per output file. Their messages come back to the GUI thread as signals.
// Destroying the set stops every job and waits for its thread, so that no thread and no
// partial file outlives it. GUI thread only.
#include "Histograms/DensitiesJob.h"

#include <QObject>

#include <list>
#include <memory>

class QThread;

class DensityJobs : public QObject {
    Q_OBJECT
public:
    static constexpr int kProgressStep = 5; // per cent: a status line a step, 21 in a run

    DensityJobs() = default;
    ~DensityJobs() override;

    // Starts a job; false, with a status message, when a job writes that file already.
    bool start(SDensityJobSettings settings);
    int running() const { return int(m_jobs.size()); }
    // Stops every job and waits for their threads.
    void stopAll();

signals:
    void status(QString text, MessageLevel level);
    // How far the job writing `fileName` is, 0 to 100, in steps of kProgressStep (each also
    // said on the status line): the run goes on off this thread and the window answers.
    void progressed(QString fileName, int percent);
    // A finished map to add to the image list.
    void imageReady(QString fileName, bool warnError);
    // A job is over (finished, failed or stopped) and its thread has ended.
    void jobEnded();

private:
    struct Running {
        std::unique_ptr<DensitiesJob> job;
        QThread* thread = nullptr;
        quint64 id = 0;
    };
    void ended(quint64 id);

    std::list<Running> m_jobs;
    quint64 m_nextId = 0;
};
