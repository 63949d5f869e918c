#pragma once
// What the define-camera tool asks of the stored camera definitions. The camera manager
// implements it. GUI thread only.
#include "VelkorGeometry/CVector3d.h"

class ICameraManager {
public:
    virtual ~ICameraManager() = default;
    // Adds the definition "Camera n" (the lowest free n from 1) and makes it current.
    virtual void newCamera() = 0;
    // Position and target relative to the global origin; nothing without a current one.
    virtual void setCurrentCamera(const CVector3d& position, const CVector3d& target) = 0;
    // Restores the destination view's camera and removes the current definition.
    virtual void removeCurrentCamera() = 0;
};
