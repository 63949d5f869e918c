#include "PointsInternal/RAMPointsEditor.h"

void RAMPointsEditor::updatePointClass(const int& pointId, const ClassCode& newClass)
{
    if (pointsCache->setPointClass(pointId, newClass))
        newClasses.insert(newClass);
}

void RAMPointsEditor::flush()
{
    pointsCache->addClasses(newClasses);
    newClasses.clear();
}
