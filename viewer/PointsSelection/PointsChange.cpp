/*
 * Decides which points of a buffer an edit takes. setClasses mirrors the class set into a bit
 * table that both passingPoints and checkPoint read, so classes must change only through it.
 */
#include "PointsSelection/PointsChange.h"

#include <algorithm>

void PointsChange::setClasses(QSet<quint16> list)
{
    classes = std::move(list);
    std::fill(classBits.begin(), classBits.end(), 0);
    // Class 70 is bit 6 of word 1; the 1024 words cover all 65536 codes.
    for (const ClassCode c : std::as_const(classes))
        classBits[c / 64] |= quint64(1) << (c % 64);
}

int PointsChange::passingPoints(const PointsBuffer& buffer, int* places) const
{
    int passed = 0;
    if (mode == Normal && intensities.isEmpty()) {
        // The common case, the class alone.
        const quint64* bits = classBits.data();
        for (int i = 0; i < buffer.pointsCount; ++i) {
            const unsigned bit = buffer.classes[i];
            // Written for every point but kept only if passed advances; otherwise the next point
            // overwrites it.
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
    const unsigned bit = buffer.classes[i];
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
    // Both ends of a range count as inside, and a last value without a partner is ignored.
    for (qsizetype k = 0; k + 1 < intensities.size(); k += 2)
        if (intensities[k] <= intensity && intensity <= intensities[k + 1])
            return true;
    return false;
}
