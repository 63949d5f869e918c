#include "SettingsManager/GlobalSettingsDetails.h"

#include <QSettings>

cGlobalSettingsDetails::cGlobalSettingsDetails(const QString& iniFileName,
                                               const QString& confRootDir, QObject* parent)
    : cSettingsSet(QString::fromLatin1(kKindId), iniFileName, confRootDir, parent)
{
}

void cGlobalSettingsDetails::GetSettingsDetails(QString name)
{
    const QString group = beginRead(name);
    QSettings ini(m_IniFileName, QSettings::IniFormat);
    ini.beginGroup(group);
    m_globalPointSize = ini.value("CloudPointSize", 0).toInt();
    m_globalFixedState = ini.value("FixedRadioState", false).toBool();
    m_globalAutoState = ini.value("AutoRadioState", false).toBool();
    m_globalCloudBrightness = ini.value("CloudPointBrightness", 0).toInt();
    m_cloudDetail = ini.value("CloudDetail", kDefaultCloudDetail).toDouble();
}

void cGlobalSettingsDetails::AddUserSettingsDetails(QString name)
{
    QSettings ini(m_IniFileName, QSettings::IniFormat);
    ini.beginGroup(userGroup(m_IniDataId, name));
    ini.setValue("CloudPointSize", m_globalPointSize);
    ini.setValue("FixedRadioState", m_globalFixedState);
    ini.setValue("AutoRadioState", m_globalAutoState);
    ini.setValue("CloudPointBrightness", m_globalCloudBrightness);
    ini.setValue("CloudDetail", m_cloudDetail);
}

void cGlobalSettingsDetails::ApplySettingToWidget()
{
    emit publishGlobalCurrentSettings(m_CurrentSet, m_globalPointSize, m_globalFixedState,
                                      m_globalAutoState, m_globalCloudBrightness, m_cloudDetail);
}

void cGlobalSettingsDetails::getGlobalSettingsValues(QString name, qint32 pointSize,
                                                     bool fixedState, bool autoState,
                                                     qint32 brightness, double cloudDetail)
{
    if (!beginSave(name))
        return;
    m_globalPointSize = pointSize;
    m_globalFixedState = fixedState;
    m_globalAutoState = autoState;
    m_globalCloudBrightness = brightness;
    m_cloudDetail = cloudDetail;
    finishSave(name);
}
