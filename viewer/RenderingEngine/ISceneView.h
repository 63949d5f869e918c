#pragma once
// What the scene needs of a view: its id and viewport, its clouds and display options, and
// its camera (as values, and to set up the projection, project and unproject points). The
// view implements it. GUI thread only.
#include "Common/GeometryStructs.h"
#include "PointsInternal/PointsProvider.h"
#include "RenderingEngine/SceneCamera.h"

#include <QList>

class RenderingEngine;
class ViewDisplayOptions;

class ISceneView {
public:
    virtual ~ISceneView() = default;
    virtual int getViewId() const = 0;
    // Window pixels, bounds included (origin bottom left).
    virtual SIntRect getViewport() const = 0;
    int getViewportWidth() const { return getViewport().m_XMax - getViewport().m_XMin; }
    int getViewportHeight() const { return getViewport().m_YMax - getViewport().m_YMin; }
    // Global units per pixel.
    virtual double getPixelSize() const = 0;
    // The visible range in global coordinates.
    virtual SDoubleRect getRange() const = 0;
    virtual QList<PointsProviderPtr> getPointsProviders() const = 0;
    virtual const ViewDisplayOptions& getDisplayOptions() const = 0;
    virtual SceneCamera getSceneCamera() const = 0;
    virtual void setupProjection(RenderingEngine& engine) const = 0;
    // Viewport pixels of a global point.
    virtual void project(const CVector3d& global, double& x, double& y) const = 0;
    // The global point under viewport pixel (x, y) at the depth the view picks there.
    virtual CVector3d unproject(double x, double y) const = 0;
};
