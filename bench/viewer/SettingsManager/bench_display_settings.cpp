// The per-view display settings are read for every portion a feed colours and every
// portion the scene draws. This prints the cost of the locked getters next to a bare map
// lookup of the same record, and of building the float colour tables.
// Usage: bench_display_settings [calls, default 5000000]
#include "SettingsManager/DisplaySettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>

#include <cstdio>
#include <cstdlib>

using Settings::DisplaySettings;
using Settings::ViewportSettings;

namespace {
double perSecond(long long n, qint64 ns)
{
    return ns > 0 ? double(n) * 1e9 / double(ns) : 0.0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const long long calls = argc > 1 ? std::atoll(argv[1]) : 5000000;

    DisplaySettings s(0.0, 100.0);
    colorEntries palette;
    for (int i = 0; i < 32; ++i)
        palette.Add(colorEntry(QString::number(i), rgba8(i, 2 * i, 3 * i), true));
    s.setClassEntries(palette);
    s.setElevationEntries(palette);

    QElapsedTimer t;
    long long sink = 0;
    t.start();
    for (long long i = 0; i < calls; ++i)
        sink += s.getMixRgb(1 + int(i & 3)) + s.getGeneralPointSize(1 + int(i & 3));
    const qint64 getterNs = t.nsecsElapsed();

    QMap<int, ViewportSettings> bare;
    for (int id = 1; id <= 4; ++id)
        bare.insert(id, ViewportSettings::initial(0.0, 100.0));
    t.restart();
    for (long long i = 0; i < calls; ++i) {
        const ViewportSettings& r = bare.find(1 + int(i & 3)).value();
        sink += r.m_mix.m_RGBValue + qMax(1, r.m_general.m_generalPointSize);
    }
    const qint64 bareNs = t.nsecsElapsed();

    const long long tables = calls / 100;
    t.restart();
    for (long long i = 0; i < tables; ++i)
        sink += s.getClassColors().isNull() ? 0 : 1;
    const qint64 tableNs = t.nsecsElapsed();

    std::printf("per-view getters: %.1f M calls/s (bare map lookup: %.1f M calls/s, %.0f %%)\n",
                perSecond(2 * calls, getterNs) / 1e6, perSecond(2 * calls, bareNs) / 1e6,
                bareNs > 0 ? 100.0 * double(bareNs) / double(getterNs) : 0.0);
    std::printf("class float table: %.2f M tables/s\n", perSecond(tables, tableNs) / 1e6);
    return sink == 42 ? 1 : 0;
}
