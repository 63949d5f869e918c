#include "RenderingEngine/ChainOfResponsibleMix.h"

using namespace ColorMath;

namespace {
const SRGBA kGrey(120, 120, 120, 255);

void mixRgbInto(SRGBA& c, SRGBA with, float p)
{
    c.r = mix(c.r, with.r, p);
    c.g = mix(c.g, with.g, p);
    c.b = mix(c.b, with.b, p);
}

void mixRgbaInto(SRGBA& c, SRGBA with, float p)
{
    mixRgbInto(c, with, p);
    c.a = mix(c.a, with.a, p);
}
} // namespace

QSharedPointer<ChainOfResponsibleMix>* ChainOfResponsibleMix::getLast()
{
    ChainOfResponsibleMix* link = this;
    while (link->next)
        link = link->next.data();
    return &link->next;
}

bool ChainOfResponsibleMix::classKnown(int index, SRGBA* colors, const ClassCode* cla) const
{
    if (params.classIndex(cla[index]) >= 0)
        return true;
    colors[index].a = 0;
    return false;
}

void ChainOfResponsibleMixRgb::prepareMixColors(int i, float* coords, SRGBA* colors, const ClassCode* cla,
                                                const float* intens)
{
    if (classKnown(i, colors, cla))
        passOn(i, coords, colors, cla, intens);
}

void ChainOfResponsibleMixElevationFirstChain::prepareMixColors(int i, float* coords, SRGBA* colors,
                                                                const ClassCode* cla, const float* intens)
{
    if (!classKnown(i, colors, cla))
        return;
    const int n = params.elevationPalette.size();
    colors[i] = n == 0 ? kGrey
                       : params.elevationPalette[steppedIndex(elevationFraction(coords[3 * i + 2], params), n)];
    passOn(i, coords, colors, cla, intens);
}

void ChainOfResponsibleMixElevation::prepareMixColors(int i, float* coords, SRGBA* colors, const ClassCode* cla,
                                                      const float* intens)
{
    const int n = params.elevationPalette.size();
    const SRGBA with = n == 0 ? kGrey
                              : params.elevationPalette[steppedIndex(elevationFraction(coords[3 * i + 2], params), n)];
    mixRgbInto(colors[i], with, typePercent);
    passOn(i, coords, colors, cla, intens);
}

void ChainOfResponsibleMixElevationSmoothFirstChain::prepareMixColors(int i, float* coords, SRGBA* colors,
                                                                      const ClassCode* cla, const float* intens)
{
    if (!classKnown(i, colors, cla))
        return;
    const int n = params.elevationPalette.size();
    SRGBA c = kGrey;
    if (n > 0) {
        const SmoothPick pick = pickSmooth(elevationFraction(coords[3 * i + 2], params), n);
        if (!pick.noUpperKey)
            c = blendSmooth(pick, params.elevationPalette);
    }
    colors[i] = c;
    passOn(i, coords, colors, cla, intens);
}

void ChainOfResponsibleMixElevationSmooth::prepareMixColors(int i, float* coords, SRGBA* colors,
                                                            const ClassCode* cla, const float* intens)
{
    const int n = params.elevationPalette.size();
    SRGBA with = kGrey;
    if (n > 0) {
        const SmoothPick pick = pickSmooth(elevationFraction(coords[3 * i + 2], params), n);
        if (!pick.noUpperKey)
            with = blendSmooth(pick, params.elevationPalette);
    }
    mixRgbInto(colors[i], with, typePercent);
    passOn(i, coords, colors, cla, intens);
}

void ChainOfResponsibleMixIntensityFirstChain::prepareMixColors(int i, float* coords, SRGBA* colors,
                                                                const ClassCode* cla, const float* intens)
{
    SRGBA ramp;
    if (rampColor(intens[i], params, ramp))
        colors[i] = ramp;
    else if (params.drawIntensityBeyondAutoScale)
        colors[i] = double(intens[i]) < params.intensityStart ? params.intensityMin : params.intensityMax;
    else
        colors[i].a = 0;
    passOn(i, coords, colors, cla, intens);
}

void ChainOfResponsibleMixIntensity::prepareMixColors(int i, float* coords, SRGBA* colors, const ClassCode* cla,
                                                      const float* intens)
{
    SRGBA ramp;
    if (rampColor(intens[i], params, ramp))
        mixRgbaInto(colors[i], ramp, typePercent);
    else if (params.drawIntensityBeyondAutoScale)
        mixRgbaInto(colors[i],
                    double(intens[i]) < params.intensityStart ? params.intensityMin : params.intensityMax,
                    typePercent);
    else
        colors[i].a = 0;
    passOn(i, coords, colors, cla, intens);
}

SRGBA ChainOfResponsibleMixClass::chainClassColor(ClassCode cls) const
{
    if (params.classColors.isEmpty())
        return SRGBA(250, 0, 0, 255);
    const int index = params.classIndex(cls);
    if (index < 0)
        return SRGBA(0, 0, 0, 0);
    const SRGBA c = params.classColors[index].color;
    return SRGBA(c.r, c.g, c.b, 255);
}

void ChainOfResponsibleMixClass::prepareMixColors(int i, float* coords, SRGBA* colors, const ClassCode* cla,
                                                  const float* intens)
{
    if (isFirst) {
        if (!classKnown(i, colors, cla))
            return;
        const SRGBA c = chainClassColor(cla[i]);
        colors[i] = SRGBA(c.r, c.g, c.b, 255);
    } else {
        mixRgbInto(colors[i], chainClassColor(cla[i]), typePercent);
    }
    passOn(i, coords, colors, cla, intens);
}

void ChainOfResponsibleMixEmpty::prepareMixColors(int i, float* coords, SRGBA* colors, const ClassCode* cla,
                                                  const float* intens)
{
    colors[i].a = 0;
    passOn(i, coords, colors, cla, intens);
}
