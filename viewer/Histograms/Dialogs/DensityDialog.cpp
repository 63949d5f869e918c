/*
 * Collects the settings of a density map, checks them and hands a job to the shared job set.
 * Loading copies the application's configuration into the dialog's own, the widgets then edit that
 * copy, and saveConfig() writes the density settings back. Computing goes through checks, a file
 * dialog and a question, and must save before it builds the job, because the job's settings are
 * read from the application's configuration and not from the widgets.
 */
#include "Histograms/Dialogs/DensityDialog.h"

#include "Histograms/DensityJobs.h"

#include "Settings/ListEntry.h"

#include "Settings/ViewerState.h"
#include "SettingsManager/ColorSchemeFile.h"
#include "Widgets/FloatingWindowPlace.h"
#include "Widgets/PlainMessageBox.h"
#include "Widgets/SpaceDoubleSpinBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The form must exist before loadConfig() fills it. Loading can already open a message box through
// m_exec when the scheme file gives no colours, so `exec` has to be callable at construction.
DensityDialog::DensityDialog(DensityJobs& jobs, Exec exec, PaletteEditorFactory paletteEditor, QWidget* parent)
    : QDialog(parent), m_jobs(jobs), m_exec(std::move(exec)), m_paletteEditor(std::move(paletteEditor))
{
    buildForm();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    FloatingWindowPlace::install(this, parent, QStringLiteral("DensityDialog"));
    loadConfig();
    // Connected only now, so that loading fires none of them.
    connect(cbActiveColorSchemeD, &QComboBox::currentIndexChanged, this, &DensityDialog::setDensityColorScheme);
    connect(spinRangeSize, &QDoubleSpinBox::valueChanged, this, &DensityDialog::setDensityRange);
    connect(densityLevel, &QDoubleSpinBox::valueChanged, this, &DensityDialog::setDensityLevel);
    connect(cbReturnNumber, &QComboBox::currentIndexChanged, this, &DensityDialog::setReturnNumber);
    connect(cbOverlapped, &QComboBox::currentIndexChanged, this, &DensityDialog::setOverlapped);
}

DensityDialog::~DensityDialog() = default;

void DensityDialog::buildForm()
{
    setWindowTitle(tr("Density map"));
    resize(288, 298);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    cbActiveColorSchemeD = new QComboBox(this);
    cbActiveColorSchemeD->setObjectName("cbActiveColorSchemeD");
    // These names are not translated because schemeFile() makes file names of them: "High" is read
    // from "High.cls". Their order matters too, since the index is what the configuration stores.
    cbActiveColorSchemeD->addItems({"High", "Intermediate", "Low"});
    form->addRow(tr("Active color scheme:"), cbActiveColorSchemeD);
    spinRangeSize = new SpaceDoubleSpinBox(this);
    spinRangeSize->setObjectName("spinRangeSize");
    spinRangeSize->setDecimals(2);
    // The lower bound keeps the cell size positive, as a grid needs, and is the smallest step that
    // two decimals can show.
    spinRangeSize->setRange(0.01, 100);
    spinRangeSize->setValue(5);
    // The grid is laid in the coordinates' own unit: its cells and densities are in it too.
    const LinearUnit& unit = appstate.coordInfo.linearUnit();
    form->addRow(tr("Active range square side length") + unit.bracketed() + QLatin1Char(':'), spinRangeSize);
    densityLevel = new SpaceDoubleSpinBox(this);
    densityLevel->setObjectName("densityLevel");
    densityLevel->setDecimals(2);
    densityLevel->setRange(0, 1e8);
    densityLevel->setValue(0);
    form->addRow(tr("Required density level") + unit.bracketedDensity() + QLatin1Char(':'), densityLevel);
    cbReturnNumber = new QComboBox(this);
    cbReturnNumber->setObjectName("cbReturnNumber");
    // The index is stored: jobSettings() takes 0 as first returns and anything else as last
    // returns.
    cbReturnNumber->addItems({tr("First"), tr("Last")});
    form->addRow(tr("Return number:"), cbReturnNumber);
    cbOverlapped = new QComboBox(this);
    cbOverlapped->setObjectName("cbOverlapped");
    // Index 0 skips overlap points and index 1 keeps them, so the stored number is the reverse of
    // the "Yes" and "No" shown.
    cbOverlapped->addItems({tr("Yes (Skip overlapped pts)"), tr("No (Use all points)")});
    form->addRow(tr("Use 'Overlapped' class info (if existing):"), cbOverlapped);
    layout->addLayout(form);
    editPalette = new QPushButton(tr("Edit Palette"), this);
    editPalette->setObjectName("editPalette");
    layout->addWidget(editPalette);
    btnCompDens = new QPushButton(tr("Compute densities"), this);
    btnCompDens->setObjectName("btnCompDens");
    QFont bold = btnCompDens->font();
    bold.setBold(true);
    btnCompDens->setFont(bold);
    layout->addWidget(btnCompDens);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("buttonBox");
    layout->addWidget(buttons);
    // Neither button calls saveConfig(). The edits stay in `config`, where the owner can fetch
    // them through dialogConfig().
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(editPalette, &QPushButton::clicked, this, &DensityDialog::on_editPalette_clicked);
    connect(btnCompDens, &QPushButton::clicked, this, &DensityDialog::on_btnCompDens_clicked);
}

