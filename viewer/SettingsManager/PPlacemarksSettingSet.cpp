#include "SettingsManager/PPlacemarksSettingSet.h"

#include "SettingsManager/detail/SettingsValueCodec.h"

#include <QSettings>

using namespace SettingsValueCodec;

cPPlacemarksSettingSet::cPPlacemarksSettingSet(const QString& iniFileName,
                                               const QString& confRootDir, QObject* parent)
    : cSettingsSet(QString::fromLatin1(kKindId), iniFileName, confRootDir, parent)
{
}

void cPPlacemarksSettingSet::GetSettingsDetails(QString name)
{
    const QString group = beginRead(name);
    QSettings ini(m_IniFileName, QSettings::IniFormat);
    ini.beginGroup(group);
    m_WeightValue = ini.value("WeightValue", 0).toInt();
    m_ButtonColor = colorFromText(readText(ini, "ButtonColor"));
}

void cPPlacemarksSettingSet::AddUserSettingsDetails(QString name)
{
    QSettings ini(m_IniFileName, QSettings::IniFormat);
    ini.beginGroup(userGroup(m_IniDataId, name));
    ini.setValue("WeightValue", m_WeightValue);
    ini.setValue("ButtonColor", colorToText(m_ButtonColor));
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
