#include "PointsSelection/PointsChange.h"

bool PointsChange::checkPoint(int i, const PointsBuffer& buffer) const
{
    if (!classes.contains(buffer.classes[i]))
        return false;
    const double z = buffer.coords[3 * i + 2];
    if (mode == ActiveZAbove && z <= activeZVal + activeZOffset)
        return false;
    if (mode == ActiveZBelow && z <= activeZVal - activeZOffset)
        return false;
    if (intensities.isEmpty())
        return true;
    const float intensity = buffer.intensities[i];
    for (qsizetype k = 0; k + 1 < intensities.size(); k += 2)
        if (intensities[k] <= intensity && intensity <= intensities[k + 1])
            return true;
    return false;
}
