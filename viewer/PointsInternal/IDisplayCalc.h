#pragma once
// The point colouring that a display pass of a points provider runs over each run of points
// it reads. The rendering engine implements it (DisplayCalc) and installs its factory at
// start-up, so this layer colours points without depending on the layer above. Without a
// factory (tools and tests that need no colours) a display pass leaves the colours as read.
// One object per reading thread and pass.
#include "Common/BaseClass.h"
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
                                        const short* classes, int pointsToCalc) = 0;
};

using DisplayCalcFactory = std::function<std::unique_ptr<IDisplayCalc>(DisplayMode)>;

// Installs the colouring used by every later display pass. Thread-safe; called at start-up.
void setDisplayCalcFactory(DisplayCalcFactory factory);
// A colouring for `mode` from the installed factory, or null when none is installed. Thread-safe.
std::unique_ptr<IDisplayCalc> makeDisplayCalc(DisplayMode mode);
