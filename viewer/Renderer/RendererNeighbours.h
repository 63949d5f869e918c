#pragma once
// What the renderer asks of the parts that draw into the views or take the views' input
// but live above it (the function stack and its tools, cross sections and the profile,
// the document, user cameras, markers, rasters, WMS maps, models): one small interface
// each, with only the calls the renderer makes. The view window installs the parts it has
// (Renderer::setNeighbours); a part not installed yet is skipped, so the renderer composes
// the point clouds alone until its neighbours exist. GUI thread only.
#include "Common/GeometryStructs.h"
#include "Common/ProjectEntity.h"
#include "RenderingEngine/IModelProvider.h"
#include "RenderingEngine/RenderingEngineTypes.h"
#include "RenderingEngine/VertexBuffer.h"
#include "RenderingEngine/VertexShader.h"
#include "VelkorGeometry/CPlane.h"
#include "VelkorGeometry/CVector3d.h"
#include "Views/ViewContext.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <functional>

class RasterProvider;
class RenderingEngine;
class View;
class Viewport;
struct TileCoords;
typedef QSharedPointer<RasterProvider> RasterProviderPtr;

// Something that draws into a view during the frame.
class IViewLayer {
public:
    virtual ~IViewLayer() = default;
    virtual void render(RenderingEngine& engine, View& view) = 0;
};

// The view window's two-level function stack: the active tool gets the input of the views.
class IRendererFunctionStack {
public:
    virtual ~IRendererFunctionStack() = default;
    // Each stores the position, has the renderer fill the event's coordinates and hands the
    // event to the top function; true when the event was used.
    virtual bool dataPointBegin(int x, int y, const Viewport& viewport) = 0;
    virtual bool breakPointBegin(int x, int y, const Viewport& viewport) = 0;
    virtual bool dataPointEnd(int x, int y, const Viewport& viewport) = 0;
    virtual bool breakPointEnd(int x, int y, const Viewport& viewport) = 0;
    virtual bool dynamicUpdate(int x, int y, Qt::KeyboardModifiers modifiers, const Viewport& viewport) = 0;
    virtual bool wheel(int delta) = 0;
    // The active tool's overlay.
    virtual void render(RenderingEngine& engine) = 0;
    virtual int getLastEventViewportId() const = 0;
    virtual bool isRotateCameraFunctionOnTop() const = 0;
    virtual void startRotateMode() = 0;
    virtual void endRotateMode() = 0;
    virtual bool isInRotateMode() const = 0;
    virtual void popIfRotateFunction() = 0;
    virtual void popFunction() = 0;
    virtual void startIdleFunction() = 0;
    virtual void startRotateCameraFunction() = 0;
    virtual void startSplitViewVerticalFunction() = 0;
    virtual void startSplitViewHorizontalFunction() = 0;
    virtual void startZoomRectFunction() = 0;
    virtual void startZoomToScaleFunction() = 0;
};

// Cross sections and clipping boxes.
class IRendererCrossSections : public IViewLayer, public ProjectEntity {
public:
    virtual void removeCrossSectionByViewId(int viewId, bool render) = 0;
    virtual void copyCrossSection(int toViewId, int fromViewId) = 0;
    // What the scene draws and clips by.
    virtual CrossSectionShaderData crossSectionPlanes(int viewId) const = 0;
    virtual bool crossSectionsBoundingBox(int viewId, SDoubleBBox& box) const = 0;
    virtual bool sectionPlanesForRange(int viewId, Planes& planes) const = 0;
    virtual int sectionSourceViewId() const = 0;
};

// The profile of a broken cross section, shown in one view.
class IRendererProfile : public IViewLayer, public IViewProfile, public ProjectEntity {
public:
    virtual void removeProfile(int viewId) = 0;
    virtual SDoubleBBox getBoundingBoxInProfileCoords() const = 0;
    virtual bool containsPoint(const CVector3d& global) const = 0;
    virtual CVector3d getProfileFromGlobalCoords(const CVector3d& global) const = 0;
    virtual CVector3d getGlobalFromProfileCoords(const CVector3d& profile) const = 0;
    virtual CVector3d getCameraFromGlobalCoords(const CVector3d& global) const = 0;
    virtual CVector3d getGlobalFromCameraCoords(const CVector3d& camera) const = 0;
    // Draws a buffer in the profile view (points 0, lines 1, triangles 2).
    virtual void drawWithProfile(RenderingEngine& engine, int primitive, const VertexBufferPtr& buffer,
                                 int count) const = 0;
};

