#pragma once
// The colouring parameters of one display pass: a copy of the display settings of viewport 1
// (elevation and intensity ranges and colours, palettes, class colours, mix weights) and of
// the application state's switches, taken once so that a pass is coloured consistently and
// the feed thread reads no table the GUI thread may be changing. Plain value.
#include "Common/GeometryStructs.h"

#include <QVector>

#include <cmath>

namespace Settings {
class DisplaySettings;
}

struct DisplayParams {
    // The viewport whose settings colour every view.
    static constexpr int kViewportId = 1;

    double elevationStart = 0.0;
    double elevationRange = 0.0;
    bool elevationSmooth = false;
    QVector<SRGBA> elevationPalette;
    double intensityStart = 0.0;
    double intensityRange = 0.0;
    SRGBA intensityMin{0, 0, 0, 0};
    SRGBA intensityMax{0, 0, 0, 0};
    struct ClassColor {
        int classNo;
        SRGBA color;
    };
    QVector<ClassColor> classColors; // in table order; the first entry of a class number wins
    qint32 mixRgb = 0;
    qint32 mixElevation = 0;
    qint32 mixIntensity = 0;
    qint32 mixClassification = 0;
    bool drawIntensityBeyondAutoScale = false;
    double originZ = 0.0;

    // From the program's display settings and application state. GUI thread only: a pass
    // takes its copy through its read context (DisplayCalc::currentReadContext).
    static DisplayParams current();
    // From `settings` (thread-safe getters and the tables' read lock) and the given switches.
    static DisplayParams read(Settings::DisplaySettings& settings, bool drawIntensityBeyondAutoScale,
                              double originZ);

    // The index of the first class-table entry of `classNo`, -1 when none.
    int classIndex(int classNo) const;
};

// Shared arithmetic of the colouring modes and the mix links.
namespace ColorMath {
// Nearest integer, halves up: floor(x + 0.5) in double precision.
inline int qRoundUp(double x)
{
    return int(std::floor(x + 0.5));
}
// (1 - p) x + p y in single precision, rounded, as a byte.
unsigned char mix(unsigned char x, unsigned char y, float p);
// The signed fractional part of the point's height within the elevation range, in single
// precision; 0 when the quotient is not finite (a range of 0).
float elevationFraction(float z, const DisplayParams& p);
// The stepped palette index of a fraction (n > 0); negative fractions count down from the
// end of the palette, as the shader's positive fractional part does.
int steppedIndex(float f, int n);

// Neighbouring palette entries of a fraction in the smooth palette (n > 0).
struct SmoothPick {
    int down;
    int up;
    double fac;
    bool noUpperKey; // the fraction reached 1: no key above it
};
SmoothPick pickSmooth(float f, int n);
SRGBA blendSmooth(const SmoothPick& pick, const QVector<SRGBA>& palette); // alpha 255

// The intensity ramp: true with the colour when v is within the range.
bool rampColor(float v, const DisplayParams& p, SRGBA& out);
} // namespace ColorMath
