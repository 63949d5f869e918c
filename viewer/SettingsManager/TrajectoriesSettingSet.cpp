#include "SettingsManager/TrajectoriesSettingSet.h"

#include "Common/SettingsCopy.h"
#include "SettingsManager/detail/SettingsValueCodec.h"

#include <QDebug>
#include <QSettings>

using namespace SettingsValueCodec;

cTrajectoriesSettingSet::cTrajectoriesSettingSet(const QString& iniFileName,
                                                 const QString& confRootDir, QObject* parent)
    : cSettingsSet(QString::fromLatin1(kKindId), iniFileName, confRootDir, parent)
{
}

const SettingsTable<cTrajectoriesSettingSet>& cTrajectoriesSettingSet::settingsTable()
{
    using C = cTrajectoriesSettingSet;
    static const SettingsTable<C> table = {
        SettingsField("WeightValue", &C::m_WeightValue),
        textColorField("ButtonColor", &C::m_ButtonColor),
        SettingsField("TrajectoryChange", &C::m_TrajectoryChangeColor),
    };
    return table;
}

void cTrajectoriesSettingSet::GetSettingsDetails(QString name)
{
    const QString group = beginRead(name);
    qDebug().noquote() << "Settings asked for: " + m_IniDataId + " " + m_CurrentSet;
    SettingsCopy iniFile(m_IniFileName);
    QSettings& ini = iniFile.settings();
    ini.beginGroup(group);
    settingsTable().read(*this, ini);
}

void cTrajectoriesSettingSet::AddUserSettingsDetails(QString name)
{
    writeUserSet(name, [this](QSettings& ini) { settingsTable().write(*this, ini); });
}

void cTrajectoriesSettingSet::ApplySettingToWidget()
{
    emit publishTrajectoriesCurrentSettings(m_CurrentSet, m_WeightValue, m_ButtonColor,
                                            m_TrajectoryChangeColor);
}

void cTrajectoriesSettingSet::getTrajectoriesSettingsValues(QString name, qint32 weight,
                                                            QColor color, bool changeColor)
{
    if (!beginSave(name))
        return;
    m_WeightValue = weight;
    m_ButtonColor = color;
    m_TrajectoryChangeColor = changeColor;
    finishSave(name);
}
