#pragma once
// The "PPlacemarksSettings" kind: weight and colour (as "r,g,b" text) of photo placemarks.
// GUI thread only.
#include "SettingsManager/SettingsSet.h"

class cPPlacemarksSettingSet : public cSettingsSet {
    Q_OBJECT
public:
    static constexpr const char* kKindId = "PPlacemarksSettings";

    cPPlacemarksSettingSet(const QString& iniFileName, const QString& confRootDir,
                           QObject* parent = nullptr);

    void GetSettingsDetails(QString name) override;
    void AddUserSettingsDetails(QString name) override;
    void ApplySettingToWidget() override;

    qint32 weightValue() const { return m_WeightValue; }
    QColor buttonColor() const { return m_ButtonColor; }

public slots:
    void getPPlacemarksSettingsValues(QString name, qint32 weight, QColor color);

private:
    // The kind's keys, read from and written into a set's group.
    static const SettingsTable<cPPlacemarksSettingSet>& settingsTable();

    qint32 m_WeightValue = 0;
    QColor m_ButtonColor;
};
