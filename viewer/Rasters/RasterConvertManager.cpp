/*
 * Queues one histogram job per file name, using a set of seen names to refuse repeats, and stops
 * or forgets the jobs held as pending.
 */
#include "Rasters/RasterConvertManager.h"

#include <QThread>

RasterConvertManager::~RasterConvertManager()
{
    for (convert_t& request : pendRequests) {
        // The end flag goes up before the wait, which would otherwise last until the job ended by
        // itself.
        if (request.worker)
            request.worker->setEndFlag(true);
        if (request.thread) {
            request.thread->quit();
            request.thread->wait();
        }
    }
    pendRequests.clear();
}

void RasterConvertManager::requestHistogram(const QString& fileName)
{
    addToQueue(fileName, jobFactory ? jobFactory(fileName) : nullptr);
    checkQueue();
}

void RasterConvertManager::addToQueue(const QString& infName, std::unique_ptr<IRasterHistogramJob> inWorker)
{
    if (seenRequest.contains(infName))
        return; // the job handed in goes with inWorker
    convert_t request;
    request.fName = infName;
    request.worker = std::move(inWorker);
    newRequests.push_back(std::move(request));
    seenRequest.insert(infName);
}

void RasterConvertManager::stopConversion(QString infName)
{
    auto it = pendRequests.find(infName);
    if (it == pendRequests.end())
        return;
    if (it->worker)
        it->worker->setEndFlag(true);
    pendRequests.erase(it);
    // Forgetting the name lets the file be queued again, whereas readingFinished leaves it seen.
    seenRequest.remove(infName);
}

void RasterConvertManager::readingFinished(QString fname)
{
    pendRequests.remove(fname);
    checkQueue();
}
