#include "SettingsManager/GeneralSettingSet.h"

#include "Common/SettingsCopy.h"
#include "SettingsManager/detail/SettingsValueCodec.h"

#include <QSettings>

using namespace SettingsValueCodec;

cGeneralSettingSet::cGeneralSettingSet(const QString& iniFileName, const QString& confRootDir,
                                       QObject* parent)
    : cSettingsSet(QString::fromLatin1(kKindId), iniFileName, confRootDir, parent)
{
}

namespace {

using V = SGeneralSettingsValues;

// Missing keys read as 0, false and empty texts; missing colours as red.
const SettingsTable<V>& valuesTable()
{
    static const SettingsTable<V> table = {
        SettingsField("CloudPointSize", &V::pointSize),
        SettingsField("FixedRadioState", &V::fixedState),
        SettingsField("AutoRadioState", &V::autoState),
        SettingsField("CloudPointBrightness", &V::brightness),
        textField("ClassesColorSchemeName", &V::classesPalette),
        textField("ElevationColorSchemeName", &V::elevationPalette),
        SettingsField("ElevationSmoothColors", &V::elevationSmooth),
        SettingsField("ElevationStartValue", &V::elevationStart),
        SettingsField("ElevationRangeValue", &V::elevationRange),
        textField("IntensityColorSchemeName", &V::intensityPalette),
        SettingsField("IntensitySmoothColors", &V::intensitySmooth),
        SettingsField("IntensityStartValue", &V::intensityStart),
        SettingsField("IntensityRangeValue", &V::intensityRange),
        SettingsField("MixRGBValue", &V::mixRgb),
        SettingsField("MixIntensityValue", &V::mixIntensity),
        SettingsField("MixElevationValue", &V::mixElevation),
        SettingsField("MixClassificationValue", &V::mixClassification),
        SettingsField("PPlacemarksWeightValue", &V::placemarksWeight),
        textColorField("PPlacemarksButtonColor", &V::placemarksColor),
        SettingsField("TrajectoriesWeightValue", &V::trajectoriesWeight),
        textColorField("TrajectoriesButtonColor", &V::trajectoriesColor),
        SettingsField("TrajectoryChange", &V::trajectoryChange),
    };
    return table;
}

} // namespace

void cGeneralSettingSet::GetSettingsDetails(QString name)
{
    const QString group = beginRead(name);
    SettingsCopy iniFile(m_IniFileName);
    QSettings& ini = iniFile.settings();
    ini.beginGroup(group);
    valuesTable().read(m_values, ini);
}

void cGeneralSettingSet::AddUserSettingsDetails(QString name)
{
    writeUserSet(name, [this](QSettings& ini) { valuesTable().write(m_values, ini); });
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
