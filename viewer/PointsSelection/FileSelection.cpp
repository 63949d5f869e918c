#include "PointsSelection/FileSelection.h"

#include <algorithm>

void FileSelection::addPoint(const float* xyz, const SRGBA* color, const float* intens, const short* clas,
                             const unsigned int* id, const bool* isLast)
{
    const size_t word = *id / 64;
    const quint64 bit = quint64(1) << (*id % 64);
    if (word >= selected.size())
        selected.resize(std::max(word + 1, selected.size() * 2), 0);
    if (selected[word] & bit)
        return;
    selected[word] |= bit;
    if (!places.isEmpty())
        places.insert(*id, int(order.size()));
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

int FileSelection::placeOf(unsigned int id) const
{
    if (places.isEmpty() && !order.isEmpty()) {
        places.reserve(order.size());
        for (int k = 0; k < order.size(); ++k)
            places.insert(order[k], k);
    }
    return places.value(id);
}
