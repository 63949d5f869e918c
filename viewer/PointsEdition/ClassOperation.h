#pragma once
// A class edit of one source file: point id -> (class before, class after), only points whose
// classes differ, kept as flat arrays sorted by id. Keeps what undo needs and nothing of the
// cloud. GUI thread only.
#include "fileio/ClassCode.h"
#include "PointsEdition/ClassChanges.h"
#include "PointsEdition/PointsOperation.h"
#include "PointsSelection/FileSelection.h"

#include <QHash>
#include <QPair>

#include <functional>

using ClassPairs = QHash<int, QPair<ClassCode, ClassCode>>;

class ClassOperation : public PointsOperation {
public:
    // Every selected point not yet of newClass.
    ClassOperation(const FileSelectionPtr selection, ClassCode newClass);
    // Ready pairs (automatic classification); unchanged pairs are dropped.
    ClassOperation(QString fileName, SDoubleRect boundingRect, const ClassPairs& classes);

    int getPointsCount() const override { return int(classes.size()); }
    void execute(PointsEditorPtr pointsEditor) const override;
    PointsOperationPtr getRevert() const override;
    bool mergePossible(const PointsOperationPtr other) const override;
    PointsOperationPtr getMerged(const PointsOperationPtr other) const override;
    void merge(const PointsOperationPtr other) override;
    PointsOperationPtr getCopy() const override;
    bool isEmpty() const override { return classes.empty(); }
    QMap<ClassCode, int> pointsByNewClass() const override;

    // The changes as pairs (tests and reports; made on each call).
    ClassPairs pairs() const;

    // Called after every execute, so that class lists and legends follow the edit (the
    // services object points it at the clouds' list; nothing by default).
    static void setClassesChangedHook(std::function<void()> hook);

private:
    struct Made {}; // from changes already made, apart from the public constructors
    ClassOperation(Made, QString fileName, SDoubleRect rect, ClassChanges changes)
        : PointsOperation(std::move(fileName), rect), classes(std::move(changes))
    {
    }
    static const ClassOperation& classOperation(const PointsOperationPtr& other, const char* method);

    ClassChanges classes;
};
