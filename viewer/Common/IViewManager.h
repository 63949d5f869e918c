#pragma once
// The redraw requests that the libraries below the renderer may make: a full render of one
// view or of all views, a repaint of the rendering engine, the models recoloured, and what
// they must know of the views to choose (their display modes, their point budget). The
// renderer implements it; the views layer's ViewManager (views by id, viewports, cursors,
// exports) derives from it. Declared here, so that no lower folder includes the renderer.
// GUI thread only.

// The display modes of clouds and models in a view, by the integer values that the views
// store in the project (not shown 0, solid 1, RGB 2, elevation 3, intensity 4, class 5,
// mix 6, dedicated 7).
inline constexpr int kViewModeElevation = 3;
inline constexpr int kViewModeIntensity = 4;
inline constexpr int kViewModeClass = 5;
inline constexpr int kViewModeMix = 6;

class IViewManager {
public:
    virtual ~IViewManager() = default;

    // The cloud and model display modes of the view with that viewport id; false when there
    // is no such view.
    virtual bool getViewDisplayModes(int viewportId, int& cloudMode, int& modelMode) const = 0;
    // Renders the view again from its first portion; rebuildPreviews rebuilds its previews
    // (and with them the colours of what it shows) as well.
    virtual void requestFullRender(int viewportId, bool rebuildPreviews) = 0;
    virtual void requestFullRenderAllViews(bool rebuildPreviews) = 0;
    // Repaints the rendering engine's widget from what the views hold, without a render.
    virtual void forceRenderingEngineRepaint() = 0;
    // The models recoloured, with an empty set of clipping planes.
    virtual void updateModels() = 0;
    // The render limit: how many points the view's feed provides for one render request
    // before it stops (a high-resolution export has none). The view reads it when it starts
    // a request and hands it to its feed.
    virtual int getPointsRenderLimit(int viewportId) const = 0;
};
