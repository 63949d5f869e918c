/*
 * Saves a cross section to QSettings, reads it back, and builds the blank record a definition
 * starts from. Writing and reading go through matching helpers that use the same key names, so a
 * key changed on one side must change on the other. Planes and vertices are stored as settings
 * arrays, and reading can yield fewer entries than were written. A reader therefore needs the
 * shape check before it indexes into the lists.
 */
#include "CrossSections/CrossSection.h"

#include "Common/BaseClass.h"
#include "Common/SettingsTable.h"
#include "VelkorGeometry/GeometricProc.h"
#include "VelkorGeometry/GeometryQSSerializer.h"

#include <climits>
#include <QSettings>

namespace {

// Prefixes rather than whole keys: the read side probes for the plane prefix plus "_shift" and the
// vertex prefix plus "_x".
const QString kPlane = QStringLiteral("clippingPlane");
const QString kVertex = QStringLiteral("vertex");
const QString kPreviousCamera = QStringLiteral("previousCamera");

void writePlanes(QSettings& qs, const QString& array, const QList<CPlane>& planes)
{
    qs.beginWriteArray(array, int(planes.size()));
    for (int i = 0; i < planes.size(); ++i) {
        qs.setArrayIndex(i);
        GeometryQSSerializer::writeCPlane(planes[i], kPlane, qs);
    }
    qs.endArray();
}

void writeVertices(QSettings& qs, const QString& array, const QList<CVector3d>& vertices)
{
    qs.beginWriteArray(array, int(vertices.size()));
    for (int i = 0; i < vertices.size(); ++i) {
        qs.setArrayIndex(i);
        GeometryQSSerializer::writeVector3d(vertices[i], kVertex, qs);
    }
    qs.endArray();
}

// The array's size is only what the file claims: entries are read while they are there.
template <class T, class Read>
QList<T> readArray(QSettings& qs, const QString& array, const QString& probeKey, Read read)
{
    // Reading stops at the first index without the probe key, so entries after a gap are not
    // reached. With a claimed size of 1000 and four entries present, the loop ends at index 4.
    QList<T> out;
    const int count = qs.beginReadArray(array);
    for (int i = 0; i < count; ++i) {
        qs.setArrayIndex(i);
        if (!qs.contains(probeKey))
            break;
        // An entry whose numbers are none is left out (the reader notes it for the file's reader).
        if (const auto entry = read())
            out.append(*entry);
    }
    // Runs after an early break too; without it the keys read next would be looked up inside this
    // array.
    qs.endArray();
    return out;
}

QList<CPlane> readPlanes(QSettings& qs, const QString& array)
{
    // One key stands for the whole entry here; whether its numbers are usable is left to the
    // reader's optional result.
    return readArray<CPlane>(qs, array, kPlane + QStringLiteral("_shift"),
                             [&] { return GeometryQSSerializer::readCPlane(kPlane, qs); });
}

QList<CVector3d> readVertices(QSettings& qs, const QString& array)
{
    return readArray<CVector3d>(qs, array, kVertex + QStringLiteral("_x"),
                                [&] { return GeometryQSSerializer::readVector3d(kVertex, qs); });
}

} // namespace

CrossSection::CrossSection()
{
    SDoubleBBox_init(bbox);
}

QSharedPointer<CrossSection> CrossSection::createForDefinition()
{
    auto section = QSharedPointer<CrossSection>::create();
    // The arrow list stays empty, which the shape check accepts, and the camera stays null.
    for (int i = 0; i < kVertexCount; ++i)
        section->vertices.append(CVector3d());
    for (int i = 0; i < kPlaneCount; ++i) {
        section->clippingPlanes.append(CPlane());
        section->clippingPlanesInExternalCoords.append(CPlane());
    }
    return section;
}

bool CrossSection::hasValidShape() const
{
    // Checks counts only, not values. The lists are positional: if plane 1 is skipped on reading,
    // planes 2 and 3 move down to 1 and 2, and the size of 3 reveals it here.
    return clippingPlanes.size() == kPlaneCount && clippingPlanesInExternalCoords.size() == kPlaneCount
           && vertices.size() == kVertexCount
           && (arrowVertives.isEmpty() || arrowVertives.size() == kArrowVertexCount);
}

