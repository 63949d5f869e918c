#include "PointsSelection/PointsChange.h"

#include <algorithm>

void PointsChange::setClasses(QSet<quint16> list)
{
    classes = std::move(list);
    std::fill(classBits.begin(), classBits.end(), 0);
    // The bits go by a point's stored 16 bits read as signed, as the buffers hold them.
    for (const quint16 c : std::as_const(classes)) {
        const unsigned bit = unsigned(int(qint16(c)) + 32768);
        classBits[bit / 64] |= quint64(1) << (bit % 64);
    }
}

int PointsChange::passingPoints(const PointsBuffer& buffer, int* places) const
{
    int passed = 0;
    if (mode == Normal && intensities.isEmpty()) {
        // The common case, the class alone.
        const quint64* bits = classBits.data();
        for (int i = 0; i < buffer.pointsCount; ++i) {
            const unsigned bit = unsigned(int(buffer.classes[i]) + 32768);
            places[passed] = i;
            passed += int(bits[bit / 64] >> (bit % 64) & 1);
        }
        return passed;
    }
    for (int i = 0; i < buffer.pointsCount; ++i)
        if (checkPoint(i, buffer))
            places[passed++] = i;
    return passed;
}

bool PointsChange::checkPoint(int i, const PointsBuffer& buffer) const
{
    const unsigned bit = unsigned(int(buffer.classes[i]) + 32768);
    if (!(classBits[bit / 64] >> (bit % 64) & 1))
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
