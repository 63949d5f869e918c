#pragma once
// One kind of display settings set (global, intensity, elevation, classes, mix,
// trajectories, photo placemarks, general) kept in VexalViewer.ini: the lists of
// predefined and user set names, the current set, and the listing, saving and deleting
// common to every kind. Each kind derives from it, holds its values and reads, writes and
// publishes them. The file is opened afresh for every read and write. GUI thread only.
#include "Common/GeometryStructs.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QSettings;
template <class Owner>
class SettingsTable;

class cSettingsSet : public QObject {
    Q_OBJECT
public:
    // Reads the lists; the current set is the first predefined name, else the first user
    // name, else empty. `confRootDir` is the palette directory, ending with "/".
    cSettingsSet(const QString& kindId, const QString& iniFileName, const QString& confRootDir,
                 QObject* parent = nullptr);

    // The lists as the file holds them now (absent keys: empty lists).
    void ReadSettingsList();
    // Appends a user name to the user list and writes the list; predefined names change nothing.
    void SaveCurrentSet(const QString& name);
    // Deletes a user set (every occurrence in the list, and its keys). Without a replacement
    // the first predefined set becomes current and is read, listed and published. A
    // predefined name is reloaded and republished; any other name does nothing.
    void DeleteCurrentSet(const QString& name, bool replacementFollows);
    // Publishes the combo list of the kind and its current set name.
    void GenerateSettingsSetList();

    // The kind's own part: read a set (an empty name is the current set) and make it
    // current, write the values held under a user set, publish the values held.
    virtual void GetSettingsDetails(QString name) = 0;
    virtual void AddUserSettingsDetails(QString name) = 0;
    virtual void ApplySettingToWidget() = 0;

    const QString& kindId() const { return m_IniDataId; }
    const QString& iniFileName() const { return m_IniFileName; }
    const QString& currentSet() const { return m_CurrentSet; }
    const QStringList& predefinedSets() const { return m_PredefinedSettingsList; }
    const QStringList& userSets() const { return m_UserSettingsList; }

    // The file layout.
    static QString predefinedListKey(const QString& kindId);
    static QString userListKey(const QString& kindId);
    static QString predefinedGroup(const QString& kindId, const QString& name);
    static QString userGroup(const QString& kindId, const QString& name);

    // A set name is a part of an INI group name: a '/' or '\' would nest one set inside
    // another, so that deleting "a" also removed "a/b". Empty text when the name is
    // acceptable, else the reason to show.
    static QString rejectSetName(const QString& name);

    // Untranslated list items the dock recognises.
    static constexpr const char* kSeparator = "VexalSeparator";
    static constexpr const char* kSaveCommand = "Save current settings";
    static constexpr const char* kDeleteCommand = "Delete current settings";

signals:
    void publishGlobalCurrentSettings(QString, qint32, bool, bool, qint32, double);
    void publishIntensityCurrentSettings(QString, double, double, SRGBA, SRGBA);
    void publishElevationCurrentSettings(QString, QString, bool, double, double);
    void publishClassesCurrentSettings(QString, QString);
    void publishMixCurrentSettings(QString, qint32, qint32, qint32, qint32);
    void publishTrajectoriesCurrentSettings(QString, qint32, QColor, bool);
    void publishPPlacemarksCurrentSettings(QString, qint32, QColor);
    void publishGeneralCurrentSettings(QString, qint32, bool, bool, qint32, QString, bool, double,
                                       double, QString, bool, double, double, QString, qint32,
                                       qint32, qint32, qint32, qint32, QColor, bool, qint32, QColor);
    void publishSettingsSetList(QString, QStringList);
    void publishCurrentSetName(QString, QString);
    // A save refused because of the name (see rejectSetName): kind id and the reason.
    void publishSaveRefused(QString, QString);

protected:
    // Steps of every save slot before the values are stored: the name becomes current and
    // false is returned for a predefined name (never overwritten, nothing written) or a
    // rejected one (nothing changes; publishSaveRefused is emitted).
    bool beginSave(const QString& name);
    // Steps after the values are stored: replace the user set of that name, write it, list
    // the kind again, and read back and publish what was stored.
    void finishSave(const QString& name);
    // Makes `name` current (empty: the current one) and returns the group to read it from.
    QString beginRead(const QString& name);
    // Writes the values of the user set `name`: `write` runs inside the set's group.
    void writeUserSet(const QString& name, const std::function<void(QSettings&)>& write);

    QStringList m_PredefinedSettingsList;
    QStringList m_UserSettingsList;
    QString m_IniFileName;
    QString m_IniDataId;
    QString m_CurrentSet;
    QString m_confRootDir;

private:
    void writeUserList(QSettings& ini) const;
    // The file is replaced by a copy read back whole first, so that a full disk never leaves
    // it cut short; a failure is published as a refused save. The built-in sets (a resource)
    // keep what is written in memory for this run, as QSettings does. While a save collects
    // its steps (m_steps), `write` is kept for the save's one write instead.
    bool writeIni(std::function<void(QSettings&)> write);

    // The steps of the save under way: the old set's removal, the list and the values go
    // into the file together or not at all.
    std::optional<std::vector<std::function<void(QSettings&)>>> m_steps;
};
