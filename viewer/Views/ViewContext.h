#pragma once
// What every view shares and reaches outside itself: the point-cloud scene, the renderer in
// its roles of portion drawer and display-options host, the profile of a broken cross
// section, and the model layer. Declared here, beside the view, so that the renderer and
// the layers above it implement them without the view including anything of theirs.
// GUI thread only.
#include "Common/GeometryStructs.h"
#include "RenderingEngine/RenderingPortion.h"
#include "VelkorGeometry/CVector3d.h"

class Camera;
class IDisplayOptionsHost;
class ScanScene;
class View;

// Draws the portions a view accepts and answers what a view's requests need. The renderer
// implements it; a high-resolution export gives its tile view one of its own.
class RenderingPortionManager {
public:
    virtual ~RenderingPortionManager() = default;
    // A portion of the view's current request: draw it (View::drawPortion).
    virtual void processRenderingPortion(View& view, const RenderingPortionPtr& portion) = 0;
    virtual CVector3d getGlobalOrigin() const = 0;
    // Points the view's feed provides for one request; negative: no budget.
    virtual qint64 getPointBudget(const View& view) const = 0;
};

// The profile (broken cross section) as the views see it.
class IViewProfile {
public:
    virtual ~IViewProfile() = default;
    virtual bool isEnabled() const = 0;
    // The view that shows the profile, -1 when none.
    virtual int getViewId() const = 0;
    virtual SDoubleBBox getBoundingBoxInGlobalCoords() const = 0;
};

// The triangulated models as the views see them: where the visible triangles are.
class IViewModelLayer {
public:
    virtual ~IViewModelLayer() = default;
    virtual bool getRangeOfVisiblePoints(int viewId, const Camera& camera, double widthHeightRatio,
                                         SDoubleBBox& box) const = 0;
    virtual bool getCenterOfMassOfVisiblePoints(int viewId, const Camera& camera, int width, int height,
                                                CVector3d& centre) const = 0;
};

// Handed to every view; the referenced objects outlive the views.
struct ViewContext {
    ScanScene& scene;
    RenderingPortionManager& portionManager;
    IDisplayOptionsHost& optionsHost;
    const IViewProfile& profile;
    const IViewModelLayer* modelLayer = nullptr; // null while no model subsystem is installed
    int feedCapacity = 200000;                    // points of one portion
};
