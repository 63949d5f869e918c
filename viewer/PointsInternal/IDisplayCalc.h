#pragma once
// The point colouring that a display pass of a points provider runs over each run of points
// it reads. The rendering engine implements it (DisplayCalc) and hands a factory over in each
// pass's read context (PointsReadContext), with the parameters taken when the pass was asked
// for, so this layer colours points without depending on the layer above or reading settings
// on the reading thread. One object per cube reader and pass, used by the reading thread.
#include "Common/BaseClass.h"
#include "fileio/ClassCode.h"
#include "Common/GeometryStructs.h"

#include <functional>
#include <memory>

class IDisplayCalc {
public:
    virtual ~IDisplayCalc() = default;
    virtual void setDedicatedColor(SRGBA color) = 0;
    // The DataType bits the mode reads; the provider adds them to those of the pass.
    virtual int getNecessaryDataTypes() = 0;
    // Colours the first pointsToCalc points in place; arrays the mode does not read may be null.
    virtual void calcAndOverwriteColors(float* coords, unsigned char* colors, const float* intensities,
                                        const ClassCode* classes, int pointsToCalc) = 0;
};

// Makes the colouring of a display mode; called on the reading thread, so it must be
// thread-safe and read only what it was given.
using DisplayCalcFactory = std::function<std::unique_ptr<IDisplayCalc>(DisplayMode)>;
