#pragma once
// What the per-view display settings ask of the renderer and the main window after a
// change that affects pixels. Declared here so that SettingsManager never includes a
// header from RenderingEngine/ or Main/; the main window hands an implementation to
// Settings::DisplaySettings when it is built, and while none is set the requests are
// skipped. GUI thread only.

namespace Settings {

// The display modes of clouds and models in a view, by the integer values that the
// views store in the project (not shown 0, solid 1, RGB 2, elevation 3, intensity 4,
// class 5, mix 6, dedicated 7).
inline constexpr int kViewModeElevation = 3;
inline constexpr int kViewModeIntensity = 4;
inline constexpr int kViewModeClass = 5;
inline constexpr int kViewModeMix = 6;

class IDisplayRedrawTarget {
public:
    virtual ~IDisplayRedrawTarget() = default;

    // The cloud and model display modes of the view with that viewport id; false when the
    // renderer has no such view.
    virtual bool getViewDisplayModes(int viewportId, int& cloudMode, int& modelMode) const = 0;
    virtual void requestFullRender(int viewportId, bool rebuildPreviews) = 0;
    virtual void requestFullRenderAllViews(bool rebuildPreviews) = 0;
    // The models recoloured, with an empty set of clipping planes.
    virtual void updateModels() = 0;
    virtual void forceRenderingEngineRepaint() = 0;
    // The main window's redraws of the mission trajectories and the photo placemarks.
    virtual void changeMissionParameters() = 0;
    virtual void changeVVectorParameters() = 0;
};

} // namespace Settings
