#include "SettingsManager/SettingsSet.h"

#include "Common/FileReplace.h"
#include "Common/SettingsCopy.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
QString trSet(const char* text)
{
    return QCoreApplication::translate("cSettingsSet", text);
}

// Removes the keys of one group but not its child groups: a hand-made set "a/b" lives
// inside the group of "a" and must survive the deletion of "a".
void removeGroupKeys(QSettings& ini, const QString& group)
{
    ini.beginGroup(group);
    const QStringList keys = ini.childKeys();
    for (const QString& key : keys)
        ini.remove(key);
    ini.endGroup();
}
} // namespace

cSettingsSet::cSettingsSet(const QString& kindId, const QString& iniFileName,
                           const QString& confRootDir, QObject* parent)
    : QObject(parent), m_IniFileName(iniFileName), m_IniDataId(kindId), m_confRootDir(confRootDir)
{
    ReadSettingsList();
    if (!m_PredefinedSettingsList.isEmpty())
        m_CurrentSet = m_PredefinedSettingsList.first();
    else if (!m_UserSettingsList.isEmpty())
        m_CurrentSet = m_UserSettingsList.first();
}

QString cSettingsSet::predefinedListKey(const QString& kindId)
{
    return QStringLiteral("PredefinedSettingsList/") + kindId;
}

QString cSettingsSet::userListKey(const QString& kindId)
{
    return QStringLiteral("UserSettingsList/") + kindId;
}

QString cSettingsSet::predefinedGroup(const QString& kindId, const QString& name)
{
    return QStringLiteral("PredefinedSettingsList-") + kindId + QLatin1Char('-') + name;
}

QString cSettingsSet::userGroup(const QString& kindId, const QString& name)
{
    return QStringLiteral("UserSettingsList-") + kindId + QLatin1Char('-') + name;
}

QString cSettingsSet::rejectSetName(const QString& name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QCoreApplication::translate(
                   "cSettingsSet",
                   "The settings set name \"%1\" contains \"/\" or \"\\\". Please choose a name without them.")
            .arg(name);
    return QString();
}

void cSettingsSet::ReadSettingsList()
{
    SettingsCopy iniFile(m_IniFileName);
    QSettings& ini = iniFile.settings();
    m_PredefinedSettingsList = ini.value(predefinedListKey(m_IniDataId)).toStringList();
    m_UserSettingsList = ini.value(userListKey(m_IniDataId)).toStringList();
}

void cSettingsSet::writeUserList(QSettings& ini) const
{
    ini.setValue(userListKey(m_IniDataId), m_UserSettingsList);
}

void cSettingsSet::SaveCurrentSet(const QString& name)
{
    if (m_PredefinedSettingsList.contains(name)) {
        qDebug() << "A predefined set is not saved";
        return;
    }
    qDebug() << "Saving the set" << name;
    DeleteCurrentSet(name, true);
    m_UserSettingsList.append(name);
    writeIni([this](QSettings& ini) { writeUserList(ini); });
}

void cSettingsSet::writeUserSet(const QString& name, const std::function<void(QSettings&)>& write)
{
    writeIni([group = userGroup(m_IniDataId, name), write](QSettings& ini) {
        ini.beginGroup(group);
        write(ini);
        ini.endGroup();
    });
}

bool cSettingsSet::writeIni(std::function<void(QSettings&)> write)
{
    if (m_steps) {
        m_steps->push_back(std::move(write));
        return true;
    }
    if (!QFileInfo(m_IniFileName).isNativePath()) {
        QSettings ini(m_IniFileName, QSettings::IniFormat);
        write(ini);
        return true;
    }
    QString why;
    if (FileReplace::writeSettings(m_IniFileName, write, &why))
        return true;
    emit publishSaveRefused(m_IniDataId, trSet("The settings sets could not be saved to %1: %2")
                                             .arg(QDir::toNativeSeparators(m_IniFileName), why));
    return false;
}

void cSettingsSet::DeleteCurrentSet(const QString& name, bool replacementFollows)
{
    if (m_PredefinedSettingsList.contains(name)) {
        GetSettingsDetails(m_CurrentSet);
        GenerateSettingsSetList();
        ApplySettingToWidget();
        return;
    }
    if (!m_UserSettingsList.contains(name))
        return;

    m_UserSettingsList.removeAll(name);
    writeIni([this, group = userGroup(m_IniDataId, name)](QSettings& ini) {
        removeGroupKeys(ini, group);
        ini.remove(userListKey(m_IniDataId));
        writeUserList(ini);
    });
    if (replacementFollows)
        return;
    m_CurrentSet = m_PredefinedSettingsList.isEmpty() ? QString() : m_PredefinedSettingsList.first();
    GetSettingsDetails(m_CurrentSet);
    GenerateSettingsSetList();
    ApplySettingToWidget();
}

void cSettingsSet::GenerateSettingsSetList()
{
    ReadSettingsList();
    QStringList list = m_PredefinedSettingsList;
    list << trSet(kSeparator) << m_UserSettingsList << trSet(kSeparator) << trSet(kSaveCommand)
         << trSet(kDeleteCommand);
    qDebug() << m_IniDataId << "::" << list;
    qDebug() << m_CurrentSet;
    emit publishSettingsSetList(m_IniDataId, list);
    emit publishCurrentSetName(m_IniDataId, m_CurrentSet);
}

bool cSettingsSet::beginSave(const QString& name)
{
    const QString reason = rejectSetName(name);
    if (!reason.isEmpty()) {
        qWarning() << m_IniDataId << reason;
        emit publishSaveRefused(m_IniDataId, reason);
        return false;
    }
    m_CurrentSet = name;
    return !m_PredefinedSettingsList.contains(name);
}

void cSettingsSet::finishSave(const QString& name)
{
    m_steps.emplace();
    DeleteCurrentSet(name, true);
    SaveCurrentSet(name);
    AddUserSettingsDetails(name);
    const std::vector<std::function<void(QSettings&)>> steps = std::move(*m_steps);
    m_steps.reset();
    if (!writeIni([&steps](QSettings& ini) {
            for (const auto& step : steps)
                step(ini);
        })) {
        // Nothing was saved: the lists are again those of the file, the values those shown.
        ReadSettingsList();
        GenerateSettingsSetList();
        return;
    }
    GenerateSettingsSetList();
    GetSettingsDetails(name);
    ApplySettingToWidget();
}

QString cSettingsSet::beginRead(const QString& name)
{
    const QString setName = name.isEmpty() ? m_CurrentSet : name;
    m_CurrentSet = setName;
    return m_PredefinedSettingsList.contains(setName) ? predefinedGroup(m_IniDataId, setName)
                                                      : userGroup(m_IniDataId, setName);
}
