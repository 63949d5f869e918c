#pragma once
// The profile as the profile tool places it: a polyline picked in a source view whose last
// vertex follows the pointer, its width set with the pointer or fixed in the dock, and its
// removal. The shared cross-section settings hold whether a profile is on, its views and its
// width. GUI thread only.
#include "VelkorGeometry/CVector3d.h"

class View;

class ProfilerManager {
public:
    virtual ~ProfilerManager() = default;
    // Starts a profile in currentView: up is cameraDir normalised, the polyline holds the
    // start and its moving copy, the height is the scene's depth along cameraDir.
    virtual void setVector(const CVector3d& cameraDir, const CVector3d& start, View& currentView) = 0;
    virtual void addPoint(const CVector3d& point) = 0;
    virtual void removeLastPoint() = 0;
    virtual void editLastPoint(const CVector3d& point) = 0;
    // The settings' width: twice the point's distance from the last segment on the screen.
    virtual void editWidth(const CVector3d& point, View& currentView) = 0;
    // From now on the destination view shows the profile.
    virtual void finish() = 0;
    virtual void removeProfile() = 0;
    virtual void removeProfileByViewId(int viewId) = 0;
    // Turns the view to look at the unrolled profile from the side.
    virtual void setProfileCamera(View& view) const = 0;
};
