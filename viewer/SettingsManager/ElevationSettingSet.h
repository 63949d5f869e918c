#pragma once
// The "ElevationSettings" kind: elevation palette file, smooth colours, and the start and
// range kept as whole numbers. GUI thread only.
#include "SettingsManager/SettingsSet.h"

class cElevationSettingSet : public cSettingsSet {
    Q_OBJECT
public:
    static constexpr const char* kKindId = "ElevationSettings";

    cElevationSettingSet(const QString& iniFileName, const QString& confRootDir,
                         QObject* parent = nullptr);

    void GetSettingsDetails(QString name) override;
    void AddUserSettingsDetails(QString name) override;
    void ApplySettingToWidget() override;

    const QString& colorSchemeName() const { return m_ColorSchemeName; }
    bool smoothColors() const { return m_SmoothColorsSwitch; }
    qint32 startValue() const { return m_StartSpinValue; }
    qint32 rangeValue() const { return m_RangeSpinValue; }

public slots:
    // Start and range are cut toward zero.
    void getElevationSettingsValues(QString name, QString paletteFile, bool smooth, double start,
                                    double range);

private:
    // The kind's keys, read from and written into a set's group.
    static const SettingsTable<cElevationSettingSet>& settingsTable();

    QString m_ColorSchemeName;
    bool m_SmoothColorsSwitch = false;
    qint32 m_StartSpinValue = 0;
    qint32 m_RangeSpinValue = 0;
};
