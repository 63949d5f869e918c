#pragma once
// What the function stack and the point selection ask of the cross sections and clipping
// boxes: which view shows the sections and the planes that clip a view. The cross-section
// manager implements it. GUI thread only.
#include "VelkorGeometry/CPlane.h"

#include <QList>

class ICrossSectionManager {
public:
    virtual ~ICrossSectionManager() = default;
    virtual bool hasAnyCrossSection() const = 0;
    // The view that shows the cross sections (their destination view).
    virtual int getViewId() const = 0;
    // Of every section shown in the view, the same planes in the same order in both frames:
    // absolute coordinates, and relative to the global origin. Empty when the view has none.
    virtual QList<CPlane> getCrossSectionClippingPlanesInExternalCoords(int viewId) const = 0;
    virtual QList<CPlane> getCrossSectionClippingPlanesInGlobalCoords(int viewId) const = 0;
    // The six planes of the view's clipping box while it is on and hides what it clips.
    virtual QList<CPlane> getClippingBoxPlanesInExternalCoords(int viewId) const = 0;
    virtual QList<CPlane> getClippingBoxPlanesInGlobalCoords(int viewId) const = 0;
};
