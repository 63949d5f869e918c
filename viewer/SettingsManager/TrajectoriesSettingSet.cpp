#include "SettingsManager/TrajectoriesSettingSet.h"

#include "SettingsManager/detail/SettingsValueCodec.h"

#include <QDebug>
#include <QSettings>

using namespace SettingsValueCodec;

cTrajectoriesSettingSet::cTrajectoriesSettingSet(const QString& iniFileName,
                                                 const QString& confRootDir, QObject* parent)
    : cSettingsSet(QString::fromLatin1(kKindId), iniFileName, confRootDir, parent)
{
}

void cTrajectoriesSettingSet::GetSettingsDetails(QString name)
{
    const QString group = beginRead(name);
    qDebug().noquote() << "Zapytanie o ustawienia: " + m_IniDataId + " " + m_CurrentSet;
    QSettings ini(m_IniFileName, QSettings::IniFormat);
    ini.beginGroup(group);
    m_WeightValue = ini.value("WeightValue", 0).toInt();
    m_ButtonColor = colorFromText(readText(ini, "ButtonColor"));
    m_TrajectoryChangeColor = ini.value("TrajectoryChange", false).toBool();
}

void cTrajectoriesSettingSet::AddUserSettingsDetails(QString name)
{
    QSettings ini(m_IniFileName, QSettings::IniFormat);
    ini.beginGroup(userGroup(m_IniDataId, name));
    ini.setValue("WeightValue", m_WeightValue);
    ini.setValue("ButtonColor", colorToText(m_ButtonColor));
    ini.setValue("TrajectoryChange", m_TrajectoryChangeColor);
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
