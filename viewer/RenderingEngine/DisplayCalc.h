#pragma once
// Colours runs of points on the CPU by a display mode: the file's colours, class colours,
// an elevation palette (stepped or smooth), an intensity ramp, one dedicated colour or a
// weighted mix. The parameters are those of viewport 1, copied on the GUI thread when a pass
// is asked for and handed to the pass in its read context (coloring()), so a pass is coloured
// consistently and the feed thread never reads settings while the GUI thread edits them. One
// object per cube reader and display pass, used by one thread.
#include "fileio/ClassCode.h"
#include "PointsInternal/IDisplayCalc.h"
#include "PointsInternal/PointsReadContext.h"
#include "RenderingEngine/DisplayParams.h"

#include <array>

class DisplayCalc : public IDisplayCalc {
public:
    DisplayCalc(DisplayMode displayMode, DisplayParams params);

    // The colouring of a read context: every calculator it makes works with `params`. The
    // factory is thread-safe and reads nothing but its own copy.
    static DisplayCalcFactory coloring(DisplayParams params);
    // The read context of a pass asked for now: the application's global origin and the
    // colouring with the program's display settings as they stand. GUI thread only.
    static PointsReadContext currentReadContext();

    void setDedicatedColor(SRGBA color) override { dedicatedColor = color; }
    int getNecessaryDataTypes() override { return getNecessaryDataTypes(displayMode); }
    static int getNecessaryDataTypes(DisplayMode mode);
    void calcAndOverwriteColors(float* coords, unsigned char* colors, const float* intensities,
                                const ClassCode* classes, int pointsToCalc) override;

    const DisplayParams& parameters() const { return params; }

private:
    void classColors(SRGBA* colors, const ClassCode* classes, int n);
    void steppedElevation(const float* coords, SRGBA* colors, int n) const;
    void smoothElevation(const float* coords, SRGBA* colors, int n) const;
    void intensityRamp(const float* intensities, SRGBA* colors, int n) const;
    SRGBA classColor(int classNo) const;

    DisplayMode displayMode;
    SRGBA invisibleColor{0, 0, 0, 0};
    SRGBA dedicatedColor{255, 255, 255, 255};
    DisplayParams params;
    // Class colours of classes 0 to 255, looked up once per object.
    std::array<SRGBA, 256> classTable{};
    std::array<bool, 256> classKnown{};
};
