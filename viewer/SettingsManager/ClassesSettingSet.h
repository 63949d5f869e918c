#pragma once
// The "ClassesSettings" kind: the class palette file. GUI thread only.
#include "SettingsManager/SettingsSet.h"

class cClassesSettingSet : public cSettingsSet {
    Q_OBJECT
public:
    static constexpr const char* kKindId = "ClassesSettings";

    cClassesSettingSet(const QString& iniFileName, const QString& confRootDir,
                       QObject* parent = nullptr);

    void GetSettingsDetails(QString name) override;
    void AddUserSettingsDetails(QString name) override;
    void ApplySettingToWidget() override;

    const QString& colorSchemeName() const { return m_ColorSchemeName; }

public slots:
    void getClassesSettingsValues(QString name, QString paletteFile);

private:
    // The kind's keys, read from and written into a set's group.
    static const SettingsTable<cClassesSettingSet>& settingsTable();

    QString m_ColorSchemeName;
};
