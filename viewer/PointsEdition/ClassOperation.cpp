/*
 * Turns a selection or ready pairs into class changes and plays them into a points editor. The
 * revert, copy and merge operations are built from the ClassChanges sets alone and never go back
 * to the selection. Merging takes this operation as the earlier edit and the other as the later
 * one, and widens the rectangle to cover both.
 */
#include "PointsEdition/ClassOperation.h"

#include "VelkorGeometry/GeometricProc.h"

#include <stdexcept>
#include <string>

namespace {
// The hook is built on the first call, so setting it does not depend on the order in which static
// objects are initialised.
std::function<void()>& classesChangedHook()
{
    static std::function<void()> hook;
    return hook;
}

// Reads each point's class at this moment as the class before. Points already of newClass give
// equal pairs, which ClassChanges drops.
std::vector<ClassChange> changesOf(const FileSelection& selection, ClassCode newClass)
{
    std::vector<ClassChange> changes;
    changes.reserve(size_t(selection.size()));
    for (int k = 0; k < selection.size(); ++k)
        changes.push_back({int(selection.idAt(k)), *selection.classAt(k), newClass});
    return changes;
}

std::vector<ClassChange> changesOf(const ClassPairs& pairs)
{
    std::vector<ClassChange> changes;
    changes.reserve(size_t(pairs.size()));
    for (auto it = pairs.constBegin(); it != pairs.constEnd(); ++it)
        changes.push_back({it.key(), it->first, it->second});
    return changes;
}
} // namespace

void ClassOperation::setClassesChangedHook(std::function<void()> hook)
{
    classesChangedHook() = std::move(hook);
}

ClassOperation::ClassOperation(const FileSelectionPtr selection, ClassCode newClass)
    : PointsOperation(selection->getFileName(), selection->getBoundingRect()),
      classes(changesOf(*selection, newClass))
{
}

ClassOperation::ClassOperation(QString fileName, SDoubleRect boundingRect, const ClassPairs& pairs)
    : PointsOperation(std::move(fileName), boundingRect), classes(changesOf(pairs))
{
}

ClassPairs ClassOperation::pairs() const
{
    ClassPairs out;
    out.reserve(qsizetype(classes.size()));
    classes.forEach([&out](const ClassChange& c) { out.insert(c.id, {c.before, c.after}); });
    return out;
}

QMap<ClassCode, int> ClassOperation::pointsByNewClass() const
{
    QMap<ClassCode, int> counts;
    classes.forEach([&counts](const ClassChange& c) { ++counts[c.after]; });
    return counts;
}

// The editor is told the number of changes and a bound on their ids before the first update. The
// hook runs after flush, once every update has been handed over, and also when there was no change
// at all.
void ClassOperation::execute(PointsEditorPtr pointsEditor) const
{
    PointsEditor& editor = *pointsEditor;
    editor.expectUpdates(classes.size(), classes.largestId());
    classes.forEach([&editor](const ClassChange& c) { editor.updatePointClass(c.id, c.after); });
    editor.flush();
    if (classesChangedHook())
        classesChangedHook()();
}

PointsOperationPtr ClassOperation::getRevert() const
{
    return PointsOperationPtr(new ClassOperation(Made{}, sourceName, rect, classes.reverted()));
}

bool ClassOperation::mergePossible(const PointsOperationPtr other) const
{
    return dynamic_cast<const ClassOperation*>(other.data()) != nullptr;
}

// Callers are expected to have asked mergePossible first; another kind of operation, or a null
// one, throws. The reference points into other and is valid only while that operation lives.
const ClassOperation& ClassOperation::classOperation(const PointsOperationPtr& other, const char* method)
{
    const auto* next = dynamic_cast<const ClassOperation*>(other.data());
    if (!next)
        throw std::logic_error(std::string("ClassOperation::") + method + " - not a class operation");
    return *next;
}

PointsOperationPtr ClassOperation::getMerged(const PointsOperationPtr other) const
{
    const ClassOperation& next = classOperation(other, "getMerged");
    return PointsOperationPtr(new ClassOperation(Made{}, sourceName, GeometricProc::getMergedRect(rect, next.rect),
                                                 classes.mergedWith(next.classes)));
}

// Changes this operation itself, while getMerged leaves both operands as they were.
void ClassOperation::merge(const PointsOperationPtr other)
{
    const ClassOperation& next = classOperation(other, "merge");
    classes.merge(next.classes);
    rect = GeometricProc::getMergedRect(rect, next.rect);
}

PointsOperationPtr ClassOperation::getCopy() const
{
    return PointsOperationPtr(new ClassOperation(Made{}, sourceName, rect, classes));
}
