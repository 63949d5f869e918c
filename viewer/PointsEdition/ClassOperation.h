#pragma once
// A class edit of one source file: point id -> (class before, class after), only pairs whose
// classes differ. Keeps what undo needs and nothing of the cloud. GUI thread only.
#include "PointsEdition/PointsOperation.h"
#include "PointsSelection/FileSelection.h"

#include <QHash>
#include <QPair>

#include <functional>

using ClassPairs = QHash<int, QPair<short, short>>;

class ClassOperation : public PointsOperation {
public:
    // Every selected point not yet of newClass.
    ClassOperation(const FileSelectionPtr selection, short newClass);
    // Ready pairs (automatic classification); unchanged pairs are dropped.
    ClassOperation(QString fileName, SDoubleRect boundingRect, const ClassPairs& classes);

    int getPointsCount() const override { return int(classes.size()); }
    void execute(PointsEditorPtr pointsEditor) const override;
    PointsOperationPtr getRevert() const override;
    bool mergePossible(const PointsOperationPtr other) const override;
    PointsOperationPtr getMerged(const PointsOperationPtr other) const override;
    bool isEmpty() const override { return classes.isEmpty(); }

    const ClassPairs& pairs() const { return classes; }

    // Called after every execute, so that class lists and legends follow the edit (the
    // services object points it at the clouds' list; nothing by default).
    static void setClassesChangedHook(std::function<void()> hook);

private:
    ClassOperation(QString fileName, SDoubleRect rect) : PointsOperation(std::move(fileName), rect) {}
    void removeUnchangedPoints();

    ClassPairs classes;
};
