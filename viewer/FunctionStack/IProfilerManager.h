#pragma once
// What the tools and the snapper ask of the broken cross-section profile: which view shows
// it, the mappings between global, profile and profile-camera coordinates, its box, drawing
// lines onto it, and a copy of its shape for the snapper's thread. The profile manager
// implements it. GUI thread only, except what profileContainment() returns.
#include "Common/GeometryStructs.h"
#include "RenderingEngine/VertexBuffer.h"
#include "VelkorGeometry/CVector3d.h"

#include <functional>

class RenderingEngine;

// Whether the profile includes a point given relative to the global origin. Holds its own
// copy of the profile's shape: any thread may call it while the GUI thread edits the profile.
using ProfileContainment = std::function<bool(const CVector3d&)>;

class IProfilerManager {
public:
    virtual ~IProfilerManager() = default;
    virtual bool isEnabled() const = 0;
    // The view that shows the profile, -1 when none.
    virtual int getViewId() const = 0;
    virtual CVector3d getProfileFromGlobalCoords(const CVector3d& global) const = 0;
    virtual CVector3d getGlobalFromProfileCoords(const CVector3d& profile) const = 0;
    virtual CVector3d getCameraFromGlobalCoords(const CVector3d& global) const = 0;
    virtual CVector3d getGlobalFromCameraCoords(const CVector3d& camera) const = 0;
    virtual SDoubleBBox getBoundingBoxInProfileCoords() const = 0;
    // Draws lines given in global coordinates onto the profile view.
    virtual void drawLinesWithProfile(RenderingEngine& engine, const VertexBufferPtr& buffer,
                                      int lineCount) const = 0;
    // A snapshot of the profile's shape, taken now.
    virtual ProfileContainment profileContainment() const = 0;
};
