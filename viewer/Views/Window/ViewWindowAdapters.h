#pragma once
// The view window's small go-betweens: the views as the tools see them, the renderer as
// the tools' view manager, the function stack as the renderer sees it, and stand-ins for
// the tools' cross sections, profile and document until those subsystems are installed.
// GUI thread only.
#include "FunctionStack/ICrossSectionManager.h"
#include "FunctionStack/IDocumentSheet.h"
#include "FunctionStack/IProfilerManager.h"
#include "FunctionStack/IToolViewManager.h"
#include "Renderer/RendererNeighbours.h"
#include "Views/View.h"

class Renderer;
class TwoLevelFunctionStack;

// A view as the tools see it.
class ToolView : public IToolView {
public:
    // The view must not be null: the methods below use it without a test. ToolViewManager checks
    // this before it wraps a view.
    explicit ToolView(ViewPtr view) : m_view(std::move(view)) {}
    int getViewId() const override { return m_view->getViewId(); }
    int getViewportWidth() const override { return m_view->width(); }
    int getViewportHeight() const override { return m_view->height(); }
    // Hands out the view's own camera, so a change applies to the view directly. The reference
    // must not be kept longer than the view keeps that camera.
    Camera& getCamera() override { return *m_view->camera; }
    const Camera& getCamera() const override { return *m_view->camera; }
    CVector3d getPivot() override { return m_view->getPivot(); }
    void invalidatePivot() override { m_view->invalidatePivot(); }
    void translateByVector(int startX, int startY, int endX, int endY, bool doUpdatePivot) override
    {
        m_view->translateByVector(startX, startY, endX, endY, doUpdatePivot);
    }
    bool isLinked() const override { return m_view->isLinked(); }
    int getLinkViewId() const override { return m_view->getLinkViewId(); }
    double getPixelSize() const override { return m_view->getPixelSize(); }
    QList<PointsProviderPtr> getPointsProviders() const override { return m_view->getPointsProviders(); }
    // std::as_const picks the const overload. The pointer leads to a non-const View even inside
    // this const method, so a plain call would pick the overload that the menus use to change the
    // modes.
    const ViewDisplayOptions& getDisplayOptions() const override { return std::as_const(*m_view).getDisplayOptions(); }
    // Not part of IToolView: for code that knows it holds a ToolView and needs the view behind it.
    const ViewPtr& view() const { return m_view; }

private:
    ViewPtr m_view;
};

// The renderer as the tools' view manager.
class ToolViewManager : public IToolViewManager {
public:
    ToolViewManager(Renderer& renderer, TwoLevelFunctionStack& stack) : m_renderer(renderer), m_stack(stack) {}

    bool getViewDisplayModes(int viewportId, int& cloudMode, int& modelMode) const override;
    void requestFullRender(int viewportId, bool rebuildPreviews) override;
    void requestFullRenderAllViews(bool rebuildPreviews) override;
    void forceRenderingEngineRepaint() override;
    void updateModels() override;
    int getPointsRenderLimit(int viewportId) const override;

    IToolViewPtr getView(int viewId) override;
    IToolViewPtr getLastDataPointView() override;
    void setCursor(ViewCursor cursor) override;
    void updateCoords(FunctionParams& params, const Viewport& viewport) override;
    void centerOnPoint(const CVector3d& point, int viewId) override;
    void zoomBoundingBox(const SDoubleBBox& box, int viewId) override;
    void setCameraTop(int viewId) override;

private:
    // Both are borrowed and have to outlive this object, which can't be pointed at another
    // renderer or stack later.
    Renderer& m_renderer;
    TwoLevelFunctionStack& m_stack;
};

