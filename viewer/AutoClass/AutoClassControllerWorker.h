#pragma once
// Runs one automatic classification on its worker thread: the library calls in their fixed
// order on its own library object (made in the constructor on the GUI thread, used and
// deleted on the worker thread), announcing each step of the run. A failure of the library
// (an exception, memory among them) leaves the caller's classes as they were and is told as
// failed(message); a job stopped by cancel() leaves them too and is told as cancelled();
// otherwise finished(). Exactly one of the three per job.
#include "AutoClass/AutoClassControllerParams.h"
#include "AutoClass/IClassificationLibrary.h"
#include "fileio/ClassCode.h"

#include <QObject>

#include <atomic>
#include <memory>

class AutoClassControllerWorker : public QObject {
    Q_OBJECT
public:
    explicit AutoClassControllerWorker(const ClassificationLibraryFactory& makeLibrary);
    ~AutoClassControllerWorker() override;

signals:
    void finished();
    void failed(QString message);
    void cancelled();
    // Worker thread: the library's current step.
    void stepStarted(QString step);

public:
    // Thread-safe: the running job stops at the library's next step or pass, within
    // milliseconds; a job not started yet stops before its first step. Never waits.
    void cancel() { stopRequested = true; }

public slots:
    // Called directly from the GUI thread while the worker is idle.
    void setParams(AutoClassControllerParams params) { this->params = params; }
    // Worker thread: classes holds the points' classes on entry and the new ones on return
    // (unchanged when the library fails); coords and isLast are read only. The arrays are
    // the caller's and stay untouched by it until finished() or failed() arrives.
    void classifyPoints(ClassCode* classesBuffer, const float* coordsBuffer, const bool* isLastBuffer, int pointsCount);

private:
    // False when the job stopped on cancel(), the classes untouched.
    bool runJob(ClassCode* classes, const float* coords, const bool* isLast, int count);

    std::unique_ptr<IClassificationLibrary> cc;
    std::atomic<bool> stopRequested{false};
    AutoClassControllerParams params;
};
