#pragma once
// The "GeneralSettings" kind: the values of all other kinds in one set. Its elevation start
// and range are whole numbers like the elevation kind's; its palette names are kept as
// stored (not completed). GUI thread only.
#include "SettingsManager/SettingsSet.h"

struct SGeneralSettingsValues {
    qint32 pointSize = 0;
    bool fixedState = false;
    bool autoState = false;
    qint32 brightness = 0;
    QString classesPalette;
    QString elevationPalette;
    bool elevationSmooth = false;
    qint32 elevationStart = 0;
    qint32 elevationRange = 0;
    QString intensityPalette;
    bool intensitySmooth = false;
    double intensityStart = 0.0;
    double intensityRange = 0.0;
    qint32 mixRgb = 0;
    qint32 mixIntensity = 0;
    qint32 mixElevation = 0;
    qint32 mixClassification = 0;
    qint32 placemarksWeight = 0;
    QColor placemarksColor;
    qint32 trajectoriesWeight = 0;
    QColor trajectoriesColor;
    bool trajectoryChange = false;
};

class cGeneralSettingSet : public cSettingsSet {
    Q_OBJECT
public:
    static constexpr const char* kKindId = "GeneralSettings";

    cGeneralSettingSet(const QString& iniFileName, const QString& confRootDir,
                       QObject* parent = nullptr);

    void GetSettingsDetails(QString name) override;
    void AddUserSettingsDetails(QString name) override;
    void ApplySettingToWidget() override;

    const SGeneralSettingsValues& values() const { return m_values; }

public slots:
    // Elevation start and range are cut toward zero.
    void getGeneralSettingsValues(QString name, qint32 pointSize, bool fixedState, bool autoState,
                                  qint32 brightness, QString elevationPalette,
                                  double elevationStart, double elevationRange,
                                  bool elevationSmooth, QString intensityPalette,
                                  double intensityStart, double intensityRange,
                                  bool intensitySmooth, QString classesPalette, qint32 mixRgb,
                                  qint32 mixElevation, qint32 mixIntensity,
                                  qint32 mixClassification, qint32 trajectoriesWeight,
                                  QColor trajectoriesColor, bool trajectoryChange,
                                  qint32 placemarksWeight, QColor placemarksColor);

private:
    SGeneralSettingsValues m_values;
};
