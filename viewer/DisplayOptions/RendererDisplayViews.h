/*
 * Adapts a Renderer to the IDisplayViews interface, so code that works on view options can list
 * views, change their options and ask for redraws without including the renderer's header.
 */
#pragma once
// The display docks' view of the renderer. GUI thread only; the renderer outlives it.
#include "DisplayOptions/IDisplayViews.h"

class Renderer;

class RendererDisplayViews : public IDisplayViews {
public:
    explicit RendererDisplayViews(Renderer& renderer) : m_renderer(renderer) {}

    QList<int> viewIds() const override;
    ViewDisplayOptions* displayOptions(int viewId) override;
    void requestFullRender(int viewId, bool redrawPreviews) override;
    void requestFullRenderAllViews(bool redrawPreviews) override;
    void repaint() override;
    void setLightAngle(double degrees) override;
    void setLightAzimuth(double degrees) override;
    void setHaircrossEnabled(bool enabled) override;
    void setStereoSeparation(double separation) override;

private:
    // Held by reference and not owned; the adapter cannot be pointed at another renderer later.
    Renderer& m_renderer;
};
