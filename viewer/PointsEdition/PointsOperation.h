#pragma once
// An undoable edit of the points of one source file. Operations in the undo history never
// change after they are built: reverting and merging make new ones. A file's pending edit is
// a copy of its own, so that later edits merge into it in place. GUI thread only.
#include "fileio/ClassCode.h"
#include "Common/GeometryStructs.h"
#include "PointsInternal/PointsEditor.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>

class PointsOperation;
using PointsOperationPtr = QSharedPointer<PointsOperation>;

class PointsOperation {
public:
    // rect: relative to the global origin, covers the edited points (the region redrawn).
    PointsOperation(QString sourceName, SDoubleRect rect) : sourceName(std::move(sourceName)), rect(rect) {}
    virtual ~PointsOperation() = default;

    QString getSourceName() const { return sourceName; }
    SDoubleRect getBoundingRect() const { return rect; }

    virtual int getPointsCount() const = 0;
    // Through the editor, flushed once; throws what the editor's flush throws.
    virtual void execute(PointsEditorPtr pointsEditor) const = 0;
    virtual PointsOperationPtr getRevert() const = 0;
    virtual bool mergePossible(const PointsOperationPtr other) const = 0;
    // This one followed by `other`.
    virtual PointsOperationPtr getMerged(const PointsOperationPtr other) const = 0;
    // The same, in place: only for an operation nobody else holds (mergePossible first).
    virtual void merge(const PointsOperationPtr other) = 0;
    // A copy nobody else holds.
    virtual PointsOperationPtr getCopy() const = 0;
    virtual bool isEmpty() const = 0;
    // The classes the operation gives points, each with how many points it gives it.
    virtual QMap<ClassCode, int> pointsByNewClass() const = 0;

protected:
    QString sourceName;
    SDoubleRect rect;
};
