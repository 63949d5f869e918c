#pragma once
// The point colouring that a display pass of a points provider runs over each run of points
// it reads. The rendering engine implements it (DisplayCalc); the services object installs
// its factory at start-up, so this layer colours points without depending on the layer
// above. A display pass while no factory is installed throws std::logic_error (tests that
// need no colours install a pass-through one). One object per reading thread and pass.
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

// Installs the colouring used by every later display pass; an empty function removes it.
// Thread-safe; called at start-up.
void setDisplayCalcFactory(DisplayCalcFactory factory);
// A colouring for `mode` from the installed factory; std::logic_error when none is
// installed. Thread-safe.
std::unique_ptr<IDisplayCalc> makeDisplayCalc(DisplayMode mode);
