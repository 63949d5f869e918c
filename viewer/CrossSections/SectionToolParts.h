#pragma once
// What the cross-section, profile and clipping-box tools reach besides their function
// context: the managers, their docks and the renderer (for the views by id). The window that
// starts the tools hands them over; all outlive the tools. GUI thread only.
#include "FunctionStack/FunctionParams.h"

class CrossSectionManager;
class ProfilerManager;
class Renderer;

// The cross-section dock as the tools drive it.
class ISectionToolDock {
public:
    virtual ~ISectionToolDock() = default;
    // The view of the first click becomes the source view of the settings.
    virtual void setFromViewport(int viewId) = 0;
    // The dock's controls go into the application's settings.
    virtual void ControlsToData() = 0;
    // Values a tool publishes ("lenght", "width", "angle"), shown unless locked.
    virtual void crossSectionOutput(const FunctionOutputValues& values) = 0;
    // Whether the width is locked.
    virtual bool isWidthSet() const = 0;
};

struct SectionToolParts {
    CrossSectionManager& sections;
    ProfilerManager& profile;
    ISectionToolDock& dock;
    Renderer& renderer;
};

// The clipping-box dock as the clipping-box tool asks it.
class IClippingBoxToolDock {
public:
    virtual ~IClippingBoxToolDock() = default;
    // The view whose box the dock shows; 0 for none.
    virtual int getCurrentViewport() const = 0;
};

struct ClippingBoxToolParts {
    CrossSectionManager& sections;
    IClippingBoxToolDock& dock;
    Renderer& renderer;
};
