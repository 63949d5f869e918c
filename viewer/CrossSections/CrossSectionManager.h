#pragma once
// The cross sections of the views, as the tools, the dock and the view window use them:
// defining a section (two steps and a commit), the planes and boxes of a view's sections,
// the shader record by which a view's points are clipped, removal with the destination
// view's camera restored, the section camera, moves and size changes. No operation reports
// an error: queries answer empty lists, empty boxes or false. GUI thread only.
#include "FunctionStack/ICrossSectionManager.h"
#include "RenderingEngine/VertexShader.h"
#include "Views/View.h"

// The role of a view for the clipping of a section being defined.
enum ViewportType {
    withoutPlane = 0,        // no section or clipping-box plane applies to the view
    sourceViewport = 1,      // the section being defined has this view as source and destination
    destinationViweport = 2, // never produced
};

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
};
