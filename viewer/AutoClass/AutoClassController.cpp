#include "AutoClass/AutoClassController.h"

#include "AutoClass/AutoClassControllerWorker.h"
#include "AutoClass/IClassificationWait.h"
#include "Common/StringUtils.h"

#include <QThread>

AutoClassController::AutoClassController(const ClassificationLibraryFactory& makeLibrary, IClassificationWait& wait)
    : worker(new AutoClassControllerWorker(makeLibrary)), thread(new QThread), wait(wait)
{
    connect(this, &AutoClassController::classifyPointsSignal, worker, &AutoClassControllerWorker::classifyPoints);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    worker->moveToThread(thread);
    thread->start(QThread::LowestPriority);
    // Queued: the dialog closes only once the GUI thread runs an event loop, which the modal
    // dialog provides, so a worker that finishes first still closes it.
    connect(worker, &AutoClassControllerWorker::finished, this, [this] { this->wait.operationFinished(); },
            Qt::QueuedConnection);
    connect(
        worker, &AutoClassControllerWorker::failed, this,
        [this](const QString& message) {
            outcome = Outcome::Failed;
            this->wait.operationFinishedWithException(
                tr("The automatic classification of %1 failed: %2. Its classes stay as they were.")
                    .arg(label.name, message));
        },
        Qt::QueuedConnection);
    connect(
        worker, &AutoClassControllerWorker::cancelled, this,
        [this] {
            outcome = Outcome::Cancelled;
            this->wait.operationFinished();
        },
        Qt::QueuedConnection);
    connect(worker, &AutoClassControllerWorker::stepStarted, this,
            [this](const QString& step) { this->wait.setText(waitText(step)); }, Qt::QueuedConnection);
}

AutoClassController::~AutoClassController()
{
    wait.setCancelHandler({});
    thread->quit();
    thread->wait();
    // The worker and the thread object go with the event loop's deferred deletes.
}

void AutoClassController::setParams(const AutoClassControllerParams& params)
{
    worker->setParams(params);
}

QString AutoClassController::waitText(const QString& step) const
{
    QString text = tr("Classification in progress, please wait..");
    if (!label.name.isEmpty())
        text += QStringLiteral("\n")
                + tr("%1 (%2 of %3), %4 points")
                      .arg(label.name)
                      .arg(label.index)
                      .arg(label.count)
                      .arg(StringUtils::IntToMilions(points)); // the window's one form of a number
    if (!step.isEmpty())
        text += QStringLiteral("\n") + step;
    return text;
}

AutoClassController::Outcome AutoClassController::classifyPoints(ClassCode* classesBuffer, const float* coordsBuffer,
                                                                 const bool* isLastBuffer, int pointsCount,
                                                                 const FileLabel& fileLabel)
{
    label = fileLabel;
    points = pointsCount;
    outcome = Outcome::Classified;
    wait.setText(waitText(QString()));
    // The worker lives until the thread ends, after this call: the handler never outlives it.
    AutoClassControllerWorker* job = worker;
    wait.setCancelHandler([job] { job->cancel(); });
    wait.operationStarted();
    emit classifyPointsSignal(classesBuffer, coordsBuffer, isLastBuffer, pointsCount);
    wait.showBlockingDialog();
    wait.setCancelHandler({});
    return outcome;
}
