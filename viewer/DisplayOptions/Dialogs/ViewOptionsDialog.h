#pragma once
// "View Options": edits a working copy of the display configuration (display mode, the
// elevation and intensity schemes with their start and range, the class scheme as a
// table, point size and brightness, trajectory and footprint colours, footprint and marker
// sizes). Building it reads the schemes the configuration names into the display settings'
// tables and the copy, exactly as the start-up pass does; saveConfig stores what the
// controls hold, so every value comes back as the controls accept it. OK stores the copy
// and writes the class table to the class scheme file, Apply stores it and redraws the
// views, Cancel leaves the configuration as it was. Colour, file and message dialogs go
// through IDisplayDialogs. GUI thread only.
#include "Settings/DisplayConfig.h"
#include "Settings/ProjectModel.h"

#include <QDialog>
#include <QSharedPointer>

#include <functional>
#include <memory>

class IDisplayDialogs;
class QModelIndex;
struct ViewOptionsForm;
namespace Settings {
class DisplaySettings;
}

// What the dialog needs of the window: the view window's redraw (colour buffers rebuilt
// when the argument is true) and the cross-profile redraw that Apply runs, and the user's
// configuration folder where the schemes lie (empty: the application state's) and the
// display settings whose tables it fills (null: the program's one object).
struct ViewOptionsHost {
    std::function<void(bool rebuildColorBuffers)> applyRedraw;
    std::function<void()> crossProfileRedraw;
    QString confDir;
    QSharedPointer<Settings::DisplaySettings> settings;
};

class ViewOptionsDialog : public QDialog, public IUnsavedWorkSource {
    Q_OBJECT
public:
    ViewOptionsDialog(IDisplayDialogs& dialogs, ViewOptionsHost host, QWidget* parent = nullptr);
    ~ViewOptionsDialog() override; // saves nothing

    ViewOptionsForm& form() { return *ui; }
    const DisplayConfig& workingConfig() const { return config; }

    // The context menu's choices on the "Visible" column, all rows at once.
    void selectAll();
    void selectNone();
    void invertSelection();
    // IUnsavedWorkSource: the class table edited since it was shown, applied or saved.
    void addUnsavedWork(UnsavedWork& work) const override;

public slots:
    void loadConfig();
    void saveConfig();
    void loadColorScheme();
    void saveColorScheme();
    void changeDisplayMode();
    void changeElevationSchema(int schemaid);
    void changeIntensitySchema(int schemaid);
    void setEditedColorScheme();
    void changeFootprintColor();
    void changeTrajectoryColor();
    void changeMarkerSymbol();
    void changeOriginSymbol();
    void setClassColors();
    void cellDblClick(int r, int c);
    void showContextMenuCLASS(const QPoint& at);
    void classModelChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void filterChanged(const QString&) {}
    void editPalette() {}
    void cellChanged(int, int) {}

private slots:
    void on_autoScaleElevationButton_clicked();
    void on_autoScaleIntensityButton_clicked();
    void applyPressed();
    void on_comboBox_currentIndexChanged(int index);
    void on_comboBox_2_currentIndexChanged(int index);

private:
    void connectForm();
    // The class scheme file of the configuration, resolved in the configuration folder.
    QString classSchemePath(const QString& fileName) const;
    QString schemePath(const QString& schemeName) const;
    void ColorSchemeFromFile(const QString& fn);
    void HistoColorsFromFile(const QString& fn);
    void IntensColorsFromFile(const QString& fn);
    // False, after telling the user naming the file, when it cannot be written.
    bool ColorSchemeToFile(const QString& fn, const classificationColorEntries& entries);
    // The class table's rows as class entries; a colour cell of fewer than three numbers
    // keeps the colour the entry had.
    classificationColorEntries tableClasses() const;
    void setCheckStates(const std::function<Qt::CheckState(Qt::CheckState)>& next);
    void showColor(QWidget* button, const rgb8& color);
    void unableToAutoScale(const QString& why);
    // The class table's rows differ from what it was shown, applied or saved with.
    bool classTableEdited() const;
    classificationColorEntries m_keptClasses;

    bool init = false;
    DisplayConfig config;
    std::unique_ptr<ViewOptionsForm> ui;
    IDisplayDialogs& m_dialogs;
    ViewOptionsHost m_host;
    QSharedPointer<Settings::DisplaySettings> m_settings;
};
