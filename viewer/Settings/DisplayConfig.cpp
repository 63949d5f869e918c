#include "Settings/DisplayConfig.h"

#include "Common/SettingsTable.h"

#include <QSettings>

#include <cmath>

DisplayConfig::DisplayConfig(const DisplayConfig& other)
{
    copyDisplayValues(other);
}

DisplayConfig& DisplayConfig::operator=(const DisplayConfig& other)
{
    if (this != &other)
        copyDisplayValues(other);
    return *this;
}

void DisplayConfig::copyDisplayValues(const DisplayConfig& o)
{
    eDisplayMode = o.eDisplayMode;
    displayMode = o.displayMode;
    colorSchemeFile = o.colorSchemeFile;
    trajectoryLine = o.trajectoryLine;
    footprintLine = o.footprintLine;
    footprintMode = o.footprintMode;
    footprintPixels = o.footprintPixels;
    footprintMeters = o.footprintMeters;
    markerSymbol = o.markerSymbol;
    originSymbol = o.originSymbol;
    markerDisplayMode = o.markerDisplayMode;
    markerPixels = o.markerPixels;
    markerMeters = o.markerMeters;
    activeElevationSchema = o.activeElevationSchema;
    activeIntensitySchema = o.activeIntensitySchema;
    classColors = o.classColors;
    histoColors = o.histoColors;
    intenColors = o.intenColors;
    densityColors = o.densityColors;
    activeSchemaTab = o.activeSchemaTab;
    activeElevationStart = o.activeElevationStart;
    activeElevationRange = o.activeElevationRange;
    smoothElevColors = o.smoothElevColors;
    activeIntensityStart = o.activeIntensityStart;
    activeIntensityRange = o.activeIntensityRange;
    smoothIntenColors = o.smoothIntenColors;
    activeElevationSchemaID = o.activeElevationSchemaID;
    activeIntensitySchemaID = o.activeIntensitySchemaID;
    activeDensityColorSchemeID = o.activeDensityColorSchemeID;
    activeDensityRangeSize = o.activeDensityRangeSize;
    activeDensityLevel = o.activeDensityLevel;
    activeDensityReturnNumber = o.activeDensityReturnNumber;
    activeDensityGetOverlapped = o.activeDensityGetOverlapped;
    trajectoryTime.copyStateFrom(o.trajectoryTime);
    pointSizeMode = o.pointSizeMode;
    pointSize = o.pointSize;
    suwakValue = o.suwakValue;
    applyPtSizeToCrossProfile = o.applyPtSizeToCrossProfile;
    cloudBrightness = o.cloudBrightness;
    cloudDetail = o.cloudDetail;
    modelDetail = o.modelDetail;
}

void DisplayConfig::setDefaultValues()
{
    settingsTable().setDefaults(*this);
    // Not kept in the file under these names.
    markerSymbol = QStringLiteral("marker");
    originSymbol = QStringLiteral("origin");
    activeElevationSchema = elevationColorSchema(QStringLiteral("Rainbow"), 0.0, 100.0);
    activeIntensitySchema = intensityColorSchema(QStringLiteral("Grayscale"), 0.0, 100.0);
}

namespace {

// Pixels; larger points hide what they stand for.
constexpr double kLargestPointSize = 64.0;

// A colour as three integer keys, key + "R", "G" and "B"; a missing one takes its part of
// the absent colour.
struct RgbKeys {
    static void write(QSettings& qs, const QString& key, const rgb8& c)
    {
        qs.setValue(key + "R", int(c.getR()));
        qs.setValue(key + "G", int(c.getG()));
        qs.setValue(key + "B", int(c.getB()));
    }
    static rgb8 read(QSettings& qs, const QString& key, const rgb8& absent)
    {
        return rgb8(qs.value(key + "R", absent.getR()).toInt(),
                    qs.value(key + "G", absent.getG()).toInt(),
                    qs.value(key + "B", absent.getB()).toInt());
    }
};

// A line colour under three keys; reading it sets the opaque QColor kept beside it too.
SettingsField<DisplayConfig, rgb8> lineColor(const char* key, rgb8 DisplayConfig::*line,
                                             QColor DisplayConfig::*color, const rgb8& def)
{
    return SettingsField<DisplayConfig, rgb8>(
               key, [line](const DisplayConfig& c) { return c.*line; },
               [line, color](DisplayConfig& c, const rgb8& v) {
                   c.*line = v;
                   c.*color = QColor(v.getR(), v.getG(), v.getB(), 255);
               },
               def)
        .storedBy<RgbKeys>();
}

using Field = SettingsField<DisplayConfig, QString>;

} // namespace

