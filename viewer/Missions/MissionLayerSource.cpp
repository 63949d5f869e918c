/*
 * Gathers application settings and mission data into what the overlays draw with. The trajectory
 * and footprint overlays get iterators over the mission's own vectors, plus a style and a colour
 * set worked out at that moment; the car sign takes neither. A changed origin, colour or photo
 * count therefore reaches only overlays made afterwards.
 */
#include "Missions/MissionLayerSource.h"

#include "Missions/Mission.h"
#include "Settings/ViewerState.h"
#include "SettingsManager/DisplaySettings.h"

#include <exception>

MissionDrawStyle MissionLayerSource::currentStyle(const Mission& mission)
{
    MissionDrawStyle style;
    style.origin = appstate.coordInfo.GetOrigin();
    const DisplayConfig& c = appstate.config;
    style.trajectoryLine = SRGBA(c.trajectoryLine.getR(), c.trajectoryLine.getG(), c.trajectoryLine.getB(), 255);
    style.footprintLine = SRGBA(c.footprintLine.getR(), c.footprintLine.getG(), c.footprintLine.getB(), 255);
    // Every mode except the pixel one counts as metres; CameraInfo::isZoomDependent() answers from
    // this flag.
    style.footprintInMeters = c.footprintMode != fpdPixelsSize;
    style.footprintMeters = c.footprintMeters;
    qint64 total = 0;
    // CameraCount and the vector are separate fields, so the smaller one ends the loop: a count of
    // 4 with 3 cameras sums 3.
    for (int i = 0; i < mission.CameraCount && size_t(i) < mission.cameraInfo.size(); ++i)
        total += qint64(mission.cameraInfo[size_t(i)].images.size());
    style.totalImages = int(std::min<qint64>(total, 2147483647));
    return style;
}

MissionOverlayColors MissionLayerSource::currentColors()
{
    MissionOverlayColors colors;
    Settings::DisplaySettings& settings = *Settings::DisplaySettings::getInstance();
    auto rgba = [](const QColor& q) { return SRGBA(quint8(q.red()), quint8(q.green()), quint8(q.blue()), quint8(q.alpha())); };
    colors.trjLine = rgba(settings.getTrajectoryPrimaryColor(1));
    colors.sbetLine = rgba(settings.getTrajectorySecondaryColor(1));
    try {
        colors.photoLine = settings.getPhotoPlacemarksColor(1);
        // Photo lines are forced opaque, while the two trajectory colours keep the alpha of their
        // setting.
        colors.photoLine.a = 255;
    } catch (const std::exception&) {
        // No settings for view 1 yet: the footprint colour of the configuration.
        const rgb8& f = appstate.config.footprintLine;
        colors.photoLine = SRGBA(f.getR(), f.getG(), f.getB(), 255);
    }
    return colors;
}

MarkerProviderPtr MissionLayerSource::newMissionOverlay()
{
    return MarkerProviderPtr(new MissionVectorProvider(sbjTrajectoryIterator<trjTrajectory>(&m_mission.trTrajectory),
                                                       sbjTrajectoryIterator<sbetTrajectory>(&m_mission.sbTrajectory),
                                                       currentStyle(m_mission), currentColors()));
}

MarkerProviderPtr MissionLayerSource::newVideoPositionsOverlay()
{
    // Hidden footprints still give the caller an overlay object; only the iterator's source is
    // null.
    sbjTrajectoryIterator<CameraInfo> cameras(appstate.hidePhotoFootprints ? nullptr : &m_mission.cameraInfo);
    return MarkerProviderPtr(new VVectorProvider(cameras, currentStyle(m_mission), currentColors()));
}

MarkerProviderPtr MissionLayerSource::newMissionCarOverlay()
{
    return MarkerProviderPtr(new MissionSignVectorProvider());
}
