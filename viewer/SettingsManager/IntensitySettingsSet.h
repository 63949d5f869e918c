#pragma once
// The "IntensitySettings" kind: intensity start and range and the two end colours, the
// colours kept as integer colours. GUI thread only.
#include "SettingsManager/SettingsSet.h"

class cIntensitySettingsSet : public cSettingsSet {
    Q_OBJECT
public:
    static constexpr const char* kKindId = "IntensitySettings";
    // Used for both colours when a set has no "MinColor".
    static SRGBA defaultMinColor() { return SRGBA(196, 196, 196, 255); }
    static SRGBA defaultMaxColor() { return SRGBA(26, 26, 26, 255); }

    cIntensitySettingsSet(const QString& iniFileName, const QString& confRootDir,
                          QObject* parent = nullptr);

    void GetSettingsDetails(QString name) override;
    void AddUserSettingsDetails(QString name) override;
    void ApplySettingToWidget() override;

    double startValue() const { return m_StartSpinValue; }
    double rangeValue() const { return m_RangeSpinValue; }
    SRGBA minColor() const { return m_minColor; }
    SRGBA maxColor() const { return m_maxColor; }

public slots:
    void getIntensitySettingsValues(QString name, double start, double range, SRGBA minColor,
                                    SRGBA maxColor);

private:
    double m_StartSpinValue = 0.0;
    double m_RangeSpinValue = 0.0;
    SRGBA m_minColor{0, 0, 0, 0};
    SRGBA m_maxColor{0, 0, 0, 0};
};
