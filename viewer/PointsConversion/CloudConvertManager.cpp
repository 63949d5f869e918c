#include "PointsConversion/CloudConvertManager.h"

#include "PointsConversion/CloudFileConverter.h"
#include "PointsConversion/IConversionHost.h"

#include "Common/INotifier.h"

#include "Settings/ViewerState.h"

#include <QMutexLocker>
#include <QThreadPool>

#include <algorithm>

CloudConvertManager::CloudConvertManager(INotifier& notifier, IConversionHost& host, QThreadPool* pool)
    : m_notifier(notifier)
    , m_host(host)
    , m_pool(pool ? pool : QThreadPool::globalInstance())
{
}

CloudConvertManager::~CloudConvertManager()
{
    QMutexLocker lock(&synchronizedMutex);
    for (const convert_t& request : std::as_const(newRequests))
        delete request.worker;
    for (const convert_t& request : std::as_const(pendRequests))
        request.worker->setEndFlag(true);
    for (const convert_t& request : std::as_const(pendRequests))
        delete request.worker; // waits for its run
    for (CloudFileConverter* job : std::as_const(retired))
        delete job;
}

int CloudConvertManager::maxJobs() const
{
    return m_maxJobs ? m_maxJobs() : appstate.maxConvertThreads;
}

void CloudConvertManager::addToQueue(QString infName, CloudFileConverter* inWorker)
{
    QMutexLocker lock(&synchronizedMutex);
    const auto waiting = std::find_if(newRequests.begin(), newRequests.end(),
                                      [&infName](const convert_t& request) { return request.fName == infName; });
    if (waiting == newRequests.end()) {
        newRequests.enqueue({infName, inWorker});
    } else {
        // A second offer for a file waiting to be converted takes the waiting one's place in
        // line: the latest job made for a cloud is the one its cloud listens to. The one it
        // replaces never started, so it is freed now, and its connections with it. A cache
        // either found damaged is not reused.
        CloudFileConverter* replaced = waiting->worker;
        if (replaced->cacheFoundDamaged())
            inWorker->setCacheFoundDamaged();
        waiting->worker = inWorker;
        delete replaced;
    }
    convertStatus();
}

bool CloudConvertManager::knows(const QString& name) const
{
    return pendRequests.contains(name)
           || std::any_of(newRequests.cbegin(), newRequests.cend(),
                          [&name](const convert_t& request) { return request.fName == name; });
}

void CloudConvertManager::connectJob(CloudFileConverter* job)
{
    // The job lives in this thread and emits from a pool thread: every connection is queued.
    // The entry first: the box may wait for the user.
    connect(job, &CloudFileConverter::error, this, [this, file = job->fileToConvert()](QString text) {
        m_host.conversionFailed(file, text);
        m_notifier.reportFailure(text);
    });
    connect(job, &CloudFileConverter::progressChanged, this, [this](QString progress, QString name) {
        m_host.changeLASProgress(progress, name);
        m_host.changeDownloadProgress(progress, name);
    });
    // The queue is done with the file before the host hears of it: an offer the host makes
    // once it knows finds the run ended.
    connect(job, &CloudFileConverter::converted, this, [this](QString name) {
        readingFinished(name);
        m_host.lasConverted(name);
    });
    connect(job, &CloudFileConverter::pushInfoToStatusBar, this, &CloudConvertManager::loadProgress);
    // Every kind of cloud: a damaged cache, a server download that came incomplete, columns
    // of a text cloud read by their place.
    connect(job, &CloudFileConverter::publishPossibilityPointCloudError, this,
            [this](QString text, MessageLevel level) { m_notifier.showStatus(text, level); });
    // Edits the user loses are never only a line the next line replaces.
    connect(job, &CloudFileConverter::editsNotice, this,
            [this](QString text) { m_notifier.showNotice(MessageKind::Warning, tr("Class edits"), text); });
    // A cloud whose cache has no room stays in the project, its entry saying why, as any
    // other that could not be converted now; the box says what to free or change.
    connect(job, &CloudFileConverter::publishInsufficientDiscSpace, this,
            [this, file = job->fileToConvert()](QString text) {
                m_host.conversionFailed(file, text);
                m_notifier.showNotice(MessageKind::Information, tr("Cache device error"), text);
            });
    const quint64 id = ++nextJobId;
    jobIds.insert(job, id);
    connect(job, &CloudFileConverter::finished, this, [this, id] {
        QMutexLocker lock(&synchronizedMutex);
        // A run that ended without converting (an error) gives its place to the next file.
        bool freed = false;
        for (auto it = pendRequests.begin(); it != pendRequests.end(); ++it) {
            if (jobIds.value(it->worker) == id) {
                CloudFileConverter* failed = it->worker;
                pendRequests.erase(it);
                retire(failed);
                freed = true;
                break;
            }
        }
        if (CloudFileConverter* done = retired.take(id))
            deleteStarted(done);
        if (freed)
            checkQueue();
        sayIfEmptied();
    });
}