// Builds the path from text alone, without looking at the disk. Trailing slashes are dropped
// first, so "conf//" with the scheme "A/B" gives "conf/A_B.cls".
QString DensityDialog::schemeFile(const QString& directory, const QString& schemeName)
{
    QString name = schemeName;
    name.replace('/', '_');
    QString dir = directory;
    while (dir.endsWith('/'))
        dir.chop(1);
    return dir + "/" + name + ".cls";
}

QString DensityDialog::outputPathFor(const QString& chosen, const QString& cacheDir, double size)
{
    // The 'g' format drops trailing zeros: a size of 5 gives "density-plot-5x5.tiff" and 0.25
    // gives "density-plot-0.25x0.25.tiff". Two runs with the same size therefore share one default
    // name.
    if (chosen.isEmpty())
        return QString("%1/density-plot-%2x%3.tiff").arg(cacheDir).arg(size, 0, 'g', 6).arg(size, 0, 'g', 6);
    // The match may be anywhere in the path, which is how "plot.tiff" passes unchanged.
    if (chosen.contains(".tif") || chosen.contains(".TIF"))
        return chosen;
    return chosen + ".tif";
}

void DensityDialog::inform(const QString& text)
{
    PlainMessageBox box(this, QMessageBox::Information, windowTitle(), text);
    box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    m_exec(box);
}

// Fills the copy first, then the widgets from it. The scheme has to be selected before the file
// name is built, since the name comes from the combo's current text. A palette editor made here is
// destroyed at once: making it is what loads the application's palette.
void DensityDialog::loadConfig()
{
    config = appstate.config;
    // An index outside the list leaves the combo as it was instead of clearing the selection,
    // which would give an empty scheme name.
    if (config.activeDensityColorSchemeID >= 0 && config.activeDensityColorSchemeID < cbActiveColorSchemeD->count())
        cbActiveColorSchemeD->setCurrentIndex(config.activeDensityColorSchemeID);
    const QString file = schemeFile(appstate.getUserHomeConfDirPath(), cbActiveColorSchemeD->currentText());
    DensityColorsFromFile(file);
    spinRangeSize->setValue(config.activeDensityRangeSize);
    densityLevel->setValue(config.activeDensityLevel);
    // Clamping keeps a stray number on a real item: -1 selects the first and 7 the second.
    cbReturnNumber->setCurrentIndex(std::clamp(config.activeDensityReturnNumber, 0, 1));
    cbOverlapped->setCurrentIndex(std::clamp(config.activeDensityGetOverlapped, 0, 1));
    // The computing palette is the application's: the editor made on the file loads it.
    if (m_paletteEditor)
        m_paletteEditor(this, file);
    else
        appstate.config.densityColors = ColorSchemeFile::read(file).entries;
}

