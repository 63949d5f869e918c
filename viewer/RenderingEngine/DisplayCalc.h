#pragma once
// Colours runs of points on the CPU by a display mode: the file's colours, class colours,
// an elevation palette (stepped or smooth), an intensity ramp, one dedicated colour or a
// weighted mix. The parameters are those of viewport 1, taken when the object is made (one
// object per reader and display pass), so a pass is coloured consistently and the feed
// thread never reads settings tables while the GUI thread edits them. One thread.
#include "PointsInternal/IDisplayCalc.h"
#include "RenderingEngine/DisplayParams.h"

#include <array>

class DisplayCalc : public IDisplayCalc {
public:
    // With the program's display settings and application state.
    explicit DisplayCalc(DisplayMode displayMode);
    DisplayCalc(DisplayMode displayMode, DisplayParams params);

    // Makes every later display pass of the points providers colour through DisplayCalc.
    // Called once at start-up. Thread-safe.
    static void installAsPointsColoring();

    void setDedicatedColor(SRGBA color) override { dedicatedColor = color; }
    int getNecessaryDataTypes() override { return getNecessaryDataTypes(displayMode); }
    static int getNecessaryDataTypes(DisplayMode mode);
    void calcAndOverwriteColors(float* coords, unsigned char* colors, const float* intensities,
                                const short* classes, int pointsToCalc) override;

    const DisplayParams& parameters() const { return params; }

private:
    void classColors(SRGBA* colors, const short* classes, int n);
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
