#pragma once
// Installs, while it lives, a point colouring that reads nothing and leaves the colours as
// read: for tests of display passes that are not about colours.
#include "PointsInternal/IDisplayCalc.h"

class PassThroughColouring {
public:
    PassThroughColouring();
    ~PassThroughColouring();
    PassThroughColouring(const PassThroughColouring&) = delete;
    PassThroughColouring& operator=(const PassThroughColouring&) = delete;
};
