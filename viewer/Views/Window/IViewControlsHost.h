#pragma once
// What the title bars ask of the window around them: how many views the splitter holds,
// whether a view shows a cross section or the profile, taking a view's cross section away,
// and a new picture of every view after a close. The view window implements it over the
// renderer and its neighbours. GUI thread only.
class IViewControlsHost {
public:
    virtual ~IViewControlsHost() = default;
    virtual int getNumberOfViewports() const = 0;
    // A cross section in the view, or the view shows the profile.
    virtual bool viewShowsSection(int viewId) const = 0;
    virtual void removeCrossSectionByViewId(int viewId) = 0;
    virtual void requestFullRenderAllViews() = 0;
};
