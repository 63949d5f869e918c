#pragma once
// Runs the automatic classification of one set of points on a worker thread of lowest
// priority while the GUI thread waits in a modal wait dialog that names the file, its place
// among the area's files, its point count and the library's current step. Made, given its
// parameters, asked once, destroyed: a fresh thread and library object each time. A library
// failure closes the dialog with a message naming the file, and the classes stay as they
// were; so does the dialog's Cancel, which stops the library at its next step or pass.
// GUI thread only.
#include "AutoClass/AutoClassControllerParams.h"
#include "AutoClass/IClassificationLibrary.h"
#include "fileio/ClassCode.h"

#include <QObject>
#include <QString>

class AutoClassControllerWorker;
class IClassificationWait;
class QThread;

// What the wait dialog says of the points: their file and its place in the area.
struct ClassificationFileLabel {
    QString name;
    int index = 1; // 1-based
    int count = 1;
};

class AutoClassController : public QObject {
    Q_OBJECT
public:
    using FileLabel = ClassificationFileLabel;
    enum class Outcome { Classified, Failed, Cancelled };

    // wait: the dialog; it outlives the controller.
    AutoClassController(const ClassificationLibraryFactory& makeLibrary, IClassificationWait& wait);
    ~AutoClassController() override;

    void setParams(const AutoClassControllerParams& params);
    // Returns when the job has ended: Classified with the new classes in classesBuffer;
    // Failed or Cancelled with the classes as they were given.
    Outcome classifyPoints(ClassCode* classesBuffer, const float* coordsBuffer, const bool* isLastBuffer,
                           int pointsCount, const FileLabel& label = {});

signals:
    void classifyPointsSignal(ClassCode* classesBuffer, const float* coordsBuffer, const bool* isLastBuffer,
                              int pointsCount);

private:
    QString waitText(const QString& step) const;

    AutoClassControllerWorker* worker;
    QThread* thread;
    IClassificationWait& wait;
    FileLabel label;
    int points = 0;
    Outcome outcome = Outcome::Classified;
};