SDoubleBBox CrossSection::verticesBox() const
{
    SDoubleBBox box;
    SDoubleBBox_init(box);
    // Computed afresh from the vertices at each call; the stored bbox is neither used nor changed.
    for (const CVector3d& v : vertices)
        GeometricProc::mergeBBoxWithPoint(box, v);
    return box;
}

void CrossSection::writeToSettings(QSettings& qs)
{
    qs.setValue(QStringLiteral("viewSourceId"), viewSourceId);
    qs.setValue(QStringLiteral("viewId"), viewId);
    GeometryQSSerializer::writeVector3d(position, QStringLiteral("position"), qs);
    GeometryQSSerializer::writeVector3d(direction, QStringLiteral("direction"), qs);
    GeometryQSSerializer::writeVector3d(up, QStringLiteral("up"), qs);
    // A section that never had its final step has no camera: the group stays empty and
    // reads back as a default camera.
    qs.beginGroup(kPreviousCamera);
    if (camera)
        camera->writeToSettings(qs);
    qs.endGroup();
    qs.setValue(QStringLiteral("name"), name);
    writePlanes(qs, QStringLiteral("clippingPlanes"), clippingPlanes);
    writePlanes(qs, QStringLiteral("clippingPlanesInExternalCoords"), clippingPlanesInExternalCoords);
    writeVertices(qs, QStringLiteral("vertices"), vertices);
    writeVertices(qs, QStringLiteral("arrowVertives"), arrowVertives);
    // The key is spelled differently from the field, and reading uses this same key.
    qs.setValue(QStringLiteral("length"), lenght);
    qs.setValue(QStringLiteral("width"), width);
    GeometryQSSerializer::writeBBox(bbox, QStringLiteral("BBox"), qs);
}

void CrossSection::readFromSettings(QSettings& qs)
{
    // A number that can't be read leaves the field's current value in place. The int limits passed
    // here keep the cast from losing anything.
    viewSourceId = int(SettingsIO::wholeNumber(qs, QStringLiteral("viewSourceId"), INT_MIN, INT_MAX).value_or(viewSourceId));
    viewId = int(SettingsIO::wholeNumber(qs, QStringLiteral("viewId"), INT_MIN, INT_MAX).value_or(viewId));
    position = GeometryQSSerializer::readVector3d(QStringLiteral("position"), qs).value_or(position);
    direction = GeometryQSSerializer::readVector3d(QStringLiteral("direction"), qs).value_or(direction);
    up = GeometryQSSerializer::readVector3d(QStringLiteral("up"), qs).value_or(up);
    // Replaces the current camera, so the pointer is set after reading even when the group is
    // empty.
    camera = CameraPtr::create();
    qs.beginGroup(kPreviousCamera);
    camera->readFromSettings(qs);
    qs.endGroup();
    // Unlike the numbers, a missing name does not keep the old one but becomes an empty string.
    name = qs.value(QStringLiteral("name")).toString();
    // The four lists are appended to, not replaced, so read into a newly constructed section.
    // Starting from a definition record would give 4 + 4 = 8 planes and fail the shape check.
    clippingPlanes += readPlanes(qs, QStringLiteral("clippingPlanes"));
    clippingPlanesInExternalCoords += readPlanes(qs, QStringLiteral("clippingPlanesInExternalCoords"));
    vertices += readVertices(qs, QStringLiteral("vertices"));
    arrowVertives += readVertices(qs, QStringLiteral("arrowVertives"));
    lenght = SettingsIO::realNumber(qs, QStringLiteral("length")).value_or(lenght);
    width = SettingsIO::realNumber(qs, QStringLiteral("width")).value_or(width);
    bbox = GeometryQSSerializer::readBBox(QStringLiteral("BBox"), qs).value_or(bbox);
}
