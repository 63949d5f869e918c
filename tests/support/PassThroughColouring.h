#pragma once
// A point colouring that reads nothing and leaves the colours as read: the colouring of a read
// context for tests of display passes that are not about colours. Header only, so that the
// tests of the point cache use it without linking anything above it.
#include "PointsInternal/IDisplayCalc.h"

class PassThroughColouring : public IDisplayCalc {
public:
    void setDedicatedColor(SRGBA) override {}
    int getNecessaryDataTypes() override { return DT_NONE; }
    void calcAndOverwriteColors(float*, unsigned char*, const float*, const ClassCode*, int) override {}

    static DisplayCalcFactory factory()
    {
        return [](DisplayMode) { return std::unique_ptr<IDisplayCalc>(new PassThroughColouring); };
    }
};
