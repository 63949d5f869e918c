#pragma once
// The "Display Options" dock: point size and its mode, brightness, detail, stereo parallax,
// the scene switches, the intensity ramp, the elevation and class palettes, the mix
// weights and the model's detail, light and wireframe. Every change is published at once
// to the per-view display settings for every listed view and mirrored into the display
// configuration (appstate.config); the dock keeps no display state that the drawing reads.
// Its values are grouped into named sets (the settings-set manager it owns), its palettes
// are held by its palette manager and edited in its palette editor.
//
// The class is spread over files: DisplayOptions.cpp (construction, section updates, views,
// light and scene), DisplayOptionsPalettes.cpp (schemes, palettes and their editor) and
// DisplayOptionsSets.cpp (the set combo boxes and their naming mode). GUI thread only.
#include "DisplayOptions/Dialogs/DisplayOptionsForm.h"
#include "SettingsManager/InitSettingsManager.h"
#include "SettingsManager/PaletteManager.h"

#include <QDockWidget>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class IDisplayDialogs;
class IDisplayViews;
class INotifier;
class paletteeditor;
class QComboBox;
class QListWidgetItem;

// What the dock is made with. The sets file and palette folder default to the user's.
struct DisplayOptionsSetup {
    IDisplayViews* views = nullptr; // null until the views exist: light and parallax wait
    IDisplayDialogs* dialogs = nullptr;
    INotifier* notifier = nullptr;
    QString setsFile;
    QString paletteDir;
};

class DisplayOptions : public QDockWidget {
    Q_OBJECT
public:
    explicit DisplayOptions(const DisplayOptionsSetup& setup, QWidget* parent = nullptr);
    ~DisplayOptions() override;

    void setViews(IDisplayViews* views) { m_views = views; }
    DisplayOptionsForm& form() { return ui; }
    cInitSettingsManager& settingsManager() { return m_SettingsManager; }
    cPaletteManager& paletteManager() { return m_PaletteManager; }
    paletteeditor& paletteEditor() { return *m_PaletteEditor; }
    // Every listed view, checked or not, ascending.
    QList<int> activeViews() const { return m_ViewIdToEnable_Map.keys(); }
    bool isNamingMode() const { return m_isSaveModeOn; }
    SRGBA bottomColor() const { return minIntensColor; }
    SRGBA topColor() const { return maxIntensColor; }

signals:
    void publishSettingsSetComboChange(QString section, QString name);
    void publishActiveViewsList(QList<int> views);
    void publishGlobalSettingsSet_Update(QList<int> views, qint32 pointSize, bool fixed, bool automatic,
                                         qint32 brightness, double detail);
    void publishIntensitySettingsSet_Update(QList<int> views, double start, double range, SRGBA bottom, SRGBA top);
    void publishElevationSettingsSet_Update(QList<int> views, QString scheme, bool smooth, double start, double span);
    void publishClassesSettingsSet_Update(QList<int> views, QString scheme);
    void publishMixSettingsSet_Update(QList<int> views, qint32 rgb, qint32 intensity, qint32 elevation,
                                      qint32 classification);
    void publishGlobalSettingsSet_Save(QString name, qint32 pointSize, bool fixed, bool automatic, qint32 brightness,
                                       double detail);
    void publishIntensitySettingsSet_Save(QString name, double start, double range, SRGBA bottom, SRGBA top);
    void publishElevationSettingsSet_Save(QString name, QString scheme, bool smooth, double start, double span);
    void publishClassesSettingsSet_Save(QString name, QString scheme);
    void publishMixSettingsSet_Save(QString name, qint32 rgb, qint32 intensity, qint32 elevation,
                                    qint32 classification);
    void publishMixSettingsSet_Init(QList<int> views, qint32 rgb, qint32 intensity, qint32 elevation,
                                    qint32 classification);
    void publishGlobalSettingsSet_Init(QList<int> views, qint32 pointSize, bool fixed, bool automatic,
                                       qint32 brightness, double detail);
    void publishDeleteRequest(QString section);
    void publishDisplayMode(QList<int> views, DisplayMode mode);
    void publishIntensityPalette_Update(colorEntries entries);
    void publishIntensityMinMax_Update(SRGBA bottom, SRGBA top);
    void publishElevationPalette_Update(colorEntries entries);
    void publishClassesPalette_Update(colorEntries entries);
    void requestIntensityAutoscale();
    void requestElevationAutoscale();
    void publishBBoxDisplayRequest(bool show);
    void publishVexalBBoxDisplayRequest(bool show);
    void publishModelWireframeDisplayRequest(bool show);
    void publishCubeDisplayRequest(bool show);
    void publishAxesDisplayRequest(bool show);

public slots:
    // --- sets (DisplayOptionsSets.cpp) ---
    void populateComboSettingsList(QString section, QStringList list);
    void getSettingsRequest(QString section);
    void getGlobalSettingsRequest();
    void getIntensitySettingsRequest();
    void getElevationSettingsRequest();
    void getClassesSettingsRequest();
    void getMixSettingsRequest();
    void setCurrentCBoxValue(QString section, QString name);
    void getEscapeSignal();

