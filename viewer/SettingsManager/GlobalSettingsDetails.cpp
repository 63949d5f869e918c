#include "SettingsManager/GlobalSettingsDetails.h"

#include "Common/SettingsCopy.h"
#include "Common/SettingsTable.h"

#include <QSettings>

cGlobalSettingsDetails::cGlobalSettingsDetails(const QString& iniFileName,
                                               const QString& confRootDir, QObject* parent)
    : cSettingsSet(QString::fromLatin1(kKindId), iniFileName, confRootDir, parent)
{
}

const SettingsTable<cGlobalSettingsDetails>& cGlobalSettingsDetails::settingsTable()
{
    using C = cGlobalSettingsDetails;
    static const SettingsTable<C> table = {
        SettingsField("CloudPointSize", &C::m_globalPointSize),
        SettingsField("FixedRadioState", &C::m_globalFixedState),
        SettingsField("AutoRadioState", &C::m_globalAutoState),
        SettingsField("CloudPointBrightness", &C::m_globalCloudBrightness),
        SettingsField("CloudDetail", &C::m_cloudDetail).whenAbsent(kDefaultCloudDetail),
    };
    return table;
}

void cGlobalSettingsDetails::GetSettingsDetails(QString name)
{
    const QString group = beginRead(name);
    SettingsCopy iniFile(m_IniFileName);
    QSettings& ini = iniFile.settings();
    ini.beginGroup(group);
    settingsTable().read(*this, ini);
}

void cGlobalSettingsDetails::AddUserSettingsDetails(QString name)
{
    writeUserSet(name, [this](QSettings& ini) { settingsTable().write(*this, ini); });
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
