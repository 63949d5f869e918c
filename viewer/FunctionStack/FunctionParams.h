#pragma once
// The record of one input event, owned once by the function stack and overwritten in place by
// every mouse event; tools read it by const reference. It keeps the last event's values
// between events, so render() sees where the last event was. GUI thread only.
#include "FunctionStack/IToolView.h"
#include "VelkorGeometry/CVector3d.h"

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>

struct FunctionParams {
    // Window pixels, origin bottom left.
    int x = 0;
    int y = 0;
    // Pixels inside the viewport.
    int vx = 0;
    int vy = 0;
    int viewportId = 0;
    IToolViewPtr view;
    // The scene point under the cursor, relative to the global origin; an accepted snap
    // answer replaces it.
    CVector3d globalCoords;
    // The cursor point at the view's middle depth.
    CVector3d stableGlobalCoords;
    // The unprojected point in camera coordinates (visible points have negative z).
    CVector3d cameraCoords;
    // The last accepted snap answer.
    CVector3d globalSnapCoords;
    // Whether globalSnapCoords answers this event's own pixel: the snapper's answer for the
    // latest move, or, for a left click, the answer the stack makes sure of before the tool
    // sees the click. False while snapping is off or no point lies within reach.
    bool snapped = false;
    // Set by pointer moves only: a button event sees the modifiers of the last move.
    Qt::KeyboardModifiers keyModifiers;
    // World size of one pixel at the cursor point's depth.
    double pixelSize = 0.0;
};

// A tool's results, by plain English keys that the receiving dialog reads. A point or vector
// is three entries with the suffixes "X", "Y" and "Z".
using FunctionOutputValues = QMap<QString, QVariant>;
