#pragma once
// What the point-cloud scene asks of the rest of the viewer: cross sections and the profile,
// the document page, the other layers' boxes, the remote-server extents, the loaded clouds,
// the views, and the display settings of point size and brightness. The renderer implements
// it by forwarding to its managers; tests answer with plain values. GUI thread only.
#include "Common/GeometryStructs.h"
#include "PointsInternal/PointsReadContext.h"
#include "RenderingEngine/VertexBuffer.h"
#include "RenderingEngine/VertexShader.h"
#include "VelkorGeometry/CMatrix3d.h"
#include "VelkorGeometry/CPlane.h"

#include <QList>
#include <QVector>

class ISceneView;
class RenderingEngine;

class ISceneContext {
public:
    virtual ~ISceneContext() = default;

    // Cross sections: the view's section and clipping-box planes.
    virtual CrossSectionShaderData crossSectionPlanes(int viewId) const = 0;
    // The box of the sections drawn in the view; false (box empty) when none.
    virtual bool crossSectionsBoundingBox(int viewId, SDoubleBBox& box) const = 0;
    // The section's clipping planes in global coordinates when a section is defined with
    // this view as its target; false otherwise.
    virtual bool sectionPlanesForRange(int viewId, Planes& planes) const = 0;
    // The view the section is taken from (0 when none).
    virtual int sectionSourceViewId() const = 0;

    // The profile view (0 when none) and its boxes and mappings.
    virtual int profileViewId() const = 0;
    virtual SDoubleBBox profileBoxInProfileCoords() const = 0;
    virtual SDoubleBBox profileBoxInGlobalCoords() const = 0;
    virtual bool profileContainsPoint(const CVector3d& global) const = 0;
    virtual CVector3d profileFromGlobal(const CVector3d& global) const = 0;
    // Draws a buffer in the profile view (points 0, lines 1, triangles 2).
    virtual void drawWithProfile(RenderingEngine& engine, int primitive, const VertexBufferPtr& buffer,
                                 int count) const = 0;

    // The document page.
    virtual bool isPageEnabledForView(int viewId) const = 0;
    virtual double pagePointWidth(int viewId) const = 0;
    virtual double pageScale(int viewId) const = 0;
    virtual bool isHiResRenderingInProgress() const = 0;

    // Other layers and data.
    virtual bool rasterBoundingBox(SDoubleBBox& box) const = 0;
    virtual bool modelBoundingBox(SDoubleBBox& box) const = 0;
    // Every extent of every remote-server connection, in list order.
    virtual QVector<SDoubleBBox> serverExtents() const = 0;
    // The union box of the loaded clouds (then of the server downloads); false when none.
    virtual bool loadedCloudsBox(SDoubleBBox& box) const = 0;
    // Colours kept by the clouds' earlier passes are not reused.
    virtual void displayParamsChanged() = 0;
    // What a read pass of the clouds asked for now takes: the global origin and the colouring
    // (DisplayCalc::currentReadContext()).
    virtual PointsReadContext pointsReadContext() const = 0;
    // The views by ascending id, and one view (null when none).
    virtual QList<const ISceneView*> views() const = 0;
    virtual const ISceneView* view(int viewId) const = 0;

    // Display settings of a view.
    virtual int pointSizeSlider(int viewId) const = 0;
    virtual bool pointSizeAutomatic(int viewId) const = 0;
    virtual int brightness(int viewId) const = 0;
};
