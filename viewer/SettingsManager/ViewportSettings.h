#pragma once
// The display parameters of one view (viewport), grouped as the display-options dock
// sets them. Plain values; Settings::DisplaySettings guards the records it holds.
#include "Common/BaseClass.h"

namespace Settings {

struct ViewportSettings {
    enum GeneralSettingState { FixedState = 0, AutoState = 1 };

    struct Elevation {
        bool m_SmoothColorsSwitch = false;
        double m_StartSpinValue = 0.0; // a global Z
        double m_RangeSpinValue = 0.0; // height of one pass through the elevation table
    };
    struct General {
        qint32 m_generalPointSize = 0;
        bool m_generalFixedState = false;
        bool m_generalAutoState = false;
        qint32 m_generalCloudBrightness = 0;
        double m_modelDetail = 0.0;
    };
    struct Intensity {
        double m_StartSpinValue = 0.0; // intensity units of the point buffers
        double m_RangeSpinValue = 0.0;
        SRGBA m_minColor{0, 0, 0, 0};
        SRGBA m_maxColor{0, 0, 0, 0};
    };
    struct Mix {
        qint32 m_RGBValue = 0;
        qint32 m_IntensityValue = 0;
        qint32 m_ElevationValue = 0;
        qint32 m_ClassificationValue = 0;
    };
    struct Placemarks {
        qint32 m_WeightValue = 0;
        SRGBA m_ButtonColor{0, 0, 0, 0};
    };
    struct Trajectories {
        qint32 m_WeightValue = 0;
        SRGBA m_ButtonColor{0, 0, 0, 0};
        bool m_TrajectoryChangeColor = false;
    };

    DisplayMode mode = dmRGB;
    Elevation m_elevation;
    General m_general;
    Intensity m_intensity;
    Mix m_mix;
    Placemarks m_placemarks;
    Trajectories m_trayjectories;

    // A record of one of the views that exist from the start (ids 1 to 4).
    static ViewportSettings initial(double intensityStart, double intensityRange);
};

} // namespace Settings
