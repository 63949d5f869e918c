/*
 * Takes count, intensity span and height span in one pass over the selected points, each span
 * starting from the first point that qualifies for it.
 */
#include "PointsEdition/PointsInfo.h"

#include <algorithm>

void PointsInfo::setPoints(const SelectionResult& points, const QSet<quint16>& activeZClasses)
{
    *this = PointsInfo();
    bool anyActiveZ = false;
    for (const FileSelectionPtr& selection : points) {
        for (int k = 0; k < selection->size(); ++k) {
            const float intensity = *selection->intensityAt(k);
            const double z = selection->coordsAt(k)[2];
            // Seeding both ends matters: measured against the reset 0, intensities 5 and 9 would
            // span 0 to 9.
            if (pointsCount++ == 0) {
                minIntensity = maxIntensity = intensity;
            } else {
                minIntensity = std::min(minIntensity, intensity);
                maxIntensity = std::max(maxIntensity, intensity);
            }
            if (!activeZClasses.contains(*selection->classAt(k)))
                continue;
            // The count cannot serve here, as points of other classes may come before the first
            // ActiveZ one.
            if (!anyActiveZ) {
                minZActiveZ = maxZActiveZ = z;
                anyActiveZ = true;
            } else {
                minZActiveZ = std::min(minZActiveZ, z);
                maxZActiveZ = std::max(maxZActiveZ, z);
            }
        }
    }
}
