#pragma once
// The one entry point to the display settings sets: owns one object of each kind,
// forwards their lists, current names and values, and takes the dock's requests (list,
// select, save, delete) by section id, which is the kind id. GUI thread only; the
// display-options dock owns it.
#include "SettingsManager/ClassesSettingSet.h"
#include "SettingsManager/ElevationSettingSet.h"
#include "SettingsManager/GeneralSettingSet.h"
#include "SettingsManager/GlobalSettingsDetails.h"
#include "SettingsManager/IntensitySettingsSet.h"
#include "SettingsManager/MixSettingSet.h"
#include "SettingsManager/PPlacemarksSettingSet.h"
#include "SettingsManager/TrajectoriesSettingSet.h"

class INotifier;

class cInitSettingsManager : public QObject {
    Q_OBJECT
public:
    // The sets file and palette directory of the application state's user data directory.
    // Warnings go to `notifier` (a warning box titled with the application's name).
    explicit cInitSettingsManager(INotifier& notifier, QObject* parent = nullptr);
    // `confRootDir` is the palette directory, ending with "/".
    cInitSettingsManager(const QString& iniFileName, const QString& confRootDir,
                         INotifier& notifier, QObject* parent = nullptr);

    static QString defaultIniFileName();

    cClassesSettingSet& classesSet() { return m_classes; }
    cElevationSettingSet& elevationSet() { return m_elevation; }
    cGeneralSettingSet& generalSet() { return m_general; }
    cIntensitySettingsSet& intensitySet() { return m_intensity; }
    cMixSettingSet& mixSet() { return m_mix; }
    cPPlacemarksSettingSet& pplacemarksSet() { return m_pplacemarks; }
    cTrajectoriesSettingSet& trajectoriesSet() { return m_trajectories; }
    cGlobalSettingsDetails& globalSet() { return m_global; }

public slots:
    void getSettingsComboRequest();
    void getSettingsComboRequest(QString sectionId);
    void getSettingsComboUpdate(QString sectionId, QString setName);
    void getDeleteRequest(QString sectionId);

    void getGlobalSettingsSet(QString name, qint32 pointSize, bool fixedState, bool autoState,
                              qint32 brightness, double cloudDetail);
    void getIntensitySettingsSet(QString name, double start, double range, SRGBA minColor,
                                 SRGBA maxColor);
    void getElevationSettingsSet(QString name, QString paletteFile, bool smooth, double start,
                                 double range);
    void getClassesSettingsSet(QString name, QString paletteFile);
    void getMixSettingsSet(QString name, qint32 rgb, qint32 intensity, qint32 elevation,
                           qint32 classification);
    void getTrajectoriesSettingsSet(QString name, qint32 weight, QColor color, bool changeColor);
    void getPhotoPlacemarksSettingsSet(QString name, qint32 weight, QColor color);
    // Arguments in the order of publishGeneralCurrentSettings (smooth flag before start and range).
    void getGeneralSettingsSet(QString name, qint32 pointSize, bool fixedState, bool autoState,
                               qint32 brightness, QString elevationPalette, bool elevationSmooth,
                               double elevationStart, double elevationRange,
                               QString intensityPalette, bool intensitySmooth,
                               double intensityStart, double intensityRange,
                               QString classesPalette, qint32 mixRgb, qint32 mixElevation,
                               qint32 mixIntensity, qint32 mixClassification,
                               qint32 trajectoriesWeight, QColor trajectoriesColor,
                               bool trajectoryChange, qint32 placemarksWeight,
                               QColor placemarksColor);

signals:
    void publishGlobalCurrentSettings(QString, qint32, bool, bool, qint32, double);
    void publishIntensityCurrentSettings(QString, double, double, SRGBA, SRGBA);
    void publishElevationCurrentSettings(QString, QString, bool, double, double);
    void publishClassesCurrentSettings(QString, QString);
    void publishMixCurrentSettings(QString, qint32, qint32, qint32, qint32);
    void publishTrajectoriesCurrentSettings(QString, qint32, QColor, bool);
    void publishPPlacemarksCurrentSettings(QString, qint32, QColor);
    void publishCurrentSetName(QString, QString);
    void publishComboBoxSettingsList(QString, QStringList);
    // A save refused because of the set name: kind id and the reason (also shown as a warning).
    void publishSaveRefused(QString, QString);

private slots:
    void warnSaveRefused(QString kindId, QString reason);

private:
    void connectForwarding();
    void warn(const QString& text);
    // The kind of the section id among the seven that can be selected and deleted; null
    // for "GeneralSettings" and unknown ids.
    cSettingsSet* selectableKind(const QString& sectionId);
    cSettingsSet* anyKind(const QString& sectionId);

    // The sets file as the sets use it (before them: they read it when they are made).
    static QString usableIniFile(const QString& iniFileName, INotifier& notifier);
    // The shipped sets, built into the program (a read-only resource).
    static QString builtInIniFile();
    // True when a sets file holds any setting at all (an empty or a binary file holds none).
    static bool holdsSets(const QByteArray& iniText);

    INotifier& m_notifier;
    const QString m_iniFile;
    cClassesSettingSet m_classes;
    cElevationSettingSet m_elevation;
    cGeneralSettingSet m_general;
    cIntensitySettingsSet m_intensity;
    cMixSettingSet m_mix;
    cPPlacemarksSettingSet m_pplacemarks;
    cTrajectoriesSettingSet m_trajectories;
    cGlobalSettingsDetails m_global;
};