// The document sheet laid over a view.
class IRendererDocument : public IViewLayer, public ProjectEntity {
public:
    // The page background and grid, before the points.
    virtual void preRender(RenderingEngine& engine, View& view) = 0;
    virtual bool isPageEnabledForView(int viewId) const = 0;
    virtual void disablePage(int viewId) = 0;
    virtual void viewIsUnlocked(int viewId) = 0;
    // Width of a point on paper for the view, in millimetres.
    virtual double pointWidth(int viewId) const = 0;
    virtual double pageScale(int viewId) const = 0;
};

// The user's stored cameras.
class IRendererCameras : public IViewLayer, public ProjectEntity {
public:
    virtual void setCameraName(int index, const QString& name) = 0;
};

// A layer that loads what a view shows on threads of its own. A picture that must be whole
// (an export's tile) asks the layer for the view's area, waits until it has settled, then
// draws.
class ILoadingLayer {
public:
    virtual ~ILoadingLayer() = default;
    // Asks for what the view's area needs (nothing is drawn).
    virtual void prepare(View& view) = 0;
    // Everything the view last asked for has arrived and is what the layer draws.
    virtual bool isSettled(const View& view) const = 0;
    // Called on the GUI thread whenever something asked for arrives or a request ends; an
    // empty function stops the calls.
    virtual void setArrivalCallback(std::function<void()> arrived) = 0;
    // What the layer loads, in words for a message ("the surface model").
    virtual QString loadingName() const = 0;
    // Why what the view last asked for could not be made, in words; empty when it was, or
    // while it is still coming.
    virtual QString failure(const View& view) const = 0;
};

// The raster layer: georeferenced images under everything else of a top view, painted as
// tiles on a thread of its own.
class IRasterLayer : public ILoadingLayer {
public:
    virtual void render(View& view, RenderingEngine& engine) = 0;
    virtual bool newTilesLoadedSinceLastRender() = 0;
    virtual bool boundingBox(SDoubleBBox& box) const = 0;
    virtual void attachRasterProvider(const RasterProviderPtr& provider) = 0;
    // Every raster of that entry name.
    virtual void detachRasterProvider(const QString& entry) = 0;
    virtual void invalidateAllTiles() = 0;
    virtual void invalidateTile(const TileCoords& tile) = 0;
    // Stops the tile thread and waits for it.
    virtual void stopBackgroundThreads() = 0;
};

class IWmsLayer {
public:
    virtual ~IWmsLayer() = default;
    virtual void render(View& view, RenderingEngine& engine) = 0;
    virtual void requestNewMap(View& view) = 0;
    virtual void blockServerRequests(bool blocked) = 0;
};

class IModelLayer : public IViewModelLayer, public ILoadingLayer {
public:
    virtual void render(View& view, RenderingEngine& engine) = 0;
    virtual void blockNewBufferRequests(bool blocked) = 0;
    virtual bool boundingBox(SDoubleBBox& box) const = 0;
    virtual void setProvider(int viewId, const ModelProviderPtr& provider) = 0;
    virtual void removeProvider(int viewId, const QString& name) = 0;
    virtual void updateModels(const QList<CPlane>& boundingPlanes) = 0;
    virtual void setWireframe(bool enabled) = 0;
    virtual void setLightAngle(double angle) = 0;
    virtual void setLightAzimuth(double azimuth) = 0;
    virtual ModelProviderPtr createModelProvider(const QString& name) = 0;
};

// The parts a renderer draws with; any may be null (not installed).
struct RendererNeighbours {
    IRendererFunctionStack* functionStack = nullptr;
    IRendererCrossSections* crossSections = nullptr;
    IRendererProfile* profiler = nullptr;
    IRendererDocument* document = nullptr;
    IRendererCameras* cameraManager = nullptr;
    IViewLayer* markers = nullptr;
    IRasterLayer* rasters = nullptr;
    IWmsLayer* wms = nullptr;
    IModelLayer* models = nullptr;
};
