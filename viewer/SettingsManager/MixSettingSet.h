#pragma once
// The "MixSettings" kind: the four weights of the mixed display mode. GUI thread only.
#include "SettingsManager/SettingsSet.h"

class cMixSettingSet : public cSettingsSet {
    Q_OBJECT
public:
    static constexpr const char* kKindId = "MixSettings";

    cMixSettingSet(const QString& iniFileName, const QString& confRootDir, QObject* parent = nullptr);

    void GetSettingsDetails(QString name) override;
    void AddUserSettingsDetails(QString name) override;
    void ApplySettingToWidget() override;

    qint32 rgbValue() const { return m_RGBValue; }
    qint32 intensityValue() const { return m_IntensityValue; }
    qint32 elevationValue() const { return m_ElevationValue; }
    qint32 classificationValue() const { return m_ClassificationValue; }

public slots:
    void getMixSettingsValues(QString name, qint32 rgb, qint32 intensity, qint32 elevation,
                              qint32 classification);

private:
    // The kind's keys, read from and written into a set's group.
    static const SettingsTable<cMixSettingSet>& settingsTable();

    qint32 m_RGBValue = 0;
    qint32 m_IntensityValue = 0;
    qint32 m_ElevationValue = 0;
    qint32 m_ClassificationValue = 0;
};
