#pragma once
// What the function stack asks of the cross sections and clipping boxes: the planes that clip
// a view. The cross-section manager implements it. GUI thread only.
#include "VelkorGeometry/CPlane.h"

#include <QList>

class ICrossSectionManager {
public:
    virtual ~ICrossSectionManager() = default;
    // In absolute coordinates; empty when the view has none.
    virtual QList<CPlane> getCrossSectionClippingPlanesInExternalCoords(int viewId) const = 0;
    virtual QList<CPlane> getClippingBoxPlanesInExternalCoords(int viewId) const = 0;
};
