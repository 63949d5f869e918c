#pragma once
// A snapshot of the application settings the settings dialog edits, taken from the
// application state when it is made and written back only when the dialog is accepted.
// GUI thread only.
#include <QString>

class AppSettings {
public:
    AppSettings() { GetFromAppstate(); }

    void GetFromAppstate();
    // Also sizes the GPU buffers again (no setting decides their size).
    void ApplyToAppstate() const;

    QString app_cache_dir;
    int cacheBehaviour = 0;
    int lowDiskSpaceGB = 0;
    bool useDefaultCS = false;
    int defaultEPSGCode = 0;
    int rangeDivider = 0;
    double minPtsPercentNoise = 0.0;
    int minPtsCountInIntensityRange = 0;
    bool autoscaleElevation = false;
    bool drawIntensityBeyondAutoScale = false;
    int pointNoiseCounter = 0;
    double maxWMSPixelSize = 0.0;
    double minWMSPixelSize = 0.0;
    QString wms_cache_dir;
    int maxDaysInCache = 0;
    int maxCacheMB = 0;
    int missionTreeTimeStep = 0;
    double missionTreeXYStep = 0.0;
    bool openImagesWithVideo = false;
    int cameraAngle = 0;
    bool useLog = false;
    QString logFileName;
    bool removeNoise = false;
    bool defaultRamCache = false;
    bool mouseWheelInverted = false;
    bool mouseMoveInverted = false;
};
