#include "Settings/DisplayConfig.h"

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
    eDisplayMode = dmRGB;
    displayMode = QStringLiteral("RGB");
    trajectoryLine = rgb8(0, 0, 254);
    markerSymbol = QStringLiteral("marker");
    originSymbol = QStringLiteral("origin");
    footprintMode = fpdMetersSize;
    footprintPixels = 25;
    footprintMeters = 2.5;
    footprintLine = rgb8(254, 254, 0);
    markerDisplayMode = mrkdMetersSize;
    markerPixels = 25;
    markerMeters = 2.5;
    smoothElevColors = true;
    smoothIntenColors = true;
    activeElevationSchema = elevationColorSchema(QStringLiteral("Rainbow"), 0.0, 100.0);
    activeIntensitySchema = intensityColorSchema(QStringLiteral("Grayscale"), 0.0, 100.0);
    activeElevationStart = 0.0;
    activeElevationRange = 100.0;
    activeIntensityStart = 0.0;
    activeIntensityRange = 100.0;
    activeDensityColorSchemeID = 0;
    activeDensityRangeSize = 5.0;
    activeDensityLevel = 10.0;
    activeDensityReturnNumber = 0;
    activeDensityGetOverlapped = 0;
    pointSizeMode = cpAutoSize;
    pointSize = 1.0;
    suwakValue = 14;
    applyPtSizeToCrossProfile = 1;
    cloudBrightness = 0;
    cloudDetail = 50;
    modelDetail = 50;
    FootprintColor = QColor(254, 254, 0);
    TrajectoryColor = QColor(0, 0, 254);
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
