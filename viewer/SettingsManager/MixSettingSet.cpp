#include "SettingsManager/MixSettingSet.h"

#include "Common/SettingsCopy.h"
#include "Common/SettingsTable.h"

#include <QDebug>
#include <QSettings>

cMixSettingSet::cMixSettingSet(const QString& iniFileName, const QString& confRootDir,
                               QObject* parent)
    : cSettingsSet(QString::fromLatin1(kKindId), iniFileName, confRootDir, parent)
{
}

const SettingsTable<cMixSettingSet>& cMixSettingSet::settingsTable()
{
    using C = cMixSettingSet;
    static const SettingsTable<C> table = {
        SettingsField("RGBValue", &C::m_RGBValue),
        SettingsField("IntensityValue", &C::m_IntensityValue),
        SettingsField("ElevationValue", &C::m_ElevationValue),
        SettingsField("ClassificationValue", &C::m_ClassificationValue),
    };
    return table;
}

void cMixSettingSet::GetSettingsDetails(QString name)
{
    const QString group = beginRead(name);
    qDebug().noquote() << "Settings asked for: " + m_IniDataId + " " + m_CurrentSet;
    SettingsCopy iniFile(m_IniFileName);
    QSettings& ini = iniFile.settings();
    ini.beginGroup(group);
    settingsTable().read(*this, ini);
}

void cMixSettingSet::AddUserSettingsDetails(QString name)
{
    writeUserSet(name, [this](QSettings& ini) { settingsTable().write(*this, ini); });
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
