#pragma once
// What one read pass of a points provider takes from the program, as plain values: the global
// origin its buffers' coordinates are made relative to, and for a display pass the point
// colouring with its parameters. Taken on the GUI thread when the pass is asked for and handed
// over with reset() or resetForDisplay(), so that a pass works with one consistent set of
// values however the program's state changes meanwhile, and the reading thread never reads the
// application state. Copies share the colouring, whose calls are thread-safe.
#include "Common/GeometryStructs.h"
#include "PointsInternal/IDisplayCalc.h"

#include <QMetaType>

struct PointsReadContext {
    SVector3d origin;            // absolute
    DisplayCalcFactory coloring; // display passes only; a display pass without one is refused
};

Q_DECLARE_METATYPE(PointsReadContext)
