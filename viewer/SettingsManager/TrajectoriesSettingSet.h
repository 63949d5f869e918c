#pragma once
// The "TrajectoriesSettings" kind: line weight, colour (as "r,g,b" text) and whether the
// colour changes along the trajectory. GUI thread only.
#include "SettingsManager/SettingsSet.h"

class cTrajectoriesSettingSet : public cSettingsSet {
    Q_OBJECT
public:
    static constexpr const char* kKindId = "TrajectoriesSettings";

    cTrajectoriesSettingSet(const QString& iniFileName, const QString& confRootDir,
                            QObject* parent = nullptr);

    void GetSettingsDetails(QString name) override;
    void AddUserSettingsDetails(QString name) override;
    void ApplySettingToWidget() override;

    qint32 weightValue() const { return m_WeightValue; }
    QColor buttonColor() const { return m_ButtonColor; }
    bool trajectoryChangeColor() const { return m_TrajectoryChangeColor; }

public slots:
    void getTrajectoriesSettingsValues(QString name, qint32 weight, QColor color, bool changeColor);

private:
    // The kind's keys, read from and written into a set's group.
    static const SettingsTable<cTrajectoriesSettingSet>& settingsTable();

    qint32 m_WeightValue = 0;
    QColor m_ButtonColor;
    bool m_TrajectoryChangeColor = false;
};
