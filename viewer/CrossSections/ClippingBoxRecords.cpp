/*
 * Saves a clipping box to a QSettings store and restores it, relative to whatever group the caller
 * has open. The box writes its own values and hands the same store to its triangles, one array
 * entry each, and to its limits in a group of their own. Reading mirrors writing key by key, so a
 * key must change in both. Geometry that cannot be read keeps the value the object already had,
 * while plain numbers fall back to 0. Nothing is recomputed on reading: planes, triangles and
 * matrices are taken as stored.
 */
#include "CrossSections/ClippingBoxRecords.h"

#include "VelkorGeometry/GeometryQSSerializer.h"

#include <QSettings>

namespace {

using S = GeometryQSSerializer;

} // namespace

// The keys are the same six names the box uses for its own planes, so the caller must open a
// separate group first.
void Limits::writeToSettings(QSettings& qs)
{
    S::writeCPlane(left, QStringLiteral("left"), qs);
    S::writeCPlane(right, QStringLiteral("right"), qs);
    S::writeCPlane(front, QStringLiteral("front"), qs);
    S::writeCPlane(back, QStringLiteral("back"), qs);
    S::writeCPlane(top, QStringLiteral("top"), qs);
    S::writeCPlane(bottom, QStringLiteral("bottom"), qs);
}

void Limits::readFromSettings(QSettings& qs)
{
    left = S::readCPlane(QStringLiteral("left"), qs).value_or(left);
    right = S::readCPlane(QStringLiteral("right"), qs).value_or(right);
    front = S::readCPlane(QStringLiteral("front"), qs).value_or(front);
    back = S::readCPlane(QStringLiteral("back"), qs).value_or(back);
    top = S::readCPlane(QStringLiteral("top"), qs).value_or(top);
    bottom = S::readCPlane(QStringLiteral("bottom"), qs).value_or(bottom);
}

void ClippingBoxTriangle::writeToSettings(QSettings& qs)
{
    for (int i = 0; i < 3; ++i)
        S::writeVector3d(vertices[size_t(i)], QStringLiteral("vertex_%1").arg(i), qs);
    qs.setValue(QStringLiteral("sideIndex"), sideIndex);
}

void ClippingBoxTriangle::readFromSettings(QSettings& qs)
{
    for (int i = 0; i < 3; ++i)
        vertices[size_t(i)] = S::readVector3d(QStringLiteral("vertex_%1").arg(i), qs).value_or(vertices[size_t(i)]);
    // Without a stored index the triangle takes the colour of front and back. Other numbers pass
    // through here, and renderClippingBox refuses those outside 0 to 2.
    sideIndex = qs.value(QStringLiteral("sideIndex")).toInt();
}

void BoxClippingPlanes::writeToSettings(QSettings& qs)
{
    // The enumerator's number is what the file holds, 0 for On and 1 for Off, so renumbering the
    // enum would change the meaning of saved projects.
    qs.setValue(QStringLiteral("clippingBoxState"), int(clippingBoxState));
    S::writeCPlane(bottom, QStringLiteral("bottom"), qs);
    S::writeCPlane(top, QStringLiteral("top"), qs);
    S::writeCPlane(left, QStringLiteral("left"), qs);
    S::writeCPlane(right, QStringLiteral("right"), qs);
    S::writeCPlane(front, QStringLiteral("front"), qs);
    S::writeCPlane(back, QStringLiteral("back"), qs);
    S::writeCPlane(bottomInExternal, QStringLiteral("bottomInExternal"), qs);
    S::writeCPlane(topInExternal, QStringLiteral("topInExternal"), qs);
    S::writeCPlane(leftInExternal, QStringLiteral("leftInExternal"), qs);
    S::writeCPlane(rightInExternal, QStringLiteral("rightInExternal"), qs);
    S::writeCPlane(frontInExternal, QStringLiteral("frontInExternal"), qs);
    S::writeCPlane(backInExternal, QStringLiteral("backInExternal"), qs);
    S::writeBBox(bbox, QStringLiteral("bbox"), qs);
    S::writeBBox(bboxInClippingCoords, QStringLiteral("bboxInClippingCoords"), qs);
    S::writeVector3d(rotationPoint, QStringLiteral("rotationPoint"), qs);
    qs.setValue(QStringLiteral("rotationAngle"), rotationAngle);
    qs.beginWriteArray(QStringLiteral("clippingBoxTriangles"), kTriangleCount);
    for (int i = 0; i < kTriangleCount; ++i) {
        qs.setArrayIndex(i);
        clippingBoxTriangle[size_t(i)].writeToSettings(qs);
    }
    // The array is closed before the limits are written; otherwise their group would end up inside
    // the last triangle's entry.
    qs.endArray();
    S::writeMatrix3d(clippingBoxToGlobal, QStringLiteral("clippingBoxToGlobal"), qs);
    S::writeMatrix3d(globalToClippingBox, QStringLiteral("globalToClippingBox"), qs);
    qs.beginGroup(QStringLiteral("Limits"));
    limits.writeToSettings(qs);
    qs.endGroup();
}

