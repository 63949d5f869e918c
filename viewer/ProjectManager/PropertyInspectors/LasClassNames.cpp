/*
 * Turns a LAS class id into display text by indexing a fixed table, with the number itself as the
 * fallback.
 */
#include "ProjectManager/PropertyInspectors/LasClassNames.h"

namespace {
// The position is the class id, so the order is fixed: entry 2 is "Ground".
const char* const kNames[LasClassNames::kNamedClasses] = {
    "Never classified", "Unassigned", "Ground", "Low Vegetation", "Medium Vegetation",
    "High Vegetation", "Building", "Low Point", "Reserved", "Water", "Rail", "Road Surface",
    "Reserved", "Wire - Guard (Shield)", "Wire - Conductor (Phase)", "Transmission Tower",
    "Wire-Structure Connector (Insulator)", "Bridge Deck", "High Noise"};
} // namespace

QString LasClassNames::name(int classId)
{
    if (classId >= 0 && classId < kNamedClasses)
        return QString::fromLatin1(kNames[classId]);
    return QStringLiteral("Class %1").arg(classId);
}
