#pragma once
// The neighbours a view needs, as small fakes: the scene's questions (one box of clouds), a
// portion manager that draws what the view accepts and records it, a display-options host
// and a profile whose view a test chooses. Shared by the tests of the views and of the
// view window's controls.
#include "RenderingEngine/IDisplayOptionsHost.h"
#include "RecordingRenderingEngine.h"
#include "RenderingEngine/ISceneContext.h"
#include "RenderingEngine/IDisplayOptionsHost.h"
#include "RenderingEngine/ScanScene.h"
#include "Views/View.h"
#include "Views/ViewContext.h"

#include <QList>
#include <QPair>

class FakeSceneContext : public ISceneContext {
public:
    CrossSectionShaderData crossSectionPlanes(int) const override { return {}; }
    bool crossSectionsBoundingBox(int, SDoubleBBox&) const override { return false; }
    bool sectionPlanesForRange(int, Planes&) const override { return false; }
    int sectionSourceViewId() const override { return 0; }
    int profileViewId() const override { return 0; }
    SDoubleBBox profileBoxInProfileCoords() const override { return {}; }
    SDoubleBBox profileBoxInGlobalCoords() const override { return {}; }
    bool profileContainsPoint(const CVector3d&) const override { return false; }
    CVector3d profileFromGlobal(const CVector3d& p) const override { return p; }
    void drawWithProfile(RenderingEngine&, int, const VertexBufferPtr&, int) const override {}
    bool isPageEnabledForView(int) const override { return false; }
    double pagePointWidth(int) const override { return 0.5; }
    double pageScale(int) const override { return 1.0; }
    bool isHiResRenderingInProgress() const override { return false; }
    bool rasterBoundingBox(SDoubleBBox&) const override { return false; }
    bool modelBoundingBox(SDoubleBBox&) const override { return false; }
    QVector<SDoubleBBox> serverExtents() const override { return {}; }
    bool loadedCloudsBox(SDoubleBBox& box) const override
    {
        box = SDoubleBBox{0, 0, 0, 100, 100, 10};
        return true;
    }
    void displayParamsChanged() override {}
    PointsReadContext pointsReadContext() const override { return {origin, {}}; }
    QList<const ISceneView*> views() const override { return {}; }
    const ISceneView* view(int) const override { return shown; }
    int pointSizeSlider(int) const override { return 10; }
    bool pointSizeAutomatic(int) const override { return false; }
    int brightness(int) const override { return 50; }

    const ISceneView* shown = nullptr; // the view whose clouds make the scene's box
    SVector3d origin{1000, 2000, 0};
};

class RecordingPortions : public RenderingPortionManager {
public:
    void processRenderingPortion(View& view, const RenderingPortionPtr& portion) override
    {
        drawn << qMakePair(portion->renderRequestId, portion->count);
        view.drawPortion(*portion, *engine, true, true);
    }
    CVector3d getGlobalOrigin() const override { return CVector3d(1000, 2000, 0); }
    qint64 getPointBudget(const View&) const override { return budget; }

    RecordingRenderingEngine* engine = nullptr;
    QList<QPair<int, int>> drawn;
    qint64 budget = -1;
};

class FakeViewProfile : public IViewProfile {
public:
    bool isEnabled() const override { return viewId > 0; }
    int getViewId() const override { return viewId; }
    SDoubleBBox getBoundingBoxInGlobalCoords() const override { return SDoubleBBox{-1, -2, -3, 4, 5, 6}; }
    int viewId = -1;
};

// The scene and the fakes around it, and views made over them.
struct ViewStage {
    ViewStage() : scene(sceneContext, SceneCapacities{1000, 1000, 1000, 1000}) { portions.engine = &engine; }

    // An orthographic view of the box (0, 0, 0) to (100, 100, 10) fitted to the viewport.
    ViewPtr makeView(const Viewport& viewport)
    {
        auto camera = CameraPtr::create();
        camera->setProjection(CAMERA_PROJECTION_ORTHO);
        camera->zoomBoundingBox(SDoubleBBox{0, 0, 0, 100, 100, 10}, viewport.getWidth(), viewport.getHeight());
        return ViewPtr::create(viewport, camera, ViewContext{scene, portions, host, profile, nullptr, 100});
    }

    FakeSceneContext sceneContext;
    ScanScene scene;
    RecordingRenderingEngine engine;
    RecordingPortions portions;
    NullDisplayOptionsHost host;
    FakeViewProfile profile;
};
