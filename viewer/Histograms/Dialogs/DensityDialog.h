#pragma once
// The density map dialog: the palette (one of the colour schemes "High", "Intermediate" and
// "Low"), the cell size, the required density level, the return counted and the handling
// of overlap points; "Compute densities" asks where to write the map and starts a job. The
// dialog edits its own copy of the display configuration; the window stores it on OK and
// puts its own copy back otherwise. Modal dialogs and boxes run through `exec` (the
// window's seam), jobs through the window's set of density jobs, which outlive the dialog.
// It opens where the user last had it, else beside the work (FloatingWindowPlace). GUI
// thread only.
#include "Histograms/DensitiesJob.h"
#include "Settings/DisplayConfig.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class DensityJobs;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;

class DensityDialog : public QDialog {
    Q_OBJECT
public:
    using Exec = std::function<int(QDialog&)>;
    // A palette editor on a scheme file, for one modal run (it loads the file into the
    // application's density palette when made); null when there is none.
    using PaletteEditorFactory = std::function<std::unique_ptr<QDialog>(QWidget* parent, const QString& file)>;

    DensityDialog(DensityJobs& jobs, Exec exec, PaletteEditorFactory paletteEditor, QWidget* parent = nullptr);
    ~DensityDialog() override;

    // The scheme file of a scheme name in a directory: "/" in the name becomes "_".
    static QString schemeFile(const QString& directory, const QString& schemeName);
    // The output name for what the user chose: empty gives the cache directory's
    // "density-plot-<size>x<size>.tiff"; a name without ".tif" in any case gets ".tif".
    static QString outputPathFor(const QString& chosen, const QString& cacheDir, double size);
    // What a job is given for the map `fn`: the loaded clouds, the application's computing
    // palette and density settings (the dialog's stored there first), the active system.
    static SDensityJobSettings jobSettings(QString fn, double size, bool saveToList);

    QComboBox* schemes() const { return cbActiveColorSchemeD; }
    QDoubleSpinBox* rangeSize() const { return spinRangeSize; }
    QDoubleSpinBox* level() const { return densityLevel; }
    QComboBox* returnNumber() const { return cbReturnNumber; }
    QComboBox* overlapped() const { return cbOverlapped; }
    QPushButton* computeButton() const { return btnCompDens; }
    const DisplayConfig& dialogConfig() const { return config; }

public slots:
    void loadConfig();
    void saveConfig();
    void computeDensities();
    void computeDensitiesJob(QString fn, double size, bool save_);
    void setDensityColorScheme(int schemaid);
    void setDensityRange(double newValue);
    void setDensityLevel(double value);
    void setReturnNumber(int index);
    void setOverlapped(int index);

private slots:
    void on_editPalette_clicked();
    void on_btnCompDens_clicked();

private:
    void buildForm();
    // Reads a scheme file into the dialog's own palette, with the warnings of a file that
    // gives nothing or holds a bad number.
    void DensityColorsFromFile(const QString& fn);
    void inform(const QString& text);
    // The horizontal extent of the loaded clouds whose boxes are known (their caches read),
    // in the clouds' own coordinates; none when no box is known. Within the extent the map's
    // run finds, so a grid too large over it is too large over the run's.
    static std::optional<SDensityExtent> knownExtent();

    DensityJobs& m_jobs;
    Exec m_exec;
    PaletteEditorFactory m_paletteEditor;
    DisplayConfig config;
    QComboBox* cbActiveColorSchemeD = nullptr;
    QDoubleSpinBox* spinRangeSize = nullptr;
    QDoubleSpinBox* densityLevel = nullptr;
    QComboBox* cbReturnNumber = nullptr;
    QComboBox* cbOverlapped = nullptr;
    QPushButton* editPalette = nullptr;
    QPushButton* btnCompDens = nullptr;
};
