#include "RenderingEngine/DisplayCalc.h"

#include "PointsInternal/PointsBuffer.h"
#include "RenderingEngine/MixColor.h"
#include "Settings/ViewerState.h"

using namespace ColorMath;

DisplayCalc::DisplayCalc(DisplayMode mode, DisplayParams p) : displayMode(mode), params(std::move(p)) {}

DisplayCalcFactory DisplayCalc::coloring(DisplayParams params)
{
    auto shared = std::make_shared<const DisplayParams>(std::move(params));
    return [shared](DisplayMode mode) { return std::make_unique<DisplayCalc>(mode, *shared); };
}

PointsReadContext DisplayCalc::currentReadContext()
{
    const SVector3d origin = appstate.coordInfo.GetOrigin();
    return {origin, coloring(DisplayParams::current())};
}

int DisplayCalc::getNecessaryDataTypes(DisplayMode mode)
{
    switch (mode) {
    case dmRGB:
        return DT_COORDS | DT_COLORS;
    case dmClassification:
        return DT_COORDS | DT_CLASSES;
    case dmHipsometric:
    case dmDedicated:
        return DT_COORDS;
    case dmIntensity:
        return DT_COORDS | DT_INTENSITIES;
    case dmDensity:
        return DT_NONE;
    case dmMix:
        return DT_COORDS | DT_COLORS | DT_INTENSITIES | DT_CLASSES;
    }
    return DT_NONE;
}

void DisplayCalc::calcAndOverwriteColors(float* coords, unsigned char* colorBytes, const float* intensities,
                                         const ClassCode* classes, int n)
{
    if (n <= 0 || !colorBytes)
        return;
    auto* colors = reinterpret_cast<SRGBA*>(colorBytes);
    switch (displayMode) {
    case dmRGB:
    case dmDensity:
        return;
    case dmDedicated:
        std::fill(colors, colors + n, dedicatedColor);
        return;
    case dmClassification:
        if (classes)
            classColors(colors, classes, n);
        return;
    case dmHipsometric:
        if (!coords)
            return;
        if (params.elevationSmooth)
            smoothElevation(coords, colors, n);
        else
            steppedElevation(coords, colors, n);
        return;
    case dmIntensity:
        if (intensities)
            intensityRamp(intensities, colors, n);
        return;
    case dmMix: {
        if (!coords || !intensities || !classes)
            return;
        MixColor mix(params, Double3FileItem{0.0, 0.0, params.originZ});
        mix.prepareMixColors(n, coords, colors, intensities, classes);
        return;
    }
    }
}

SRGBA DisplayCalc::classColor(int classNo) const
{
    const int index = params.classIndex(classNo);
    if (index < 0)
        return SRGBA(250, 0, 0, 255);
    const SRGBA c = params.classColors[index].color;
    return SRGBA(c.r, c.g, c.b, 255);
}

void DisplayCalc::classColors(SRGBA* colors, const ClassCode* classes, int n)
{
    for (int i = 0; i < n; ++i) {
        const int c = classes[i];
        if (c < 256) {
            if (!classKnown[size_t(c)]) {
                classTable[size_t(c)] = classColor(c);
                classKnown[size_t(c)] = true;
            }
            colors[i] = classTable[size_t(c)];
        } else {
            colors[i] = classColor(c);
        }
    }
}

void DisplayCalc::steppedElevation(const float* coords, SRGBA* colors, int n) const
{
    const int entries = params.elevationPalette.size();
    if (entries == 0) {
        for (int i = 0; i < n; ++i)
            colors[i].r = colors[i].g = colors[i].b = 120;
        return;
    }
    for (int i = 0; i < n; ++i)
        colors[i] = params.elevationPalette[steppedIndex(elevationFraction(coords[3 * i + 2], params), entries)];
}

void DisplayCalc::smoothElevation(const float* coords, SRGBA* colors, int n) const
{
    const int entries = params.elevationPalette.size();
    if (entries == 0) {
        for (int i = 0; i < n; ++i)
            colors[i].r = colors[i].g = colors[i].b = 120;
        return;
    }
    for (int i = 0; i < n; ++i)
        colors[i] = blendSmooth(pickSmooth(elevationFraction(coords[3 * i + 2], params), entries),
                                params.elevationPalette);
}

void DisplayCalc::intensityRamp(const float* intensities, SRGBA* colors, int n) const
{
    for (int i = 0; i < n; ++i) {
        SRGBA c;
        if (rampColor(intensities[i], params, c))
            colors[i] = c;
        else if (params.drawIntensityBeyondAutoScale)
            colors[i] = double(intensities[i]) < params.intensityStart ? params.intensityMin : params.intensityMax;
        else
            colors[i] = invisibleColor;
    }
}
