#pragma once
// The cross sections of the views, as the tools, the dock and the view window use them:
// defining a section (two steps and a commit), the planes and boxes of a view's sections,
// the shader record by which a view's points are clipped, removal with the destination
// view's camera restored, the section camera, moves and size changes; and the clipping box
// of each view: its life cycle, its edits, picking its sides and the queries of the dock,
// the tool and the snapper. No operation reports an error: queries answer empty lists,
// empty boxes or false. GUI thread only.
#include "Common/GeometryStructs.h"
#include "FunctionStack/ICrossSectionManager.h"
#include "RenderingEngine/VertexShader.h"
#include "VelkorGeometry/CMatrix3d.h"
#include "Views/View.h"

#include <QSharedPointer>

// The role of a view for the clipping of a section being defined.
enum ViewportType {
    withoutPlane = 0,        // no section or clipping-box plane applies to the view
    sourceViewport = 1,      // the section being defined has this view as source and destination
    destinationViweport = 2, // never produced
};

// The six sides of a clipping box, and the two edits of the whole box that
// setClippingBoxPlane takes besides them (Rotate: to an absolute angle; Push: by its own
// thickness). Picking yields sides only.
enum class ClippingBoxPlane { Bottom = 0, Top = 1, Left = 2, Right = 3, Front = 4, Back = 5, Rotate = 6, Push = 7 };

enum class ClippingBoxResetType { CreateNewClippingBox = 0, ResetAllBoxToBBoxSize = 1, ResetOneBoxToBBoxSize = 2 };

// One side of a view's box as the editing tool holds it. A side's in-plane coordinates
// (u, v) and its axis w are, in the box's own frame, (x, y, z) for Top and Bottom, (y, z, x)
// for Left and Right and (x, z, y) for Front and Back.
struct ClippingBoxPlaneHandle {
    ClippingBoxPlane side = ClippingBoxPlane::Bottom;
    ClippingBoxPlane oppositeSide = ClippingBoxPlane::Top;
    CVector3d position;         // global centre of the side
    CVector3d oppositePosition; // global centre of the opposite side
    CVector3d normal;           // unit outward normal, global
    CVector3d intersection;     // where the last pick ray met the side's plane, global
    SDoubleRect rect;           // the side's extent: u min, v min, u max, v max
    double z = 0.0;             // the side's w
    CMatrix3d localToGlobal;    // the box's frame
    CMatrix3d globalToLocal;
};
using ClippingBoxPlaneHandlePtr = QSharedPointer<ClippingBoxPlaneHandle>;

class CrossSectionManager : public ICrossSectionManager {
public:
    // Global coordinates picked in `view`; source and destination views, and the fixed
    // length, width and angle, come from the application's cross-section settings. The
    // final step (defineMode 1: ended by the end point, 2: by the width point) sets the
    // section camera; the preview step the arrow, the width and the length. A step whose
    // start and end coincide on the view's screen, or whose view has no preview points to
    // take the depth from, is ignored.
    virtual void edit(const CVector3d& startPoint, const CVector3d& endPoint, const CVector3d& widthPoint,
                      const ViewPtr& view, int defineMode) = 0;
    virtual void edit(const CVector3d& startPoint, const CVector3d& endPoint, const CVector3d& widthPoint,
                      const ViewPtr& view) = 0;
    // Names the section being defined and ends the definition; nothing without one.
    virtual void commit(const QString& name) = 0;
    virtual bool hasCurrentCrossSection() const = 0;
    // The settings' destination and source views.
    virtual int getViewId() const = 0;
    virtual int getFromViewId() const = 0;
    virtual bool hasAnyCrossSection() const = 0;
    // Whether any section's destination is the view.
    virtual bool viewContainsCrossSection(int viewId) const = 0;

    // The box of the vertices of the view's sections (made empty first); true when any.
    virtual bool getCrossSectionsBoundingBox(int viewId, SDoubleBBox& bbox) const = 0;
    virtual SDoubleBBox getCrossSectionsBoundingBox() const = 0;
    // Grows bbox (not reset) by the view's sections' vertices in its camera's space.
    virtual bool getCrossSectionsCameraSpaceBoundingBox(const View& view, SDoubleBBox& bbox) const = 0;
    // The planes of the view's sections, four a section, in list order.
    virtual QList<CPlane> getCrossSectionClippingPlanesInGlobalCoords(int viewId) const = 0;
    // A new record; type is set to sourceViewport or withoutPlane as the rules say and kept
    // otherwise. Each plane appears once in each list.
    virtual CrossSectionShederDataPtr getCurrentCrossSectionClippingPlanes(int viewId, ViewportType& type) const = 0;