void CloudConvertManager::checkQueue()
{
    QMutexLocker lock(&synchronizedMutex);
    for (auto it = newRequests.begin(); it != newRequests.end() && pendRequests.size() < maxJobs();) {
        // A file's run at a time: the next offer of a file waits until its run has ended.
        if (pendRequests.contains(it->fName)) {
            ++it;
            continue;
        }
        const convert_t request = *it;
        it = newRequests.erase(it);
        connectJob(request.worker);
        request.worker->startOn(m_pool);
        pendRequests.insert(request.fName, request);
    }
    convertStatus();
}

void CloudConvertManager::retire(CloudFileConverter* job)
{
    if (job->isDone()) {
        deleteStarted(job);
        return;
    }
    // Deleted by the finished() connection made in connectJob.
    retired.insert(jobIds.value(job), job);
}

void CloudConvertManager::deleteStarted(CloudFileConverter* job)
{
    jobIds.remove(job);
    delete job; // its run has ended, or ends within the last lines of run()
}

void CloudConvertManager::readingFinished(QString fname)
{
    QMutexLocker lock(&synchronizedMutex);
    const auto it = pendRequests.find(fname);
    if (it != pendRequests.end()) {
        CloudFileConverter* job = it->worker;
        pendRequests.erase(it);
        retire(job);
    }
    checkQueue();
    convertStatus();
    sayIfEmptied();
}

void CloudConvertManager::sayIfEmptied()
{
    if (newRequests.isEmpty() && pendRequests.isEmpty())
        emit queueEmptied();
}

void CloudConvertManager::stopConversion(QString infName)
{
    QMutexLocker lock(&synchronizedMutex);
    if (infName == "all") {
        while (!newRequests.isEmpty())
            delete newRequests.dequeue().worker;
        const QList<convert_t> started = pendRequests.values();
        for (const convert_t& request : started) {
            request.worker->setEndFlag(true);
            pendRequests.remove(request.fName);
        }
        m_pool->waitForDone();
        // Every run has ended: the jobs can go now rather than when their finished() arrives.
        for (const convert_t& request : started)
            deleteStarted(request.worker);
        for (CloudFileConverter* job : std::as_const(retired))
            deleteStarted(job);
        retired.clear();
    } else if (pendRequests.contains(infName)) {
        CloudFileConverter* job = pendRequests.value(infName).worker;
        job->setEndFlag(true);
        pendRequests.remove(infName);
        retire(job);
    }
    convertStatus();
    checkQueue();
}

void CloudConvertManager::convertStatus()
{
    QMutexLocker lock(&synchronizedMutex);
    if (pendRequests.isEmpty()) {
        emit loadProgress(" ");
        return;
    }
    const int waiting = int(newRequests.size());
    qint64 sum = 0;
    for (const convert_t& request : std::as_const(pendRequests)) {
        const CloudFileConverter* job = request.worker;
        const int prec = job->getPrec();
        if (prec < 100) {
            sum += prec;
            continue;
        }
        const int cubes = job->getCubeSize();
        if (cubes == 0)
            return; // reading done, shuffle not counted yet: skip this update
        sum += 100 + qint64(float(job->getCurrentCube()) / float(cubes) * 100.0f);
    }
    const qint64 half = sum / 2;
    // Counted over the panel's rows only while a conversion runs: every removal of ten
    // thousand rows stops their conversions, and each stop reports here.
    const std::pair<int, int> clouds = m_host.getLoadedClouds();
    const int files = int(pendRequests.size()) + waiting;
    // With no cloud listed in the panel the share has no meaning; count the started jobs.
    const int total = clouds.second > 0 ? clouds.second : int(pendRequests.size());
    const qint64 status = qint64((double(clouds.first) * 100.0 + double(half)) / double(total));
    if (status >= 100)
        emit loadProgress(tr("%1 % loaded - converting").arg(files));
    else
        emit loadProgress(tr("Processing %1 file(s) %2 %").arg(files).arg(status));
}
