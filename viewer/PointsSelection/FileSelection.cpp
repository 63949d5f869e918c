#include "PointsSelection/FileSelection.h"

#include <algorithm>

void FileSelection::addPoint(const float* xyz, const SRGBA* color, const float* intens, const short* clas,
                             const unsigned int* id, const bool* isLast)
{
    const auto slot = ids.constFind(*id);
    if (slot != ids.constEnd())
        return;
    ids.insert(*id, unsigned(order.size()));
    order.append(*id);
    coords.append(xyz[0]);
    coords.append(xyz[1]);
    coords.append(xyz[2]);
    colors.append(*color);
    intensities.append(*intens);
    classes.append(*clas);
    isLasts.append(*isLast);
    // The margin is computed in single precision, as the points are.
    const double xMin = float(xyz[0] - 1.0f), xMax = float(xyz[0] + 1.0f);
    const double yMin = float(xyz[1] - 1.0f), yMax = float(xyz[1] + 1.0f);
    if (!rect) {
        rect = SDoubleRect{xMin, yMin, xMax, yMax};
        return;
    }
    rect->m_XMin = std::min(rect->m_XMin, xMin);
    rect->m_YMin = std::min(rect->m_YMin, yMin);
    rect->m_XMax = std::max(rect->m_XMax, xMax);
    rect->m_YMax = std::max(rect->m_YMax, yMax);
}
