#pragma once
// What a page item needs of a view: its id, its camera, its viewport size and its pixel size
// (world units per pixel). Made on the spot from a View (drawing, export tiles) or from the
// tools' IToolView (editing), so that items serve both. IDocCoords turns an item's global
// points into the view's render and camera coordinates; without one, render coordinates are
// global and camera coordinates come from the view camera. GUI thread only.
#include "VelkorGeometry/CVector3d.h"

#include <QPoint>

class Camera;
class IToolView;
class View;

struct DocView {
    DocView(int viewId, const Camera& camera, int width, int height, double pixelSize);
    DocView(View& view);       // NOLINT: items are drawn and hit-tested in a View
    DocView(IToolView& view);  // NOLINT: and edited by the tools through their IToolView

    // The pixel (origin bottom left, y up) of a point in render coordinates.
    QPoint project(const CVector3d& renderPoint) const;

    int viewId;
    const Camera* camera;
    int width;
    int height;
    double pixelSize;
};

// The document's conversions between global, render and camera coordinates of a view (the
// renderer's, which know the profile view). GUI thread only.
class IDocCoords {
public:
    virtual ~IDocCoords() = default;
    virtual CVector3d renderFromGlobal(const CVector3d& global, const DocView& view) const = 0;
    virtual CVector3d globalFromRender(const CVector3d& render, const DocView& view) const = 0;
    virtual CVector3d cameraFromGlobal(const CVector3d& global, const DocView& view) const = 0;
    virtual CVector3d globalFromCamera(const CVector3d& camera, const DocView& view) const = 0;
    // The profile's height shift when this view shows the broken section, else 0.
    virtual double profileShiftOnZ(int viewId) const = 0;
    // The global origin (absolute coordinates of global zero).
    virtual CVector3d globalOrigin() const = 0;
};

// Render coordinates are global; camera coordinates are the view camera's.
class PlainDocCoords : public IDocCoords {
public:
    CVector3d renderFromGlobal(const CVector3d& global, const DocView&) const override { return global; }
    CVector3d globalFromRender(const CVector3d& render, const DocView&) const override { return render; }
    CVector3d cameraFromGlobal(const CVector3d& global, const DocView& view) const override;
    CVector3d globalFromCamera(const CVector3d& camera, const DocView& view) const override;
    double profileShiftOnZ(int) const override { return 0.0; }
    CVector3d globalOrigin() const override { return {}; }
    static const PlainDocCoords& instance();
};
