#include "PointsEdition/ClassOperation.h"

#include "VelkorGeometry/GeometricProc.h"

namespace {
std::function<void()>& classesChangedHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void ClassOperation::setClassesChangedHook(std::function<void()> hook)
{
    classesChangedHook() = std::move(hook);
}

ClassOperation::ClassOperation(const FileSelectionPtr selection, short newClass)
    : PointsOperation(selection->getFileName(), selection->getBoundingRect())
{
    classes.reserve(std::max(1, selection->size()));
    for (int k = 0; k < selection->size(); ++k) {
        const short before = *selection->classAt(k);
        if (before != newClass)
            classes.insert(int(selection->idAt(k)), {before, newClass});
    }
}

ClassOperation::ClassOperation(QString fileName, SDoubleRect boundingRect, const ClassPairs& pairs)
    : PointsOperation(std::move(fileName), boundingRect), classes(pairs)
{
    removeUnchangedPoints();
}

void ClassOperation::removeUnchangedPoints()
{
    for (auto it = classes.begin(); it != classes.end();)
        it = it->first == it->second ? classes.erase(it) : std::next(it);
}

void ClassOperation::execute(PointsEditorPtr pointsEditor) const
{
    for (auto it = classes.constBegin(); it != classes.constEnd(); ++it)
        pointsEditor->updatePointClass(it.key(), it->second);
    pointsEditor->flush();
    if (classesChangedHook())
        classesChangedHook()();
}

PointsOperationPtr ClassOperation::getRevert() const
{
    auto revert = new ClassOperation(sourceName, rect);
    revert->classes.reserve(classes.size());
    for (auto it = classes.constBegin(); it != classes.constEnd(); ++it)
        revert->classes.insert(it.key(), {it->second, it->first});
    return PointsOperationPtr(revert);
}

bool ClassOperation::mergePossible(const PointsOperationPtr other) const
{
    return dynamic_cast<const ClassOperation*>(other.data()) != nullptr;
}

PointsOperationPtr ClassOperation::getMerged(const PointsOperationPtr other) const
{
    const auto* next = dynamic_cast<const ClassOperation*>(other.data());
    if (!next)
        throw std::logic_error("ClassOperation::getMerged - not a class operation");
    auto merged = new ClassOperation(sourceName, GeometricProc::getMergedRect(rect, next->rect));
    merged->classes = classes;
    for (auto it = next->classes.constBegin(); it != next->classes.constEnd(); ++it) {
        auto found = merged->classes.find(it.key());
        if (found == merged->classes.end()) {
            merged->classes.insert(it.key(), *it);
            continue;
        }
        found->second = it->second;
        if (found->first == found->second)
            merged->classes.erase(found);
    }
    return PointsOperationPtr(merged);
}