// A missing state reads as 0 and so as On.
void BoxClippingPlanes::readFromSettings(QSettings& qs)
{
    // Any number but 0 is a box that is not current.
    clippingBoxState = qs.value(QStringLiteral("clippingBoxState")).toInt() == 0 ? ClippingBoxState::On
                                                                                  : ClippingBoxState::Off;
    bottom = S::readCPlane(QStringLiteral("bottom"), qs).value_or(bottom);
    top = S::readCPlane(QStringLiteral("top"), qs).value_or(top);
    left = S::readCPlane(QStringLiteral("left"), qs).value_or(left);
    right = S::readCPlane(QStringLiteral("right"), qs).value_or(right);
    front = S::readCPlane(QStringLiteral("front"), qs).value_or(front);
    back = S::readCPlane(QStringLiteral("back"), qs).value_or(back);
    bottomInExternal = S::readCPlane(QStringLiteral("bottomInExternal"), qs).value_or(bottomInExternal);
    topInExternal = S::readCPlane(QStringLiteral("topInExternal"), qs).value_or(topInExternal);
    leftInExternal = S::readCPlane(QStringLiteral("leftInExternal"), qs).value_or(leftInExternal);
    rightInExternal = S::readCPlane(QStringLiteral("rightInExternal"), qs).value_or(rightInExternal);
    frontInExternal = S::readCPlane(QStringLiteral("frontInExternal"), qs).value_or(frontInExternal);
    backInExternal = S::readCPlane(QStringLiteral("backInExternal"), qs).value_or(backInExternal);
    bbox = S::readBBox(QStringLiteral("bbox"), qs).value_or(bbox);
    bboxInClippingCoords = S::readBBox(QStringLiteral("bboxInClippingCoords"), qs).value_or(bboxInClippingCoords);
    rotationPoint = S::readVector3d(QStringLiteral("rotationPoint"), qs).value_or(rotationPoint);
    // The next edit rebuilds the frame from this angle, so it has to match the turn in
    // clippingBoxToGlobal: a matrix turned by 30 degrees beside an angle of 0 would swing back on
    // the first edit.
    rotationAngle = qs.value(QStringLiteral("rotationAngle")).toDouble();
    qs.beginReadArray(QStringLiteral("clippingBoxTriangles"));
    // The size the array reports is not used. Where an entry is missing, that triangle keeps its
    // vertices and gets side index 0.
    for (int i = 0; i < kTriangleCount; ++i) {
        qs.setArrayIndex(i);
        clippingBoxTriangle[size_t(i)].readFromSettings(qs);
    }
    qs.endArray();
    // The inverse is read, not computed, and picking relies on the pair: a ray enters the box's
    // frame by one matrix and the hit returns by the other.
    clippingBoxToGlobal = S::readMatrix3d(QStringLiteral("clippingBoxToGlobal"), qs).value_or(clippingBoxToGlobal);
    globalToClippingBox = S::readMatrix3d(QStringLiteral("globalToClippingBox"), qs).value_or(globalToClippingBox);
    qs.beginGroup(QStringLiteral("Limits"));
    limits.readFromSettings(qs);
    qs.endGroup();
}