// The dialog's palette is replaced even when the file gives no entries. The two warnings are
// independent, so one file can raise both.
void DensityDialog::DensityColorsFromFile(const QString& fn)
{
    const ColorSchemeFile::ReadResult read = ColorSchemeFile::read(fn);
    config.densityColors = read.entries;
    const auto box = [this](const QString& text) {
        PlainMessageBox message(this, QMessageBox::Information, QObject::tr("Error..."), text, QMessageBox::Ok);
        m_exec(message);
    };
    if (config.densityColors.size() == 0)
        box(QObject::tr("Unable to load Density colors from %1").arg(fn));
    if (read.conversionError)
        box(QObject::tr("Error while converting text to number inside of %1.\nPlease check if decimal points in file "
                        "are the same as system decimal point.")
                .arg(fn));
}

void DensityDialog::setDensityColorScheme(int schemaid)
{
    config.activeDensityColorSchemeID = schemaid;
    DensityColorsFromFile(schemeFile(appstate.getApplicationDirPath(), cbActiveColorSchemeD->itemText(schemaid)));
}

// This setter and the three below touch only the dialog's copy; the application sees the values
// after saveConfig().
void DensityDialog::setDensityRange(double newValue) { config.activeDensityRangeSize = newValue; }
void DensityDialog::setDensityLevel(double value) { config.activeDensityLevel = value; }
void DensityDialog::setReturnNumber(int index) { config.activeDensityReturnNumber = index; }
void DensityDialog::setOverlapped(int index) { config.activeDensityGetOverlapped = index; }

void DensityDialog::on_editPalette_clicked()
{
    if (!m_paletteEditor)
        return;
    const QString file = schemeFile(appstate.getUserHomeConfDirPath(), cbActiveColorSchemeD->currentText());
    std::unique_ptr<QDialog> editor = m_paletteEditor(this, file);
    if (!editor)
        return;
    // The copy is taken after the editor was made, because making it loads the file into the
    // application's palette. Taken earlier, a rejected edit would also undo that load.
    const DisplayConfig kept = appstate.config;
    if (m_exec(*editor) != QDialog::Accepted)
        appstate.config = kept; // the palette stays as loaded from the file
}

void DensityDialog::on_btnCompDens_clicked()
{
    computeDensities();
}

