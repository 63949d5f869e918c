#pragma once
// The records of a view's clipping box as the project file keeps them: the box's six inward
// planes (global and external), its extent in its own frame, its turn about the vertical,
// the twelve triangles that draw its faces, its two matrices and the limits of the clouds in
// its frame. The cross-section manager keeps one box per view, edits it and carries it
// through the project file; here are the records and their keys. GUI thread only.
#include "Common/GeometryStructs.h"
#include "Common/ProjectEntity.h"
#include "VelkorGeometry/CMatrix3d.h"
#include "VelkorGeometry/CPlane.h"
#include "VelkorGeometry/CVector3d.h"

#include <QSharedPointer>

#include <array>

// Whether a box is the current box of its dock; for the manager, whether the editing
// function is on.
enum class ClippingBoxState { On = 0, Off = 1 };
// Whether the boxes clip their views or are only drawn.
enum class ClippingBoxMode { OnWithoutClippedPoints = 0, OnWithClippedPoints = 1 };

// The clouds' extent as six inward planes in global coordinates. A plane with a zero normal
// bounds nothing: limits built where no view shows point data.
class Limits : public ProjectEntity {
public:
    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;

    CPlane left, right, front, back, top, bottom;
};

// One triangle of a box face, global coordinates; sideIndex 0 for front and back, 1 for
// left and right, 2 for top and bottom.
class ClippingBoxTriangle : public ProjectEntity {
public:
    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;

    std::array<CVector3d, 3> vertices{};
    int sideIndex = 0;
};

class BoxClippingPlanes : public ProjectEntity {
public:
    static constexpr int kTriangleCount = 12;

    // Identity matrices, default planes, zero box and angle.
    BoxClippingPlanes() = default;

    // Reading takes exactly twelve triangles, whatever size the file claims.
    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;

    // Inward planes in the order left, right, back, front, top, bottom (the order the shader
    // clips by).
    QList<CPlane> globalPlanes() const { return {left, right, back, front, top, bottom}; }

    ClippingBoxState clippingBoxState = ClippingBoxState::Off;
    CPlane bottom, top, left, right, front, back;
    CPlane bottomInExternal, topInExternal, leftInExternal, rightInExternal, frontInExternal, backInExternal;
    SDoubleBBox bbox;                 // extent in the box's own frame
    SDoubleBBox bboxInClippingCoords; // carried through the file only
    CVector3d rotationPoint;
    double rotationAngle = 0.0;       // degrees, counter-clockwise seen from above
    std::array<ClippingBoxTriangle, kTriangleCount> clippingBoxTriangle{};
    CMatrix3d clippingBoxToGlobal;
    CMatrix3d globalToClippingBox;
    Limits limits;
};

using BoxClippingPlanesPtr = QSharedPointer<BoxClippingPlanes>;
