#pragma once
// "Application settings": edits a snapshot of the application settings (cache folder and
// what happens to it at exit, conversion threads, free-space warning, noise, autoscale,
// mouse wheel, camera angle, default coordinate system, log). The thread count and the
// load-to-memory switch act at once; the rest reaches the application state only when
// the caller applies the accepted snapshot. Settings on pages that are not shown pass
// through their controls, so they come back within the controls' ranges. GUI thread only.
#include "DisplayOptions/Dialogs/AppSettings.h"

#include <QDialog>

class IDisplayDialogs;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(IDisplayDialogs& dialogs, QWidget* parent = nullptr);

    // Accepted closes only when the controls' values are acceptable.
    void done(int r) override;

    AppSettings sett;

    // The controls, for the flows that drive them.
    QLineEdit* editCacheDir;
    QPushButton* pbSelCache;
    QComboBox* comboCache;
    QSpinBox* maxCacheThread;
    QSpinBox* cacheWarningGB;
    QCheckBox* defaultRamCB;
    QCheckBox* cbIgnoreNoise;
    QCheckBox* cbAutoScaleElev;
    QCheckBox* cbMouseWheelInverted;
    QSpinBox* spinBoxCameraAngle;
    QCheckBox* cbUseDefaultCS;
    QLineEdit* editDefaultCS;
    QPushButton* pbSelCS;
    QCheckBox* cbUseLog;
    QLineEdit* editLogFileName;
    QPushButton* pbSelLog;
    QSpinBox* spinNoisePtsBorder;
    QTabWidget* tabWidget;
    QCheckBox* cdDrawIntensityBeyondAutoScale;
    QSpinBox* spinNoiseInterval;
    QDoubleSpinBox* spinNoisePercent;
    QCheckBox* cbMouseMoveInverted;
    QDoubleSpinBox* dblSpinWMS_ScaleMax;
    QDoubleSpinBox* dblSpinWMS_ScaleMin;
    QLineEdit* editWMSCacheDir;
    QPushButton* pbSelCache_3;
    QSpinBox* spinWMSCacheDays;
    QSpinBox* spinWMSCacheSize;
    QSpinBox* spinMissionTreeTimeStep;
    QDoubleSpinBox* spinMissionTreeXYStep;
    QCheckBox* checkBoxOpenImage;

public slots:
    void changeThreadValue(int countThread);
    void on_pbSelCache_clicked();
    void on_pbSelCS_clicked();
    void on_pbSelCache_3_clicked();
    void on_pbSelLog_clicked();
    void on_defaultRamCB_stateChanged(int state);

private:
    void buildForm();
    bool ControlsToData();
    void DataToControls();

    IDisplayDialogs& m_dialogs;
    int defaultEPSGCode = 0;
};
