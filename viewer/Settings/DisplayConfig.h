#pragma once
// The display part of the application state (`appstate.config`): display mode, class
// colour table, elevation and intensity ranges and palettes, the names of the display
// settings sets in use, mix weights, footprint and marker sizes, point size and detail,
// and the density map settings. GUI thread; the feeds read it without a lock.
//
// Copying copies the editable display values only: a dialog that edits a copy and
// assigns it back never changes the settings-set names, the mix weights, the elevation
// palette file or the intensity ramp colours of the state.
#include "Common/BaseClass.h"
#include "Settings/ClassColorTable.h"
#include "Settings/TrajectoryClock.h"

#include <QColor>
#include <QString>

template <class Owner>
class SettingsTable;

enum CloudPointSizeMode { cpFixedSize = 0, cpAutoSize = 1 };
enum FootPrintDisplayMode { fpdPixelsSize = 0, fpdMetersSize = 1 };
enum MarkerDisplayMode { mrkdPixelsSize = 0, mrkdMetersSize = 1 };

class DisplayConfig {
public:
    DisplayConfig() = default;
    DisplayConfig(const DisplayConfig& other);
    DisplayConfig& operator=(const DisplayConfig& other);

    // The values a fresh application state starts with.
    void setDefaultValues();

    // The display keys of the configuration and project file (groups "Footprint", "Marker",
    // "TrajectoryColor", "Display", "Density" and "CloudPoint"): each key with its member,
    // default, absent value and form. Reading rebuilds the two colour schemas from their
    // names and ranges and gives the footprint and trajectory colours alpha 255.
    static const SettingsTable<DisplayConfig>& settingsTable();
    // The key of colorSchemeFile, which a standalone export rewrites relative to its folder.
    static constexpr const char* kSchemeFileKey = "Display/SchemeFile";

    QColor getFootprintColor();
    void setFootprintColor(const QColor& c);
    QColor getTrajectoryColor();
    void setTrajectoryColor(const QColor& c);

    DisplayMode eDisplayMode = dmRGB;
    QString displayMode;
    QString colorSchemeFile;
    rgb8 trajectoryLine;
    QString markerSymbol;
    QString originSymbol;
    FootPrintDisplayMode footprintMode = fpdPixelsSize;
    int footprintPixels = 0;
    double footprintMeters = 0.0;
    rgb8 footprintLine;
    MarkerDisplayMode markerDisplayMode = mrkdPixelsSize;
    int markerPixels = 0;
    double markerMeters = 0.0;
    bool smoothElevColors = false;
    bool smoothIntenColors = false;
    TrajectoryClock trajectoryTime;
    QString globalSet;
    QString intensitySet;
    QString elevationSet;
    QString mixSet;
    int mixRgbSlider = 0;
    int mixIntensSlider = 0;
    int mixElevationSlider = 0;
    int mixClassSlider = 0;
    elevationColorSchema activeElevationSchema;
    QString activeElevationSchemaFile;
    intensityColorSchema activeIntensitySchema;
    classificationColorEntries classColors;
    QColor activeIntensityStartColor;
    QColor activeIntensityEndColor;
    colorEntries histoColors;
    colorEntries intenColors;
    colorEntries densityColors;
    int activeSchemaTab = 0;
    double activeElevationStart = 0.0;
    double activeElevationRange = 0.0;
    double activeIntensityStart = 0.0;
    double activeIntensityRange = 0.0;
    int activeElevationSchemaID = 0;
    int activeIntensitySchemaID = 0;
    int activeDensityColorSchemeID = 0;
    double activeDensityRangeSize = 0.0;
    double activeDensityLevel = 0.0;
    int activeDensityReturnNumber = 0;
    int activeDensityGetOverlapped = 0;
    CloudPointSizeMode pointSizeMode = cpFixedSize;
    double pointSize = 0.0;
    int suwakValue = 0;
    int applyPtSizeToCrossProfile = 0;
    int cloudBrightness = 0;
    int cloudDetail = 0;
    int modelDetail = 0;
    QColor FootprintColor;
    QColor TrajectoryColor;

private:
    void copyDisplayValues(const DisplayConfig& o);
};
