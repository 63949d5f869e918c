#pragma once
// One cross section: a slab through the clouds standing upright on the screen of the view in
// which its three points were picked (the source view) and clipping the points of another
// view (the destination view), whose camera looks across it. Four planes bound the slab (their
// normals point inwards), sixteen vertices outline its two long faces and fourteen the
// direction arrow. A plain record kept by the cross-section manager. GUI thread only.
#include "Cameras/Camera.h"
#include "Common/GeometryStructs.h"
#include "Common/ProjectEntity.h"
#include "VelkorGeometry/CPlane.h"
#include "VelkorGeometry/CVector3d.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

class CrossSection : public ProjectEntity {
public:
    static constexpr int kPlaneCount = 4;
    static constexpr int kVertexCount = 16;
    static constexpr int kArrowVertexCount = 14;

    // Empty lists and an empty box: what the project reader fills.
    CrossSection();
    // The record a definition starts from: 16 zero vertices and 4 default planes in each list.
    static QSharedPointer<CrossSection> createForDefinition();

    // The keys at the settings' current group or array entry. Reading appends one list
    // element per entry actually present, never more than the array's size claims.
    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;

    // What every operation on a section relies on: 4 planes in each list, 16 vertices and
    // 0 or 14 arrow vertices.
    bool hasValidShape() const;
    // The axis-aligned box of the vertices; empty without vertices.
    SDoubleBBox verticesBox() const;

    int viewSourceId = 0;
    int viewId = 0;                 // the destination view
    CVector3d position;             // section camera, set by the final definition step
    CVector3d direction;
    CVector3d up;
    CameraPtr camera;               // the destination camera at the final step; kept and saved only
    QString name;
    // [0] face at minus half width (normal N), [1] face at plus half width (-N), [2] start
    // face (D), [3] end face (-D); N the section normal, D the direction start to end.
    QList<CPlane> clippingPlanes;
    QList<CPlane> clippingPlanesInExternalCoords;
    QList<CVector3d> vertices;      // 8 segments: the face at -N (0-7), then at +N (8-15)
    QList<CVector3d> arrowVertives; // 7 segments; empty until the first preview step
    double lenght = 0.0;
    double width = 0.0;
    SDoubleBBox bbox;               // of the vertices at the final step; empty before
};

using CrossSectionPtr = QSharedPointer<CrossSection>;