// Each early return before saveConfig() leaves the application's configuration as it was and
// starts nothing. The one `size` read here serves the size check, the default name and the job, so
// the three agree.
void DensityDialog::computeDensities()
{
    if (appstate.LASfiles.count() == 0) {
        inform(tr("No point cloud on the list!\nCannot continue."));
        return;
    }
    // Tests the application's palette, not the dialog's copy, because jobSettings() hands that one
    // to the job.
    if (appstate.config.densityColors.size() == 0) {
        inform(tr("No valid palette for density plot!\nCannot continue."));
        return;
    }
    const double size = config.activeDensityRangeSize;
    // Said before the file is asked for, by the rule the run refuses by.
    if (const std::optional<SDensityExtent> extent = knownExtent()) {
        // The empty name and the false flag only fill the structure for this check; no job is
        // started from it. With no known box the check is skipped.
        const QString why = DensitiesJob::tooLarge(*extent, jobSettings(QString(), size, false));
        if (!why.isEmpty()) {
            inform(tr("No density map can be made of these clouds: %1.").arg(why));
            return;
        }
    }
    QFileDialog files(this, tr("Save raster to file"), QString(), tr("(*.tif)"));
    files.setWindowFlags(files.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setFileMode(QFileDialog::AnyFile);
    files.setAcceptMode(QFileDialog::AcceptSave);
    // Qt adds this only to a name without a suffix: "plot" becomes "plot.tif", while "plot.png"
    // stays and outputPathFor() turns it into "plot.png.tif".
    files.setDefaultSuffix("tif");
    if (m_exec(files) != QDialog::Accepted)
        return;
    const QStringList chosen = files.selectedFiles();
    const QString path = outputPathFor(chosen.isEmpty() ? QString() : chosen.first(), appstate.getCacheDir(), size);

    PlainMessageBox question(this, QMessageBox::Question, windowTitle(),
                             tr("The density plot will be added to the image list\n") + "(" + path + ")",
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const int answer = m_exec(question);
    // Yes and No both compute the map and differ only in whether it joins the image list. Cancel,
    // or closing the box, gives up.
    if (answer != QMessageBox::Yes && answer != QMessageBox::No)
        return;
    // Must come before the job is built: jobSettings() reads the return, overlap and level
    // settings from the application's configuration.
    saveConfig();
    computeDensitiesJob(path, size, answer == QMessageBox::Yes);
}

// Reads the widgets afresh, then copies five fields one by one. Assigning the whole structure
// would also overwrite the application's palette and its other display settings with the dialog's
// older copy.
void DensityDialog::saveConfig()
{
    config.activeDensityColorSchemeID = cbActiveColorSchemeD->currentIndex();
    config.activeDensityRangeSize = spinRangeSize->value();
    config.activeDensityLevel = densityLevel->value();
    config.activeDensityReturnNumber = cbReturnNumber->currentIndex();
    config.activeDensityGetOverlapped = cbOverlapped->currentIndex();
    appstate.config.activeDensityColorSchemeID = config.activeDensityColorSchemeID;
    appstate.config.activeDensityRangeSize = config.activeDensityRangeSize;
    appstate.config.activeDensityLevel = config.activeDensityLevel;
    appstate.config.activeDensityReturnNumber = config.activeDensityReturnNumber;
    appstate.config.activeDensityGetOverlapped = config.activeDensityGetOverlapped;
}

std::optional<SDensityExtent> DensityDialog::knownExtent()
{
    std::optional<SDensityExtent> extent;
    const CVector3d origin = appstate.coordInfo.GetOrigin();
    for (int i = 0; i < appstate.LASfiles.count(); ++i) {
        const ListEntry* entry = appstate.LASfiles.getListEntry(i);
        SDoubleBBox box;
        // A box is known once the cloud's cache summary is read: it then holds points.
        if (!entry || entry->GetPointsNumber() == 0 || !entry->GetBBox(box))
            continue;
        // The boxes are relative to the common origin, so it is added back: 0 to 500 with an
        // origin of 400000 gives 400000 to 400500.
        const SDensityExtent e{box.m_XMin + origin.m_X, box.m_XMax + origin.m_X, box.m_YMin + origin.m_Y,
                               box.m_YMax + origin.m_Y};
        // The first box is taken whole. Merging it into a zeroed extent would stretch the result
        // to the point (0, 0).
        if (!extent) {
            extent = e;
            continue;
        }
        extent->minX = std::min(extent->minX, e.minX);
        extent->maxX = std::max(extent->maxX, e.maxX);
        extent->minY = std::min(extent->minY, e.minY);
        extent->maxY = std::max(extent->maxY, e.maxY);
    }
    return extent;
}

// The job gets a snapshot of the clouds, the computing palette and the settings.
SDensityJobSettings DensityDialog::jobSettings(QString fn, double size, bool saveToList)
{
    SDensityJobSettings s;
    s.fn = std::move(fn);
    s.size = size;
    s.saveToList = saveToList;
    // Both settings are combo indexes, turned into flags here: 0 and 0 mean first returns without
    // overlap points.
    s.filter.lastReturns = appstate.config.activeDensityReturnNumber != 0;
    s.filter.keepOverlap = appstate.config.activeDensityGetOverlapped != 0;
    for (int i = 0; i < appstate.LASfiles.count(); ++i)
        s.files << appstate.LASfiles.getListEntry(i)->Entry();
    // Flattens the palette into two parallel arrays: entry i has its colour at rgb[3i] to rgb[3i +
    // 2] and its value at values[i]. Four entries give 12 colour numbers and 4 values, and both
    // arrays must keep the palette's order.
    for (const colorEntry& e : std::as_const(appstate.config.densityColors).data()) {
        const rgba8& c = e.getColor();
        s.palette.rgb.insert(s.palette.rgb.end(), {c.getR(), c.getG(), c.getB()});
        s.palette.values.push_back(e.getValue());
    }
    s.level = appstate.config.activeDensityLevel;
    s.epsg = appstate.coordInfo.GetActiveEPSGCode();
    s.lengthUnit = appstate.coordInfo.linearUnit().length();
    return s;
}

void DensityDialog::computeDensitiesJob(QString fn, double size, bool save_)
{
    // The result can be dropped, since start() reports a refusal through its own status signal.
    // The job belongs to the set, so closing this dialog does not end it.
    m_jobs.start(jobSettings(std::move(fn), size, save_));
}
