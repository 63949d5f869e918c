#include "SettingsManager/ElevationSettingSet.h"

#include "Common/SettingsCopy.h"
#include "SettingsManager/detail/SettingsValueCodec.h"

#include <QSettings>

using namespace SettingsValueCodec;

cElevationSettingSet::cElevationSettingSet(const QString& iniFileName, const QString& confRootDir,
                                           QObject* parent)
    : cSettingsSet(QString::fromLatin1(kKindId), iniFileName, confRootDir, parent)
{
}

const SettingsTable<cElevationSettingSet>& cElevationSettingSet::settingsTable()
{
    using C = cElevationSettingSet;
    static const SettingsTable<C> table = {
        paletteField("ColorSchemeName", &C::m_ColorSchemeName, &C::m_confRootDir, &completeElevationPalette),
        SettingsField("SmoothColors", &C::m_SmoothColorsSwitch),
        SettingsField("StartValue", &C::m_StartSpinValue),
        SettingsField("RangeValue", &C::m_RangeSpinValue),
    };
    return table;
}

void cElevationSettingSet::GetSettingsDetails(QString name)
{
    const QString group = beginRead(name);
    SettingsCopy iniFile(m_IniFileName);
    QSettings& ini = iniFile.settings();
    ini.beginGroup(group);
    settingsTable().read(*this, ini);
}

void cElevationSettingSet::AddUserSettingsDetails(QString name)
{
    writeUserSet(name, [this](QSettings& ini) { settingsTable().write(*this, ini); });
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
