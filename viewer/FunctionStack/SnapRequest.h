#pragma once
// One request to the snapper: the line of sight under the cursor and, taken on the GUI thread
// when the request is made, everything the search reads (copies of the view's providers, the
// classes it shows, the global origin, the profile's shape). The snapper's thread reads
// nothing else, so the GUI thread may change views, options, origin and profile meanwhile.
// A plain value; it crosses threads in a queued signal.
#include "FunctionStack/IProfilerManager.h"
#include "PointsInternal/PointsProvider.h"
#include "VelkorGeometry/CPlane.h"
#include "VelkorGeometry/CVector3d.h"

#include <QList>
#include <QMetaType>
#include <QSet>

struct SnapRequest {
    int viewId = 0;
    int snapId = 0;
    // The cursor point relative to the global origin, and the line of sight through it
    // (unit length except in the profile view).
    CVector3d center;
    CVector3d direction;
    // The camera's x axis: one side of the search square.
    CVector3d right;
    // Half the side of the search square, in world units.
    double radius = 0.0;
    // Cross-section and clipping-box planes of the view, absolute coordinates.
    QList<CPlane> clippingPlanes;

    // The snapshot. Without a view the request finds nothing.
    bool hasView = false;
    QList<PointsProviderPtr> providers; // the snapper's own copies
    QSet<quint16> visibleClasses;
    CVector3d globalOrigin;
    ProfileContainment profileContains; // empty outside the profile view
};

Q_DECLARE_METATYPE(SnapRequest)