    // --- section updates ---
    void getGlobalSettingsRequest_forUpdate();
    void getIntensitySettingsRequest_forUpdate();
    void getElevationSettingsRequest_forUpdate();
    void getClassesSettingsRequest_forUpdate();
    void getMixSettingsRequest_forUpdate();

    // --- values shown from outside: each publishes its section once ---
    void populateGlobalSettingsWidgets(QString setName, qint32 pointSize, bool fixed, bool automatic,
                                       qint32 brightness, double detail);
    void populateIntensitySettingsWidgets(QString setName, double start, double range, SRGBA minColor,
                                          SRGBA maxColor);
    void populateIntensitySettingsRangeWidgets(double start, double range);
    void populateElevationSettingsWidgets(QString setName, QString schemeFile, bool smooth, double start,
                                          double span);
    void populateElevationSettingsRangeWidgets(double start, double span);
    void populateClassesSettingsWidgets(QString setName, QString schemeFile);
    void populateMixSettingsWidgets(QString setName, qint32 rgb, qint32 intensity, qint32 elevation,
                                    qint32 classification);

    // --- palettes (DisplayOptionsPalettes.cpp) ---
    void publishUpdatePaletteSignal();
    void getIntensitySchemeLoad_forUpdate();
    void getElevationSchemeLoad_forUpdate();
    void getClassesSchemeLoad_forUpdate();
    void openElevationPaletteDialog();
    void openClassificationPaletteDialog();
    void openIntensityPaletteDialog();
    void openPaletteDialog(QString group);
    void updatePaletteFileName(QString fileName);

    // --- views ---
    void getViewSectionUpdate(QMap<int, QString> views);
    void recordListItemUpdate();
    void updateListItemStatus(QListWidgetItem* item);

    void getExternalPointCloudSizeUpdate(quint32 step);
    void publishInitTrajectoriesAndPPlacemarksValues();

private slots:
    void changeGlobalSetCombo(QString text);
    void changeIntensitySetCombo(QString text);
    void changeElevationSetCombo(QString text);
    void changeClassesSetCombo(QString text);
    void changeMixSetCombo(QString text);
    void changeGeneralSetCombo(QString text);
    void cancelSaveModeStatus();
    void changeDisplayModeComboBox(QString text);
    void reloadElevationPalette(QString fileName);
    void reloadIntensityPalette(QString fileName);
    void reloadClassificationPalette(QString fileName);
    void on_checkBShowHaircross_clicked();
    void on_angleSpinBox_valueChanged(int value);
    void on_azimuthSpinBox_valueChanged(int value);
    void on_minColorButton_clicked();
    void on_maxColorButton_clicked();
    void on_hSliderGlobalCloudDetail_actionTriggered(int action);
    void on_angleSlider_sliderMoved(int position);
    void on_azimuthSlider_sliderMoved(int position);
    void on_hSliderModelDetail_valueChanged(int value);
    void on_hSliderParallax_sliderMoved(int position);

private:
    void connectControls();
    void connectSets();
    void connectPalettes();
    void restyleColorButtons();
    // The set protocol (DisplayOptionsSets.cpp).
    void populateComboBoxList(QComboBox* combo, const QStringList& list);
    void comboBoxUpdateEvent(const QString& text, QComboBox* combo, const QString& section);
    void setComboBoxToSaveMode(QComboBox* combo, bool on);
    QComboBox* sectionCombo(const QString& section) const;
    void changeSetCombo(const QString& section, const QString& text);
    // Palettes: reads `fileName` as the palette of `type`; false, keeping the palette in use
    // and telling the user, when the file gives no entry.
    bool readPalette(const QString& fileName, PaletteType type);
    // False, telling the user, for a scheme file that gives no entry.
    bool schemeHasEntries(const QString& fileName);
    void publishPalette(PaletteType type);
    void selectSetInCombo(QComboBox* combo, const QString& name);

    DisplayOptionsForm ui;
    IDisplayViews* m_views;
    IDisplayDialogs& m_dialogs;
    INotifier& m_notifier;
    cInitSettingsManager m_SettingsManager;
    cPaletteManager m_PaletteManager;
    paletteeditor* m_PaletteEditor;

    bool m_isSaveModeOn = false;
    bool m_applyingFilledChoice = false;
    QComboBox* m_ActuallyUpdatedCBox = nullptr;
    int m_PrevSettingsIndex = -1;
    QString m_saveModeMenuItem;
    QString m_deleteModeMenuItem;

    QMap<int, QString> m_ViewIdToName_Map;
    QMap<QString, int> m_ViewNameToId_Map;
    QMap<int, bool> m_ViewIdToEnable_Map;
    bool m_GroupUpdate = false;
    QString lastSchemeDirectory;
    SRGBA minIntensColor{26, 26, 26, 255};
    SRGBA maxIntensColor{196, 196, 196, 255};
};
