#include "CrossSections/ClippingBoxRecords.h"

#include "VelkorGeometry/GeometryQSSerializer.h"

#include <QSettings>

namespace {

using S = GeometryQSSerializer;

} // namespace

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
    left = S::readCPlane(QStringLiteral("left"), qs);
    right = S::readCPlane(QStringLiteral("right"), qs);
    front = S::readCPlane(QStringLiteral("front"), qs);
    back = S::readCPlane(QStringLiteral("back"), qs);
    top = S::readCPlane(QStringLiteral("top"), qs);
    bottom = S::readCPlane(QStringLiteral("bottom"), qs);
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
        vertices[size_t(i)] = S::readVector3d(QStringLiteral("vertex_%1").arg(i), qs);
    sideIndex = qs.value(QStringLiteral("sideIndex")).toInt();
}

void BoxClippingPlanes::writeToSettings(QSettings& qs)
{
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
    qs.endArray();
    S::writeMatrix3d(clippingBoxToGlobal, QStringLiteral("clippingBoxToGlobal"), qs);
    S::writeMatrix3d(globalToClippingBox, QStringLiteral("globalToClippingBox"), qs);
    qs.beginGroup(QStringLiteral("Limits"));
    limits.writeToSettings(qs);
    qs.endGroup();
}

void BoxClippingPlanes::readFromSettings(QSettings& qs)
{
    // Any number but 0 is a box that is not current.
    clippingBoxState = qs.value(QStringLiteral("clippingBoxState")).toInt() == 0 ? ClippingBoxState::On
                                                                                  : ClippingBoxState::Off;
    bottom = S::readCPlane(QStringLiteral("bottom"), qs);
    top = S::readCPlane(QStringLiteral("top"), qs);
    left = S::readCPlane(QStringLiteral("left"), qs);
    right = S::readCPlane(QStringLiteral("right"), qs);
    front = S::readCPlane(QStringLiteral("front"), qs);
    back = S::readCPlane(QStringLiteral("back"), qs);
    bottomInExternal = S::readCPlane(QStringLiteral("bottomInExternal"), qs);
    topInExternal = S::readCPlane(QStringLiteral("topInExternal"), qs);
    leftInExternal = S::readCPlane(QStringLiteral("leftInExternal"), qs);
    rightInExternal = S::readCPlane(QStringLiteral("rightInExternal"), qs);
    frontInExternal = S::readCPlane(QStringLiteral("frontInExternal"), qs);
    backInExternal = S::readCPlane(QStringLiteral("backInExternal"), qs);
    bbox = S::readBBox(QStringLiteral("bbox"), qs);
    bboxInClippingCoords = S::readBBox(QStringLiteral("bboxInClippingCoords"), qs);
    rotationPoint = S::readVector3d(QStringLiteral("rotationPoint"), qs);
    rotationAngle = qs.value(QStringLiteral("rotationAngle")).toDouble();
    qs.beginReadArray(QStringLiteral("clippingBoxTriangles"));
    for (int i = 0; i < kTriangleCount; ++i) {
        qs.setArrayIndex(i);
        clippingBoxTriangle[size_t(i)].readFromSettings(qs);
    }
    qs.endArray();
    clippingBoxToGlobal = S::readMatrix3d(QStringLiteral("clippingBoxToGlobal"), qs);
    globalToClippingBox = S::readMatrix3d(QStringLiteral("globalToClippingBox"), qs);
    qs.beginGroup(QStringLiteral("Limits"));
    limits.readFromSettings(qs);
    qs.endGroup();
}
