/*
 * Runs density map jobs side by side, one worker thread each, while the bookkeeping stays on the
 * GUI thread. start() refuses a taken output file, wires the job's signals, records the job and
 * then starts its thread. The thread's finish leads to ended(), which frees both, whereas
 * stopAll() cancels and waits without emitting jobEnded().
 */
#include "Histograms/DensityJobs.h"

#include <QFileInfo>
#include <QThread>

#include <memory>

DensityJobs::~DensityJobs()
{
    stopAll();
}

bool DensityJobs::start(SDensityJobSettings settings)
{
    const QString target = QFileInfo(settings.fn).absoluteFilePath();
    // An entry stays until ended() removes it, so a cancelled or failed job still holds its file
    // name.
    for (const Running& r : m_jobs) {
        if (QFileInfo(r.job->settings().fn).absoluteFilePath() == target) {
            emit status(tr("A density map is being written to %1 already").arg(settings.fn), mlWarning);
            return false;
        }
    }
    auto job = std::make_unique<DensitiesJob>(std::move(settings));
    DensitiesJob* raw = job.get();
    // The job object stays on this thread; its run happens on the new one, whose signals
    // arrive here queued.
    QThread* thread = QThread::create([raw] { raw->run(); });
    connect(raw, &DensitiesJob::processed, this, &DensityJobs::status, Qt::QueuedConnection);
    connect(raw, &DensitiesJob::failed, this, [this](const QString& m) { emit status(m, mlError); },
            Qt::QueuedConnection);
    connect(raw, &DensitiesJob::addIMG, this, &DensityJobs::imageReady, Qt::QueuedConnection);
    const QString fileName = raw->settings().fn;
    auto lastSaid = std::make_shared<int>(-1); // the step said last, of this job
    connect(
        raw, &DensitiesJob::progressed, this,
        [this, fileName, lastSaid](int percent) {
            // Rounds down to a step: 37 gives 35, and 36 to 39 then stay silent.
            const int step = percent - percent % kProgressStep;
            if (step <= *lastSaid)
                return;
            *lastSaid = step;
            emit progressed(fileName, step);
            emit status(tr("Density plot %1: %2 %").arg(fileName).arg(step), mlInfo);
        },
        Qt::QueuedConnection);
    const quint64 id = ++m_nextId;
    // Connected before the start, so a very short job cannot finish unnoticed. After stopAll() the
    // id matches nothing.
    connect(thread, &QThread::finished, this, [this, id] { ended(id); });
    m_jobs.push_back(Running{std::move(job), thread, id});
    thread->start();
    return true;
}

void DensityJobs::ended(quint64 id)
{
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if (it->id == id) {
            // finished is emitted just before the thread really ends, and deleting a running
            // QThread aborts the program.
            it->thread->wait();
            delete it->thread;
            // Signals the job queued before its thread ended are delivered before its
            // deletion, which is queued behind them.
            it->job.release()->deleteLater();
            m_jobs.erase(it);
            emit jobEnded();
            return;
        }
    }
}

void DensityJobs::stopAll()
{
    // Cancelling all before waiting for one lets the jobs wind down together.
    for (Running& r : m_jobs)
        r.job->cancel();
    for (Running& r : m_jobs) {
        r.thread->wait();
        delete r.thread;
    }
    m_jobs.clear();
}