    // Every section of every view; `last`: only the newest of each view.
    virtual void removeCrossSection(bool last = false) = 0;
    // The view's sections (or its newest); its camera is given back.
    virtual void removeCrossSectionByViewId(int viewId, bool last = false) = 0;
    virtual void setCameraView(int viewId) = 0;
    virtual void setCameraFromView(int toViewId, int fromViewId) = 0;
    virtual void setBoundBoxVisible(bool visible) = 0;

    // Always 0.
    virtual double getLastAngle(int viewId) const = 0;
    // Of the newest section of the view (the one being defined included); 10 when none.
    virtual double getLastWidth(int viewId) const = 0;
    virtual double getLastLenght(int viewId) const = 0;
    // The newest section of the view steps away from (forward) or towards (backward) the
    // viewer, to the start (left) or the end (right); the view keeps showing it.
    virtual void pushBackwardCrossSection(int viewId, double value) = 0;
    virtual void pushForwardCrossSection(int viewId, double value) = 0;
    virtual void pushLeftCrossSection(int viewId, double value) = 0;
    virtual void pushRightCrossSection(int viewId, double value) = 0;
    // The newest finished section of the view grows by value, half at each end or side.
    virtual void changeLenght(int viewId, double value) = 0;
    virtual void changeWidth(int viewId, double value) = 0;
    // Turns the view's clipping box to the absolute angle (degrees).
    virtual void changeAngle(int viewId, double value) = 0;

    // --- clipping boxes: one per view, in the box's own turned frame ---
    // The box's extent in its own frame; six zeros without a box or without point data.
    virtual SDoubleBBox getClippingBoxBBoxInClippingBoxCoords(int viewId) const = 0;
    // The six planes of the view's box while it is the current box and clips, else empty:
    // top, bottom, front, back, left, right.
    virtual QList<CPlane> getClippingBoxPlanesInGlobalCoords(int viewId) const = 0;
    // Grows bBox (not reset) by the box's eight global corners; false without a box or when
    // bBox stays empty.
    virtual bool getClippingBoxBboxInGlobalCoords(SDoubleBBox& bBox, int viewId) const = 0;
    // The six global planes (back, bottom, front, left, right, top) whatever the state.
    virtual QList<CPlane> getCurrentCrossingBoxPlanes(int viewId) const = 0;
    // The global box around every box (made empty first); false when there is none.
    virtual bool getClippingBoxBoundingBox(SDoubleBBox& bbox) const = 0;
    // Degrees; 0 without a box.
    virtual double getClippingBoxAngle(int viewId) const = 0;
    // The side of the view's box under the pixel (x, y), counted from the view's lower
    // left corner, whose unprojected point is globalCoords; null when the ray meets none.
    virtual ClippingBoxPlaneHandlePtr getClippingBoxPlaneHandle(const View& view, int x, int y,
                                                                const CVector3d& globalCoords) const = 0;

    // Edits, taken only while the editing function is on. For a side, position is a global
    // point the side shall pass through; for Rotate, position.m_X is the angle in degrees.
    // A side stays within the clouds' extent and the minimum size from the opposite side.
    virtual void setClippingBoxPlane(ClippingBoxPlane planeType, const CVector3d& position, int viewId) = 0;
    // The same with position in the box's own frame; false when the edit is not taken (the
    // editing function is off, or the view has no box).
    virtual bool setClippingBoxPlaneInClippingBoxCoords(ClippingBoxPlane planeType, const CVector3d& position,
                                                        int viewId) = 0;
    virtual void setClippingBoxMinValue(double value) = 0;

    // Life cycle: a view that shows no point data gets no box.
    virtual void resetClippingBox(int viewId, ClippingBoxResetType operationType) = 0;
    // Every box goes; the views that had one are handed empty planes.
    virtual void removeAllClippingBox() = 0;
    // The editing function on (boxes made for the shown views that lack one) or off.
    virtual void onClippingBox() = 0;
    virtual void offClippingBox() = 0;
    // The view's box becomes the only current one and the view is handed its planes.
    virtual void onCurrentClippingBox(int viewId) = 0;
    virtual void offCurrentClippingBox(int viewId) = 0;
    // The boxes stop clipping (the views get empty planes) or clip again.
    virtual void onClippingBoxWithPoints() = 0;
    virtual void onClippingBoxWithoutPoints() = 0;
    // Whether the boxes clip their views (the last of the two above, or the project read).
    virtual bool clippingBoxesClip() const = 0;
};