// The function stack as the renderer sees it.
class RendererFunctionStack : public IRendererFunctionStack {
public:
    explicit RendererFunctionStack(TwoLevelFunctionStack& stack) : m_stack(stack) {}
    bool dataPointBegin(int x, int y, const Viewport& viewport) override;
    bool breakPointBegin(int x, int y, const Viewport& viewport) override;
    bool dataPointEnd(int x, int y, const Viewport& viewport) override;
    bool breakPointEnd(int x, int y, const Viewport& viewport) override;
    bool dynamicUpdate(int x, int y, Qt::KeyboardModifiers modifiers, const Viewport& viewport) override;
    bool wheel(int delta) override;
    void render(RenderingEngine& engine) override;
    int getLastEventViewportId() const override;
    bool isRotateCameraFunctionOnTop() const override;
    void startRotateMode() override;
    void endRotateMode() override;
    bool isInRotateMode() const override;
    void popIfRotateFunction() override;
    void popFunction() override;
    void startIdleFunction() override;
    void startRotateCameraFunction() override;
    void startSplitViewVerticalFunction() override;
    void startSplitViewHorizontalFunction() override;
    void startZoomRectFunction() override;
    void startZoomToScaleFunction() override;

private:
    // Borrowed in the same way; the owner of the stack must destroy it after this adapter.
    TwoLevelFunctionStack& m_stack;
};

// No cross sections, no profile, no document page.
class NoCrossSections : public ICrossSectionManager {
public:
    bool hasAnyCrossSection() const override { return false; }
    // -1 matches none of the ids 1 to 4 that the view menus offer, so no view there is taken for
    // the section's view.
    int getViewId() const override { return -1; }
    // The view id is ignored. A caller that walks the empty list finds no plane to clip by, and so
    // needs no test of its own.
    QList<CPlane> getCrossSectionClippingPlanesInExternalCoords(int) const override { return {}; }
    QList<CPlane> getCrossSectionClippingPlanesInGlobalCoords(int) const override { return {}; }
    QList<CPlane> getClippingBoxPlanesInExternalCoords(int) const override { return {}; }
    QList<CPlane> getClippingBoxPlanesInGlobalCoords(int) const override { return {}; }
};

// Without a profile, global, profile and camera coordinates coincide: each conversion returns its
// argument, so (3, 4, 5) stays (3, 4, 5) there and back.
class NoProfile : public IProfilerManager {
public:
    bool isEnabled() const override { return false; }
    int getViewId() const override { return -1; }
    CVector3d getProfileFromGlobalCoords(const CVector3d& global) const override { return global; }
    CVector3d getGlobalFromProfileCoords(const CVector3d& profile) const override { return profile; }
    CVector3d getCameraFromGlobalCoords(const CVector3d& global) const override { return global; }
    CVector3d getGlobalFromCameraCoords(const CVector3d& camera) const override { return camera; }
    // A default-constructed box that describes no profile, so it means nothing as an extent while
    // isEnabled() is false.
    SDoubleBBox getBoundingBoxInProfileCoords() const override { return {}; }
    void drawLinesWithProfile(RenderingEngine&, const VertexBufferPtr&, int) const override {}
    // The returned predicate rejects every point. It captures nothing, so it can be kept after
    // this object is gone.
    ProfileContainment profileContainment() const override
    {
        return [](const CVector3d&) { return false; };
    }
};

// Edits are accepted and dropped: an item given to addItem() is not kept, so selectItem() reports
// false and getSelectedItem() returns an empty pointer afterwards.
class NoDocument : public IDocumentSheet {
public:
    bool isPageEnabledForView(int) const override { return false; }
    void disablePage(int) override {}
    void crossSectionEdited() override {}
    bool isPageEnabled() const override { return false; }
    void addItem(DocItemPtr) override {}
    void removeItem(DocItemPtr) override {}
    bool selectItem(const CVector3d&, IToolView&) override { return false; }
    void clearSelection() override {}
    DocItemPtr getSelectedItem() const override { return {}; }
    void deleteSelectedItem() override {}
    // Gives the default vector even after setPageOrigin(), which ignores its arguments.
    CVector3d getPageOrigin(int) const override { return {}; }
    void setPageOrigin(int, CVector3d) override {}
    // 1.0 and not 0, so multiplying or dividing by the scale leaves a length as it is.
    double getPageScale(int) const override { return 1.0; }
};