// Rows without a default are left as constructed by setDefaultValues. Each schema row
// follows the start and range it is rebuilt with.
const SettingsTable<DisplayConfig>& DisplayConfig::settingsTable()
{
    using C = DisplayConfig;
    static const SettingsTable<C> table = {
        lineColor("Footprint/Color_", &C::footprintLine, &C::FootprintColor, rgb8(254, 254, 0)),
        SettingsField("Footprint/Mode", &C::footprintMode, fpdMetersSize),
        SettingsField("Footprint/PixelSize", &C::footprintPixels, 25),
        SettingsField("Footprint/MeterSize", &C::footprintMeters, 2.5),
        SettingsField("Marker/Mode", &C::markerDisplayMode, mrkdMetersSize),
        SettingsField("Marker/PixelSize", &C::markerPixels, 25),
        SettingsField("Marker/MeterSize", &C::markerMeters, 2.5),
        lineColor("TrajectoryColor/", &C::trajectoryLine, &C::TrajectoryColor, rgb8(0, 0, 254))
            .whenAbsent(rgb8(0, 0, 0)),
        SettingsField("Display/eMode", &C::eDisplayMode, dmRGB),
        SettingsField("Display/Mode", &C::displayMode, "RGB").whenAbsent(QString()),
        SettingsField(kSchemeFileKey, &C::colorSchemeFile),
        SettingsField("Display/ElevationSchemeStart", &C::activeElevationStart, 0.0),
        SettingsField("Display/ElevationSchemeRange", &C::activeElevationRange, 100.0)
            .whenAbsent(0.0),
        SettingsField("Display/ElevationSmoothColors", &C::smoothElevColors, true),
        SettingsField("Display/ElevationSet", &C::elevationSet).whenAbsent("Rainbow"),
        // Written from the elevation set's name, read as the schema's name.
        Field("Display/ElevationScheme", [](const C& c) { return c.elevationSet; },
              [](C& c, const QString& name) {
                  c.activeElevationSchema = elevationColorSchema(name, c.activeElevationStart,
                                                                 c.activeElevationRange);
              }),
        SettingsField("Display/ElevationSchemeFile", &C::activeElevationSchemaFile),
        SettingsField("Display/IntensitySet", &C::intensitySet).whenAbsent("Intensity smoothed"),
        SettingsField("Display/IntensitySchemeStart", &C::activeIntensityStart, 0.0),
        SettingsField("Display/IntensitySchemeRange", &C::activeIntensityRange, 100.0)
            .whenAbsent(0.0),
        SettingsField("Display/IntensitySmoothColors", &C::smoothIntenColors, true),
        Field("Display/IntensityScheme", [](const C& c) { return c.activeIntensitySchema.getName(); },
              [](C& c, const QString& name) {
                  c.activeIntensitySchema = intensityColorSchema(name, c.activeIntensityStart,
                                                                 c.activeIntensityRange);
              }),
        SettingsField("Display/IntensityStartColor", &C::activeIntensityStartColor)
            .whenAbsent(QColor(186, 186, 186)),
        SettingsField("Display/IntensityEndColor", &C::activeIntensityEndColor)
            .whenAbsent(QColor(26, 26, 26)),
        SettingsField("Display/MixSet", &C::mixSet).whenAbsent("RGB_Intensity"),
        SettingsField("Display/MixClassSlider", &C::mixClassSlider),
        SettingsField("Display/MixElevationSlider", &C::mixElevationSlider),
        SettingsField("Display/MixIntensSlider", &C::mixIntensSlider).whenAbsent(50),
        SettingsField("Display/MixRgbSlider", &C::mixRgbSlider).whenAbsent(90),
        SettingsField("Density/ColorScheme", &C::activeDensityColorSchemeID, 0),
        SettingsField("Density/RangeSize", &C::activeDensityRangeSize, 5.0),
        SettingsField("Density/Level", &C::activeDensityLevel, 10.0),
        SettingsField("Density/ReturnNumber", &C::activeDensityReturnNumber, 0),
        SettingsField("Density/GetOverlapped", &C::activeDensityGetOverlapped, 0),
        SettingsField("CloudPoint/GlobalSet", &C::globalSet).whenAbsent("Fixed size points"),
        SettingsField("CloudPoint/Mode", &C::pointSizeMode, cpAutoSize),
        // Pixels: a size that is no positive number draws nothing.
        SettingsField("CloudPoint/Size", &C::pointSize, 1.0)
            .validIf([](const double& v) { return std::isfinite(v) && v > 0.0; })
            .atMost(kLargestPointSize),
        SettingsField("CloudPoint/Suwak", &C::suwakValue, 14),
        SettingsField("CloudPoint/ApplyToCrossProfile", &C::applyPtSizeToCrossProfile, 1),
        SettingsField("CloudPoint/Brightness", &C::cloudBrightness, 0),
        SettingsField("CloudPoint/Detail", &C::cloudDetail, 50),
        SettingsField("CloudPoint/ModelDetail", &C::modelDetail, 50),
    };
    return table;
}

QColor DisplayConfig::getFootprintColor()
{
    FootprintColor.setRgb(footprintLine.getR(), footprintLine.getG(), footprintLine.getB());
    return FootprintColor;
}

void DisplayConfig::setFootprintColor(const QColor& c)
{
    footprintLine = rgb8(c.red(), c.green(), c.blue());
    FootprintColor = c;
}

QColor DisplayConfig::getTrajectoryColor()
{
    TrajectoryColor.setRgb(trajectoryLine.getR(), trajectoryLine.getG(), trajectoryLine.getB());
    return TrajectoryColor;
}

void DisplayConfig::setTrajectoryColor(const QColor& c)
{
    trajectoryLine = rgb8(c.red(), c.green(), c.blue());
    TrajectoryColor = c;
}
