/*
 * Turns four weights into fractions of their sum and links one mixing step for each fraction above
 * zero, in the fixed order RGB, elevation, intensity, class. The step that opens the chain is
 * built differently from those after it, so the order of the blocks decides which variant is made.
 * Points are then coloured one by one through the head of the chain.
 */
#include "RenderingEngine/MixColor.h"

MixColor::MixColor(const DisplayParams& p, Double3FileItem o) : origin(o)
{
    // Summed as double so that large weights cannot overflow an integer. Weights 30, 10, 0, 0 give
    // 0.75, 0.25, 0, 0; a sum of 0 gives four zeros instead of a division by zero.
    const double sum = double(p.mixRgb) + double(p.mixElevation) + double(p.mixIntensity)
        + double(p.mixClassification);
    auto fraction = [sum](qint32 w) { return sum != 0.0 ? float(double(w) / sum) : 0.0f; };
    const float rgb = fraction(p.mixRgb);
    const float elevation = fraction(p.mixElevation);
    const float intensity = fraction(p.mixIntensity);
    const float cls = fraction(p.mixClassification);
    if (rgb > 0)
        add(QSharedPointer<ChainOfResponsibleMix>(new ChainOfResponsibleMixRgb(p, rgb, true)));
    if (elevation > 0) {
        // Must be read before add(), which sets the head.
        const bool first = !mix;
        if (p.elevationSmooth && first)
            add(QSharedPointer<ChainOfResponsibleMix>(new ChainOfResponsibleMixElevationSmoothFirstChain(p, elevation, true)));
        else if (first)
            add(QSharedPointer<ChainOfResponsibleMix>(new ChainOfResponsibleMixElevationFirstChain(p, elevation, true)));
        else if (p.elevationSmooth)
            add(QSharedPointer<ChainOfResponsibleMix>(new ChainOfResponsibleMixElevationSmooth(p, elevation, false)));
        else
            add(QSharedPointer<ChainOfResponsibleMix>(new ChainOfResponsibleMixElevation(p, elevation, false)));
    }
    if (intensity > 0) {
        if (!mix)
            add(QSharedPointer<ChainOfResponsibleMix>(new ChainOfResponsibleMixIntensityFirstChain(p, intensity, true)));
        else
            add(QSharedPointer<ChainOfResponsibleMix>(new ChainOfResponsibleMixIntensity(p, intensity, false)));
    }
    if (cls > 0)
        add(QSharedPointer<ChainOfResponsibleMix>(new ChainOfResponsibleMixClass(p, cls, !mix)));
    // Keeps the head from being null, which prepareMixColors() relies on: it calls through it
    // unchecked.
    if (!mix)
        add(QSharedPointer<ChainOfResponsibleMix>(new ChainOfResponsibleMixEmpty(p, 0.0f, true)));
}

void MixColor::add(QSharedPointer<ChainOfResponsibleMix> link)
{
    // The first link becomes the head; a later one is written into the slot whose address the
    // head's getLast() returns.
    if (!mix)
        mix = std::move(link);
    else
        *mix->getLast() = std::move(link);
}

void MixColor::prepareMixColors(int count, float* coords, SRGBA* colors, const float* intens, const ClassCode* cla)
{
    for (int i = 0; i < count; ++i)
        mix->prepareMixColors(i, coords, colors, cla, intens);
}
