#include "SettingsManager/ElevationSettingSet.h"

#include "SettingsManager/detail/SettingsValueCodec.h"

#include <QSettings>

using namespace SettingsValueCodec;

cElevationSettingSet::cElevationSettingSet(const QString& iniFileName, const QString& confRootDir,
                                           QObject* parent)
    : cSettingsSet(QString::fromLatin1(kKindId), iniFileName, confRootDir, parent)
{
}

void cElevationSettingSet::GetSettingsDetails(QString name)
{
    const QString group = beginRead(name);
    QSettings ini(m_IniFileName, QSettings::IniFormat);
    ini.beginGroup(group);
    m_ColorSchemeName = completeElevationPalette(readText(ini, "ColorSchemeName"), m_confRootDir);
    m_SmoothColorsSwitch = ini.value("SmoothColors", false).toBool();
    m_StartSpinValue = ini.value("StartValue", 0).toInt();
    m_RangeSpinValue = ini.value("RangeValue", 0).toInt();
}

void cElevationSettingSet::AddUserSettingsDetails(QString name)
{
    QSettings ini(m_IniFileName, QSettings::IniFormat);
    ini.beginGroup(userGroup(m_IniDataId, name));
    ini.setValue("ColorSchemeName", m_ColorSchemeName);
    ini.setValue("SmoothColors", m_SmoothColorsSwitch);
    ini.setValue("StartValue", m_StartSpinValue);
    ini.setValue("RangeValue", m_RangeSpinValue);
}

void cElevationSettingSet::ApplySettingToWidget()
{
    emit publishElevationCurrentSettings(m_CurrentSet, m_ColorSchemeName, m_SmoothColorsSwitch,
                                         double(m_StartSpinValue), double(m_RangeSpinValue));
}

void cElevationSettingSet::getElevationSettingsValues(QString name, QString paletteFile,
                                                      bool smooth, double start, double range)
{
    if (!beginSave(name))
        return;
    m_ColorSchemeName = paletteFile;
    m_SmoothColorsSwitch = smooth;
    m_StartSpinValue = wholeNumber(start);
    m_RangeSpinValue = wholeNumber(range);
    finishSave(name);
}
