#pragma once
// The "GlobalSettings" kind: point size, fixed or automatic size, brightness and detail.
// GUI thread only.
#include "SettingsManager/SettingsSet.h"

class cGlobalSettingsDetails : public cSettingsSet {
    Q_OBJECT
public:
    static constexpr const char* kKindId = "GlobalSettings";
    static constexpr double kDefaultCloudDetail = 70.0;

    cGlobalSettingsDetails(const QString& iniFileName, const QString& confRootDir,
                           QObject* parent = nullptr);

    void GetSettingsDetails(QString name) override;
    void AddUserSettingsDetails(QString name) override;
    void ApplySettingToWidget() override;

    qint32 pointSize() const { return m_globalPointSize; }
    bool fixedState() const { return m_globalFixedState; }
    bool autoState() const { return m_globalAutoState; }
    qint32 cloudBrightness() const { return m_globalCloudBrightness; }
    double cloudDetail() const { return m_cloudDetail; }

public slots:
    void getGlobalSettingsValues(QString name, qint32 pointSize, bool fixedState, bool autoState,
                                 qint32 brightness, double cloudDetail);

private:
    // The kind's keys, read from and written into a set's group.
    static const SettingsTable<cGlobalSettingsDetails>& settingsTable();

    qint32 m_globalPointSize = 0;
    bool m_globalFixedState = false;
    bool m_globalAutoState = false;
    qint32 m_globalCloudBrightness = 0;
    double m_cloudDetail = 0.0;
};
