#pragma once
// The editor's automatic classification: for each source file of an area, a fresh
// controller (worker thread and library object) with the dock's automatic parameters, while
// a modal wait dialog names the file, its place among the area's files, its point count and
// the library's step, and offers Cancel. GUI thread only.
#include "AutoClass/IClassificationLibrary.h"
#include "AutoClass/IClassificationWait.h"
#include "fileio/ClassCode.h"
#include "PointsEdition/IAutoClassifier.h"

#include <functional>

class ClassOperationDialog;

class AutoClassifier : public IAutoClassifier {
public:
    // Makes the wait dialog of one file's job.
    using WaitFactory = std::function<std::unique_ptr<IClassificationWait>()>;

    AutoClassifier(ClassOperationDialog& dock, ClassificationLibraryFactory makeLibrary, WaitFactory makeWait);

    bool parametersValid() const override;
    bool classifyPoints(ClassCode* classes, const float* coords, const bool* isLast, int n) override;
    void setCurrentFile(const QString& fileName, int index, int count) override;

    // The window's wait dialog (WaitDialog with Cancel, no parent).
    static std::unique_ptr<IClassificationWait> makeWaitDialog();

private:
    ClassOperationDialog& dock;
    ClassificationLibraryFactory makeLibrary;
    WaitFactory makeWait;
    QString file;
    int index = 1;
    int count = 1;
};
