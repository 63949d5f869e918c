/*
 * Moves the settings between a dialog's snapshot and the global application state. Both directions
 * run through one list of member pairs, so a setting added to that list is loaded and stored
 * alike, while one left out keeps its default in the snapshot and is not written back. The copying
 * lambda alone decides which side is overwritten.
 */
#include "DisplayOptions/Dialogs/AppSettings.h"

#include "GpuInfo/GraphicCardInfo.h"
#include "Settings/ViewerState.h"

namespace {
// Copies every member between the snapshot and the state, in one order for both ways.
template <class Snapshot, class State, class Copy>
void each(Snapshot& s, State& a, Copy copy)
{
    copy(s.app_cache_dir, a.app_cache_dir);
    copy(s.cacheBehaviour, a.cacheBehaviour);
    copy(s.lowDiskSpaceGB, a.lowDiskSpaceGB);
    copy(s.useDefaultCS, a.useDefaultCS);
    copy(s.defaultEPSGCode, a.defaultEPSGCode);
    copy(s.rangeDivider, a.rangeDivider);
    copy(s.minPtsPercentNoise, a.minPtsPercentNoise);
    copy(s.minPtsCountInIntensityRange, a.minPtsCountInIntensityRange);
    copy(s.autoscaleElevation, a.autoscaleElevation);
    copy(s.drawIntensityBeyondAutoScale, a.drawIntensityBeyondAutoScale);
    copy(s.pointNoiseCounter, a.pointNoiseCounter);
    copy(s.maxWMSPixelSize, a.maxWMSPixelSize);
    copy(s.minWMSPixelSize, a.minWMSPixelSize);
    copy(s.wms_cache_dir, a.wms_cache_dir);
    copy(s.maxDaysInCache, a.maxDaysInCache);
    copy(s.maxCacheMB, a.maxCacheMB);
    copy(s.missionTreeTimeStep, a.missionTreeTimeStep);
    copy(s.missionTreeXYStep, a.missionTreeXYStep);
    copy(s.openImagesWithVideo, a.openImagesWithVideo);
    copy(s.cameraAngle, a.cameraAngle);
    copy(s.useLog, a.useLog);
    copy(s.logFileName, a.logFileName);
    copy(s.removeNoise, a.removeNoise);
    // The two sides name this member differently, so the pair has to be matched by hand.
    copy(s.defaultRamCache, a.defaultCloudsRamCache);
    copy(s.mouseWheelInverted, a.mouseWheelInverted);
    copy(s.mouseMoveInverted, a.mouseMoveInverted);
}
} // namespace

void AppSettings::GetFromAppstate()
{
    each(*this, appstate, [](auto& mine, const auto& state) { mine = state; });
}

void AppSettings::ApplyToAppstate() const
{
    // The snapshot side is const here, so an assignment in the wrong direction would not compile.
    each(*this, appstate, [](const auto& mine, auto& state) { state = mine; });
    g_gpuInfo.SetBuffersSize();
}
