#include "SettingsManager/PPlacemarksSettingSet.h"

#include "Common/SettingsCopy.h"
#include "SettingsManager/detail/SettingsValueCodec.h"

#include <QSettings>

using namespace SettingsValueCodec;

cPPlacemarksSettingSet::cPPlacemarksSettingSet(const QString& iniFileName,
                                               const QString& confRootDir, QObject* parent)
    : cSettingsSet(QString::fromLatin1(kKindId), iniFileName, confRootDir, parent)
{
}

const SettingsTable<cPPlacemarksSettingSet>& cPPlacemarksSettingSet::settingsTable()
{
    using C = cPPlacemarksSettingSet;
    static const SettingsTable<C> table = {
        SettingsField("WeightValue", &C::m_WeightValue),
        textColorField("ButtonColor", &C::m_ButtonColor),
    };
    return table;
}

void cPPlacemarksSettingSet::GetSettingsDetails(QString name)
{
    const QString group = beginRead(name);
    SettingsCopy iniFile(m_IniFileName);
    QSettings& ini = iniFile.settings();
    ini.beginGroup(group);
    settingsTable().read(*this, ini);
}

void cPPlacemarksSettingSet::AddUserSettingsDetails(QString name)
{
    writeUserSet(name, [this](QSettings& ini) { settingsTable().write(*this, ini); });
}

void cPPlacemarksSettingSet::ApplySettingToWidget()
{
    emit publishPPlacemarksCurrentSettings(m_CurrentSet, m_WeightValue, m_ButtonColor);
}

void cPPlacemarksSettingSet::getPPlacemarksSettingsValues(QString name, qint32 weight, QColor color)
{
    if (!beginSave(name))
        return;
    m_WeightValue = weight;
    m_ButtonColor = color;
    finishSave(name);
}
