#include "SettingsManager/GeneralSettingSet.h"

#include "SettingsManager/detail/SettingsValueCodec.h"

#include <QSettings>

using namespace SettingsValueCodec;

cGeneralSettingSet::cGeneralSettingSet(const QString& iniFileName, const QString& confRootDir,
                                       QObject* parent)
    : cSettingsSet(QString::fromLatin1(kKindId), iniFileName, confRootDir, parent)
{
}

void cGeneralSettingSet::GetSettingsDetails(QString name)
{
    const QString group = beginRead(name);
    QSettings ini(m_IniFileName, QSettings::IniFormat);
    ini.beginGroup(group);
    SGeneralSettingsValues& v = m_values;
    v.pointSize = ini.value("CloudPointSize", 0).toInt();
    v.fixedState = ini.value("FixedRadioState", false).toBool();
    v.autoState = ini.value("AutoRadioState", false).toBool();
    v.brightness = ini.value("CloudPointBrightness", 0).toInt();
    v.classesPalette = readText(ini, "ClassesColorSchemeName");
    v.elevationPalette = readText(ini, "ElevationColorSchemeName");
    v.elevationSmooth = ini.value("ElevationSmoothColors", false).toBool();
    v.elevationStart = ini.value("ElevationStartValue", 0).toInt();
    v.elevationRange = ini.value("ElevationRangeValue", 0).toInt();
    v.intensityPalette = readText(ini, "IntensityColorSchemeName");
    v.intensitySmooth = ini.value("IntensitySmoothColors", false).toBool();
    v.intensityStart = ini.value("IntensityStartValue", 0.0).toDouble();
    v.intensityRange = ini.value("IntensityRangeValue", 0.0).toDouble();
    v.mixRgb = ini.value("MixRGBValue", 0).toInt();
    v.mixIntensity = ini.value("MixIntensityValue", 0).toInt();
    v.mixElevation = ini.value("MixElevationValue", 0).toInt();
    v.mixClassification = ini.value("MixClassificationValue", 0).toInt();
    v.placemarksWeight = ini.value("PPlacemarksWeightValue", 0).toInt();
    v.placemarksColor = colorFromText(readText(ini, "PPlacemarksButtonColor"));
    v.trajectoriesWeight = ini.value("TrajectoriesWeightValue", 0).toInt();
    v.trajectoriesColor = colorFromText(readText(ini, "TrajectoriesButtonColor"));
    v.trajectoryChange = ini.value("TrajectoryChange", false).toBool();
}

void cGeneralSettingSet::AddUserSettingsDetails(QString name)
{
    QSettings ini(m_IniFileName, QSettings::IniFormat);
    ini.beginGroup(userGroup(m_IniDataId, name));
    const SGeneralSettingsValues& v = m_values;
    ini.setValue("CloudPointSize", v.pointSize);
    ini.setValue("FixedRadioState", v.fixedState);
    ini.setValue("AutoRadioState", v.autoState);
    ini.setValue("CloudPointBrightness", v.brightness);
    ini.setValue("ClassesColorSchemeName", v.classesPalette);
    ini.setValue("ElevationColorSchemeName", v.elevationPalette);
    ini.setValue("ElevationSmoothColors", v.elevationSmooth);
    ini.setValue("ElevationStartValue", v.elevationStart);
    ini.setValue("ElevationRangeValue", v.elevationRange);
    ini.setValue("IntensityColorSchemeName", v.intensityPalette);
    ini.setValue("IntensitySmoothColors", v.intensitySmooth);
    ini.setValue("IntensityStartValue", v.intensityStart);
    ini.setValue("IntensityRangeValue", v.intensityRange);
    ini.setValue("MixRGBValue", v.mixRgb);
    ini.setValue("MixIntensityValue", v.mixIntensity);
    ini.setValue("MixElevationValue", v.mixElevation);
    ini.setValue("MixClassificationValue", v.mixClassification);
    ini.setValue("PPlacemarksWeightValue", v.placemarksWeight);
    ini.setValue("PPlacemarksButtonColor", colorToText(v.placemarksColor));
    ini.setValue("TrajectoriesWeightValue", v.trajectoriesWeight);
    ini.setValue("TrajectoriesButtonColor", colorToText(v.trajectoriesColor));
    ini.setValue("TrajectoryChange", v.trajectoryChange);
}

void cGeneralSettingSet::ApplySettingToWidget()
{
    const SGeneralSettingsValues& v = m_values;
    emit publishGeneralCurrentSettings(
        m_CurrentSet, v.pointSize, v.fixedState, v.autoState, v.brightness, v.elevationPalette,
        v.elevationSmooth, double(v.elevationStart), double(v.elevationRange), v.intensityPalette,
        v.intensitySmooth, v.intensityStart, v.intensityRange, v.classesPalette, v.mixRgb,
        v.mixElevation, v.mixIntensity, v.mixClassification, v.trajectoriesWeight,
        v.trajectoriesColor, v.trajectoryChange, v.placemarksWeight, v.placemarksColor);
}

void cGeneralSettingSet::getGeneralSettingsValues(
    QString name, qint32 pointSize, bool fixedState, bool autoState, qint32 brightness,
    QString elevationPalette, double elevationStart, double elevationRange, bool elevationSmooth,
    QString intensityPalette, double intensityStart, double intensityRange, bool intensitySmooth,
    QString classesPalette, qint32 mixRgb, qint32 mixElevation, qint32 mixIntensity,
    qint32 mixClassification, qint32 trajectoriesWeight, QColor trajectoriesColor,
    bool trajectoryChange, qint32 placemarksWeight, QColor placemarksColor)
{
    if (!beginSave(name))
        return;
    SGeneralSettingsValues& v = m_values;
    v.pointSize = pointSize;
    v.fixedState = fixedState;
    v.autoState = autoState;
    v.brightness = brightness;
    v.elevationPalette = elevationPalette;
    v.elevationStart = wholeNumber(elevationStart);
    v.elevationRange = wholeNumber(elevationRange);
    v.elevationSmooth = elevationSmooth;
    v.intensityPalette = intensityPalette;
    v.intensityStart = intensityStart;
    v.intensityRange = intensityRange;
    v.intensitySmooth = intensitySmooth;
    v.classesPalette = classesPalette;
    v.mixRgb = mixRgb;
    v.mixElevation = mixElevation;
    v.mixIntensity = mixIntensity;
    v.mixClassification = mixClassification;
    v.trajectoriesWeight = trajectoriesWeight;
    v.trajectoriesColor = trajectoriesColor;
    v.trajectoryChange = trajectoryChange;
    v.placemarksWeight = placemarksWeight;
    v.placemarksColor = placemarksColor;
    finishSave(name);
}
