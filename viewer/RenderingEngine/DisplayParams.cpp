#include "RenderingEngine/DisplayParams.h"

#include "Settings/ViewerState.h"
#include "SettingsManager/DisplaySettings.h"

#include <QReadLocker>

#include <algorithm>

DisplayParams DisplayParams::current()
{
    return read(*Settings::DisplaySettings::getInstance(), appstate.drawIntensityBeyondAutoScale,
                appstate.coordInfo.GetOriginZ());
}

DisplayParams DisplayParams::read(Settings::DisplaySettings& s, bool beyond, double originZ)
{
    DisplayParams p;
    const int id = kViewportId;
    p.elevationStart = s.getElevationStartSpin(id);
    p.elevationRange = s.getElevationRangeSpin(id);
    p.elevationSmooth = s.hasElevationSmoothColor(id);
    p.intensityStart = s.getIntensityStartSpin(id);
    p.intensityRange = s.getIntensityRangeSpin(id);
    p.intensityMin = s.getIntensityMinColor(id);
    p.intensityMax = s.getIntensityMaxColor(id);
    p.mixRgb = s.getMixRgb(id);
    p.mixElevation = s.getMixElevation(id);
    p.mixIntensity = s.getMixIntensity(id);
    p.mixClassification = s.getMixClassification(id);
    {
        QReadLocker read(&s.tablesLock());
        for (const colorEntry& e : s.getHistoEntries().data())
            p.elevationPalette.append(e.getColorSRGBA());
        for (const classificationColorEntry& e : s.getClassColorEntries().data())
            p.classColors.append({e.getClassno(), e.getColorSRGBA()});
    }
    p.drawIntensityBeyondAutoScale = beyond;
    p.originZ = originZ;
    return p;
}

int DisplayParams::classIndex(int classNo) const
{
    for (int i = 0; i < classColors.size(); ++i)
        if (classColors[i].classNo == classNo)
            return i;
    return -1;
}

namespace ColorMath {

unsigned char mix(unsigned char x, unsigned char y, float p)
{
    const float v = (1.0f - p) * float(x) + p * float(y);
    return static_cast<unsigned char>(qRoundUp(double(v)));
}

float elevationFraction(float z, const DisplayParams& p)
{
    const double q = (double(z) + p.originZ - p.elevationStart) / p.elevationRange;
    if (!std::isfinite(q))
        return 0.0f;
    double whole = 0.0;
    return float(std::modf(q, &whole));
}

int steppedIndex(float f, int n)
{
    const int k = qRoundUp(double(float(n) * f));
    return ((k % n) + n) % n;
}

SmoothPick pickSmooth(float f, int n)
{
    if (n == 1)
        return {0, 0, 0.0, false}; // one entry colours every height
    const double fd = f;
    // Keys i / (n - 1): the first key not below fd and the first key above it.
    auto key = [n](int i) { return double(i) / double(n - 1); };
    int lo = std::clamp(int(std::floor(fd * double(n - 1))), 0, n - 1);
    while (lo > 0 && key(lo - 1) >= fd)
        --lo;
    while (lo < n && key(lo) < fd)
        ++lo;
    int hi = lo;
    while (hi < n && key(hi) <= fd)
        ++hi;
    if (hi >= n)
        return {n - 1, n - 1, 0.0, true};
    int down = lo;
    const int up = hi;
    if (down == up && up > 0)
        down = up - 1;
    if (down == up)
        return {down, up, 0.0, false}; // below the first key: entry 0
    const double kUp = double(up) / double(n - 1);
    const double kDown = double(down) / double(n - 1);
    return {down, up, (kUp - fd) / (kUp - kDown), false};
}

SRGBA blendSmooth(const SmoothPick& pick, const QVector<SRGBA>& palette)
{
    const SRGBA& u = palette[pick.up];
    const SRGBA& d = palette[pick.down];
    auto channel = [&](int U, int D) { return static_cast<std::uint8_t>(U - qRoundUp(pick.fac * double(U - D))); };
    return SRGBA(channel(u.r, d.r), channel(u.g, d.g), channel(u.b, d.b), 255);
}

bool rampColor(float v, const DisplayParams& p, SRGBA& out)
{
    const double vd = v;
    const double s = p.intensityStart;
    const double r = p.intensityRange;
    if (!(vd >= s && vd <= s + r))
        return false;
    // A range of 0 holds one intensity, coloured with the low end.
    const float t = r > 0.0 ? float((vd - s) / r) : 0.0f;
    auto channel = [t](std::uint8_t lo, std::uint8_t hi) {
        return static_cast<std::uint8_t>(t * float(hi) + (1.0f - t) * float(lo));
    };
    out = SRGBA(channel(p.intensityMin.r, p.intensityMax.r), channel(p.intensityMin.g, p.intensityMax.g),
                channel(p.intensityMin.b, p.intensityMax.b), channel(p.intensityMin.a, p.intensityMax.a));
    return true;
}

} // namespace ColorMath
