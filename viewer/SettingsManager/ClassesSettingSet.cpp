/*
 * Loads, stores and publishes the palette name of one settings set. Reading and writing both go
 * through the single table in settingsTable(), so a key added there is handled in both directions.
 * Reading fills m_ColorSchemeName from the set's group, and ApplySettingToWidget then sends the
 * member out by signal together with the current set's name.
 */
#include "SettingsManager/ClassesSettingSet.h"

#include "Common/SettingsCopy.h"
#include "SettingsManager/detail/SettingsValueCodec.h"

#include <QSettings>

using namespace SettingsValueCodec;

cClassesSettingSet::cClassesSettingSet(const QString& iniFileName, const QString& confRootDir,
                                       QObject* parent)
    : cSettingsSet(QString::fromLatin1(kKindId), iniFileName, confRootDir, parent)
{
}

const SettingsTable<cClassesSettingSet>& cClassesSettingSet::settingsTable()
{
    using C = cClassesSettingSet;
    static const SettingsTable<C> table = {
        paletteField("ColorSchemeName", &C::m_ColorSchemeName, &C::m_confRootDir, &completeClassesPalette),
    };
    return table;
}

void cClassesSettingSet::GetSettingsDetails(QString name)
{
    const QString group = beginRead(name);
    SettingsCopy iniFile(m_IniFileName);
    QSettings& ini = iniFile.settings();
    ini.beginGroup(group);
    settingsTable().read(*this, ini);
}

void cClassesSettingSet::AddUserSettingsDetails(QString name)
{
    writeUserSet(name, [this](QSettings& ini) { settingsTable().write(*this, ini); });
}

void cClassesSettingSet::ApplySettingToWidget()
{
    emit publishClassesCurrentSettings(m_CurrentSet, m_ColorSchemeName);
}

void cClassesSettingSet::getClassesSettingsValues(QString name, QString paletteFile)
{
    if (!beginSave(name))
        return;
    // Reached only once beginSave has accepted the name; a refusal leaves the member as it was.
    m_ColorSchemeName = paletteFile;
    finishSave(name);
}
