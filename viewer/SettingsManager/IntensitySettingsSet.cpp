#include "SettingsManager/IntensitySettingsSet.h"

#include "Common/SettingsCopy.h"
#include "SettingsManager/detail/SettingsValueCodec.h"

#include <QSettings>

using namespace SettingsValueCodec;

cIntensitySettingsSet::cIntensitySettingsSet(const QString& iniFileName,
                                             const QString& confRootDir, QObject* parent)
    : cSettingsSet(QString::fromLatin1(kKindId), iniFileName, confRootDir, parent)
{
}

void cIntensitySettingsSet::GetSettingsDetails(QString name)
{
    const QString group = beginRead(name);
    SettingsCopy iniFile(m_IniFileName);
    QSettings& ini = iniFile.settings();
    ini.beginGroup(group);
    m_StartSpinValue = ini.value("StartValue", 0.0).toDouble();
    m_RangeSpinValue = ini.value("RangeValue", 0.0).toDouble();
    if (ini.contains("MinColor")) {
        m_minColor = colorFromInt(ini.value("MinColor", 0).toInt());
        m_maxColor = colorFromInt(ini.value("MaxColor", 0).toInt());
    } else {
        m_minColor = defaultMinColor();
        m_maxColor = defaultMaxColor();
    }
}

void cIntensitySettingsSet::AddUserSettingsDetails(QString name)
{
    writeUserSet(name, [this](QSettings& ini) {
        ini.setValue("StartValue", m_StartSpinValue);
        ini.setValue("RangeValue", m_RangeSpinValue);
        ini.setValue("MinColor", colorToInt(m_minColor));
        ini.setValue("MaxColor", colorToInt(m_maxColor));
    });
}

void cIntensitySettingsSet::ApplySettingToWidget()
{
    emit publishIntensityCurrentSettings(m_CurrentSet, m_StartSpinValue, m_RangeSpinValue,
                                         m_minColor, m_maxColor);
}

void cIntensitySettingsSet::getIntensitySettingsValues(QString name, double start, double range,
                                                       SRGBA minColor, SRGBA maxColor)
{
    if (!beginSave(name))
        return;
    m_StartSpinValue = start;
    m_RangeSpinValue = range;
    m_minColor = minColor;
    m_maxColor = maxColor;
    finishSave(name);
}
