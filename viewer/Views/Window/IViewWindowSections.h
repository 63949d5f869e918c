#pragma once
// What the title bars and the cross-section menu ask of the cross sections and of the
// profile (the broken cross section): whether a view shows one, taking it away, and putting
// the view's camera back on it. The cross-section subsystem implements it; until it is
// installed no view shows a section. GUI thread only.
class View;

class IViewWindowSections {
public:
    virtual ~IViewWindowSections() = default;
    virtual bool viewContainsCrossSection(int viewId) const = 0;
    virtual void removeCrossSectionByViewId(int viewId, bool last) = 0;
    // The view's camera goes back to its cross section's camera.
    virtual void setCameraView(int viewId) = 0;

    virtual bool isProfileEnabled() const = 0;
    // The view that shows the profile, -1 when none.
    virtual int profileViewId() const = 0;
    virtual void removeProfileByViewId(int viewId) = 0;
    virtual void setProfileCamera(View& view) = 0;
};
