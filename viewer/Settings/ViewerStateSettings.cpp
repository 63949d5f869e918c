// The settings part of viewer.cfg and project files, as far as the application state holds it
// itself: each key once, with its member, the value a fresh state starts with, the value a
// load takes when the key is missing, and the limits of a loaded value.
#include "Settings/AppLocations.h"
#include "Settings/ViewerState.h"

#include "Common/SettingsTable.h"

#include <cmath>

namespace {
using S = ViewerState;

// More conversions at once than this only compete for the disk.
constexpr int kMostConvertThreads = 64;

bool isFiniteNumber(const double& v)
{
    return std::isfinite(v);
}

bool positive(const double& v)
{
    return std::isfinite(v) && v > 0.0;
}
} // namespace

const SettingsTable<ViewerState>& ViewerState::exportTable()
{
    // Save sets both from its arguments before writing them.
    static const SettingsTable<S> table = {
        SettingsField("standaloneConfiguration", &S::standaloneConfiguration, false),
        SettingsField("includeCacheInProject", &S::includeCacheInProject, false),
    };
    return table;
}

const SettingsTable<ViewerState>& ViewerState::settingsTable()
{
    // Paths default to places under the cache root and the user data directory, which
    // setDefaultValues prepares first; the symbols come from the display defaults.
    static const SettingsTable<S> table = {
        SettingsField("Marker/Symbol", &S::MarkerSymbol)
            .defaultFrom([](const S& s) { return s.config.markerSymbol; })
            .whenAbsent(QString()),
        SettingsField("Origin/Symbol", &S::OriginSymbol)
            .defaultFrom([](const S& s) { return s.config.originSymbol; })
            .whenAbsent(QString()),
        // The code is written only while it is in use; a code above 0 puts it in use.
        SettingsField<S, int>(
            "defaultEPSGCode", [](const S& s) { return s.useDefaultCS ? s.defaultEPSGCode : 0; },
            [](S& s, const int& code) {
                s.defaultEPSGCode = code;
                s.useDefaultCS = code > 0;
            },
            0),
        // Save clears it before writing, so that the next start is never a first run.
        SettingsField("firstRun", &S::firstRun, true),
        SettingsField("usedLocale", &S::usedLocale, QString()),
        SettingsField("removeNoise", &S::removeNoise, false),
        SettingsField("mouseWheelInverted", &S::mouseWheelInverted, false),
        SettingsField("mouseMoveInverted", &S::mouseMoveInverted, false),
        SettingsField("useLog", &S::useLog, false),
        SettingsField("logFile", &S::logFileName)
            .defaultFrom([](const S& s) { return s.userHomeDirPath + "/VexalViewer.log"; })
            .keptWhenAbsent(),
        SettingsField("MaxConvertThreads", &S::maxConvertThreads, 3).atLeast(1).atMost(kMostConvertThreads),
        SettingsField("MAX_TEXTURE_SIZE", &S::MAX_TEXTURE_SIZE, 2048).atLeast(1),
        SettingsField("QUICK_TEST_POINT_CAPACITY", &S::QUICK_TEST_POINT_CAPACITY, 100000).atLeast(1),
        SettingsField("INSTANT_DRAW_BUFFER_CAPACITY", &S::INSTANT_DRAW_BUFFER_CAPACITY, 1000000).atLeast(1),
        SettingsField("INITIAL_VECTOR_BUFFER_CAPACITY", &S::INITIAL_VECTOR_BUFFER_CAPACITY, 200000).atLeast(1),
        SettingsField("RepresentativeStep", &S::representativeStep, 10).whenAbsent(0).atLeast(10),
        SettingsField("cacheBehaviour", &S::cacheBehaviour, 0),
        // 0 turns the free-space check off; below that has no meaning.
        SettingsField("lowDiskSpaceGB", &S::lowDiskSpaceGB, 5).atLeast(0),
        SettingsField("defaultCloudsRamCache", &S::defaultCloudsRamCache, false),
        SettingsField("AutoScaleElevation", &S::autoscaleElevation, true),
        SettingsField("minPtsCountInZRange", &S::minPtsPercentNoise, 2.0).atLeast(0.0).atMost(50.0),
        SettingsField("minPtsCountInIntensityRange", &S::minPtsCountInIntensityRange, 1000)
            .atLeast(1),
        // Any count below 1 becomes 0.
        SettingsField("pointNoiseCounter", &S::pointNoiseCounter, 100).whenAbsent(500).atLeast(0),
        SettingsField("rangeDivider", &S::rangeDivider, 100).atLeast(1),
        SettingsField("drawIntensityBeyondAutoScale", &S::drawIntensityBeyondAutoScale),
        SettingsField("WMS/cachedir", &S::wms_cache_dir)
            .defaultFrom([](const S& s) { return s.app_cache_dir + "/wms_cache/"; })
            .keptWhenAbsent(),
        // More than 17 decimals say nothing more of a double; a negative count is no format.
        SettingsField("WMS/Coord precision", &S::wmsCoordPrec, 10).atLeast(0).atMost(17),
        SettingsField("WMS/Max scale", &S::maxWMSPixelSize, 0.01).atLeast(0.01).validIf(isFiniteNumber),
        SettingsField("WMS/Min scale", &S::minWMSPixelSize, 500.0).whenAbsent(100.0).validIf(positive),
        SettingsField("WMS/DaysInCache", &S::maxDaysInCache, 14).whenAbsent(7).atLeast(0),
        SettingsField("WMS/MaxCacheMBSize", &S::maxCacheMB, 120).atLeast(1),
        SettingsField("WMS/missionTreeTimeStep", &S::missionTreeTimeStep, 10).atLeast(1),
        SettingsField("WMS/missionTreeXYStep", &S::missionTreeXYStep, 5.0).validIf(positive),
        SettingsField("ShowImagesWithVideo", &S::openImagesWithVideo, true),
        SettingsField("Camera/cameraAngle", &S::cameraAngle, 56).atLeast(1).atMost(179),
    };
    return table;
}

const SettingsTable<ViewerState>& ViewerState::historyTable()
{
    // The file dialogs' start directories: the user's documents until a dialog is used (never
    // the cache root, whose files Clear cache removes).
    auto dir = [](const char* key, QString S::*member) {
        return SettingsField(key, member)
            .defaultFrom([](const S&) { return AppLocations::documentsLocation(); })
            .keptWhenAbsent();
    };
    static const SettingsTable<S> table("History", {
        dir("markerLoadLastDir", &S::markerLoadLastDir),
        dir("markerSaveLastDir", &S::markerSaveLastDir),
        dir("cloudLastDir", &S::cloudLastDir),
        dir("imageLastDir", &S::imageLastDir),
        dir("missionLastDir", &S::missionLastDir),
        dir("configurationLastDir", &S::configurationLastDir),
        dir("viewFileLastDir", &S::viewFileLastDir),
        dir("viewMoviewLastDir", &S::viewMoviewLastDir),
    });
    return table;
}
