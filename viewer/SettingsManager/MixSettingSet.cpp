#include "SettingsManager/MixSettingSet.h"

#include <QDebug>
#include <QSettings>

cMixSettingSet::cMixSettingSet(const QString& iniFileName, const QString& confRootDir,
                               QObject* parent)
    : cSettingsSet(QString::fromLatin1(kKindId), iniFileName, confRootDir, parent)
{
}

void cMixSettingSet::GetSettingsDetails(QString name)
{
    const QString group = beginRead(name);
    qDebug().noquote() << "Zapytanie o ustawienia: " + m_IniDataId + " " + m_CurrentSet;
    QSettings ini(m_IniFileName, QSettings::IniFormat);
    ini.beginGroup(group);
    m_RGBValue = ini.value("RGBValue", 0).toInt();
    m_IntensityValue = ini.value("IntensityValue", 0).toInt();
    m_ElevationValue = ini.value("ElevationValue", 0).toInt();
    m_ClassificationValue = ini.value("ClassificationValue", 0).toInt();
}

void cMixSettingSet::AddUserSettingsDetails(QString name)
{
    QSettings ini(m_IniFileName, QSettings::IniFormat);
    ini.beginGroup(userGroup(m_IniDataId, name));
    ini.setValue("RGBValue", m_RGBValue);
    ini.setValue("IntensityValue", m_IntensityValue);
    ini.setValue("ElevationValue", m_ElevationValue);
    ini.setValue("ClassificationValue", m_ClassificationValue);
}

void cMixSettingSet::ApplySettingToWidget()
{
    emit publishMixCurrentSettings(m_CurrentSet, m_RGBValue, m_IntensityValue, m_ElevationValue,
                                   m_ClassificationValue);
}

void cMixSettingSet::getMixSettingsValues(QString name, qint32 rgb, qint32 intensity,
                                          qint32 elevation, qint32 classification)
{
    if (!beginSave(name))
        return;
    m_RGBValue = rgb;
    m_IntensityValue = intensity;
    m_ElevationValue = elevation;
    m_ClassificationValue = classification;
    finishSave(name);
}
