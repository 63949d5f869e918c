#pragma once
// Changes the classes of points of one cloud, addressed by point id (the 0-based index of
// the point in its source file). One editor serves one operation: updatePointClass() for
// each changed point, then flush() once. Failures of flush() are thrown as
// std::runtime_error naming the editor and the file. GUI thread only.
#include "fileio/ClassCode.h"

#include <QSharedPointer>

class PointsEditor {
public:
    virtual ~PointsEditor() = default;
    // A hint before the updates: about count of them will come, none with an id above
    // largestId. Editors may use it to choose how they keep the updates.
    virtual void expectUpdates(qint64 count, int largestId)
    {
        Q_UNUSED(count);
        Q_UNUSED(largestId);
    }
    virtual void updatePointClass(const int& pointId, const ClassCode& newClass) = 0;
    virtual void flush() = 0;
};

using PointsEditorPtr = QSharedPointer<PointsEditor>;
