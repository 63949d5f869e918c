/*
 * Edits a working copy of the display configuration, `config`: loadConfig fills it and the
 * controls from appstate, and OK or Apply writes it back through saveConfig. A colour scheme
 * chosen in a combo is read from its file at once, with both the working copy and the shared
 * display settings handed to the reader. The class table goes its own way: its cells hold the
 * edits, m_keptClasses holds the rows as last loaded or saved, and a difference between them is
 * reported to the project as unsaved work. Only OK carries the table's names, numbers and colours
 * into the shared settings, appstate and the scheme file. Changes to the shared tables made here
 * are done under their write lock.
 */
#include "DisplayOptions/Dialogs/ViewOptionsDialog.h"

#include "Common/INotifier.h"
#include "Common/TypedNumber.h"
#include "DisplayOptions/Dialogs/ColorCells.h"
#include "DisplayOptions/Dialogs/IDisplayDialogs.h"
#include "DisplayOptions/Dialogs/ItemDelegateClass.h"
#include "DisplayOptions/Dialogs/ViewOptionsForm.h"
#include "DisplayOptions/ViewOptionsStartup.h"
#include "Settings/ViewerState.h"
#include "SettingsManager/ColorSchemeFile.h"
#include "SettingsManager/DisplaySettings.h"
#include "Widgets/TypedNumberDelegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QWriteLocker>

#include <algorithm>
#include <cfloat>

namespace {

// Column 0 holds the name and column 2 the colour; the tick is in ItemDelegateClass::kCheckColumn.
// These positions are used as plain numbers further down, so moving a column means changing them
// all.
constexpr int kClassColumn = 1;
constexpr int kLargestClassNo = 255; // the classes a scheme file's line holds

// The scheme readers' messages, shown through the dialog seam.
class DialogNotifier : public INotifier {
public:
    explicit DialogNotifier(IDisplayDialogs& dialogs) : m_dialogs(dialogs) {}
    // Status texts are dropped here; only messages reach the user.
    void showStatus(const QString&, MessageLevel) override {}
    void showMessage(MessageKind kind, const QString& title, const QString& text) override
    {
        m_dialogs.message(nullptr, kind, title, text);
    }

private:
    IDisplayDialogs& m_dialogs;
};

// A colour cell: chosen by double-click, not typed.
QTableWidgetItem* colorItem(int r, int g, int b)
{
    QTableWidgetItem* item = ColorCells::item(r, g, b);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// A cell that was never filled has no item, and it reads as an empty text here instead of a null
// pointer.
QString cellText(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

// The settings pointer is taken from m_host, since `host` has already been moved from. This needs
// m_host to be declared before m_settings, because members are initialised in the order of their
// declaration.
ViewOptionsDialog::ViewOptionsDialog(IDisplayDialogs& dialogs, ViewOptionsHost host, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<ViewOptionsForm>()), m_dialogs(dialogs), m_host(std::move(host)),
      m_settings(m_host.settings ? m_host.settings : Settings::DisplaySettings::getInstance())
{
    // Has to be settled before loadConfig, which builds the paths of the scheme files from this
    // folder.
    if (m_host.confDir.isEmpty())
        m_host.confDir = appstate.getUserHomeConfDirPath();
    setObjectName(QStringLiteral("ViewOptionsDialog"));
    setWindowTitle(tr("View Options"));
    resize(257, 1000);
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Connected before loadConfig, so that selecting the stored display mode there already runs
    // changeDisplayMode.
    connectForm();
    // While it is open, its class table's edits are work the project asks about.
    appstate.project.addWorkSource(this);
    // The button box sends accepted and rejected only for buttons with those roles. Apply has a
    // role of its own, so it needs a separate connection.
    connect(ui->buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &ViewOptionsDialog::applyPressed);

    // The class scheme is read second because its file name comes from the configuration that
    // loadConfig copies.
    loadConfig();
    ColorSchemeFromFile(config.colorSchemeFile);

    init = true;
    setClassColors();
    init = false;
    QTableWidget* table = ui->tableClassColors;
    const int widths[] = {100, 60, 100, 50};
    for (int column = 0; column < 4; ++column)
        table->setColumnWidth(column, widths[column]);
    // Serves the columns that have no delegate of their own; the one set for the class column
    // takes precedence there. A view does not own its delegates, so the table is made their parent
    // to have them deleted.
    table->setItemDelegate(new ItemDelegateClass(table));
    // A class number is typed as every number field takes it, and refused at the cell when it
    // is none of the classes the scheme file holds.
    table->setItemDelegateForColumn(kClassColumn, new TypedNumberDelegate(0, kLargestClassNo, table));
    // Connected only now, so the first filling of the table does not pass through
    // classModelChanged.
    connect(table->model(), &QAbstractItemModel::dataChanged, this, &ViewOptionsDialog::classModelChanged);
    connect(table, &QTableWidget::customContextMenuRequested, this, &ViewOptionsDialog::showContextMenuCLASS);

    for (QWidget* w : std::initializer_list<QWidget*>{ui->pbMarkerSymbol, ui->pbOriginSymbol, ui->labelMarkerSymbol,
                                                       ui->labelOriginSymbol})
        w->hide();
    // Called directly because the combo signals only a change of index. It also makes the display
    // mode win over the tab restored by loadConfig, except in the first mode, which has no tab.
    changeDisplayMode();
}

// The project was given this object's address, so it must be taken back before the dialog is gone.
ViewOptionsDialog::~ViewOptionsDialog() { appstate.project.removeWorkSource(this); }

void ViewOptionsDialog::connectForm()
{
    ViewOptionsForm& f = *ui;
    // Slots run in the order they were connected. On OK the dialog is therefore closed first, then
    // saveConfig runs, then setEditedColorScheme.
    connect(f.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(f.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(f.buttonBox, &QDialogButtonBox::accepted, this, &ViewOptionsDialog::saveConfig);
    connect(f.cbActiveDisplayMode, &QComboBox::currentIndexChanged, this, &ViewOptionsDialog::changeDisplayMode);
    // Must stay after saveConfig. A scheme file picked with the load button is known only to
    // `config` until saveConfig copies it to appstate, where setEditedColorScheme looks for the
    // name. The other way round, the edited table would be written into the previously used file.
    connect(f.buttonBox, &QDialogButtonBox::accepted, this, &ViewOptionsDialog::setEditedColorScheme);
    connect(f.saveClassColorScheme, &QPushButton::pressed, this, &ViewOptionsDialog::saveColorScheme);
    connect(f.loadClassColorScheme, &QPushButton::pressed, this, &ViewOptionsDialog::loadColorScheme);
    connect(f.ElevationScheme, &QComboBox::currentIndexChanged, this, &ViewOptionsDialog::changeElevationSchema);
    connect(f.tableClassColors, &QTableWidget::cellDoubleClicked, this, &ViewOptionsDialog::cellDblClick);
    connect(f.tableClassColors, &QTableWidget::cellChanged, this, &ViewOptionsDialog::cellChanged);
    connect(f.IntensityScheme, &QComboBox::currentIndexChanged, this, &ViewOptionsDialog::changeIntensitySchema);
    connect(f.pbColorFootprint, &QPushButton::clicked, this, &ViewOptionsDialog::changeFootprintColor);
    connect(f.pbColorTrajectory, &QPushButton::clicked, this, &ViewOptionsDialog::changeTrajectoryColor);
    connect(f.pbMarkerSymbol, &QPushButton::clicked, this, &ViewOptionsDialog::changeMarkerSymbol);
    connect(f.pbOriginSymbol, &QPushButton::clicked, this, &ViewOptionsDialog::changeOriginSymbol);
    connect(f.autoScaleElevationButton, &QPushButton::clicked, this,
            &ViewOptionsDialog::on_autoScaleElevationButton_clicked);
    connect(f.autoScaleIntensityButton, &QPushButton::clicked, this,
            &ViewOptionsDialog::on_autoScaleIntensityButton_clicked);
    connect(f.comboBox, &QComboBox::currentIndexChanged, this, &ViewOptionsDialog::on_comboBox_currentIndexChanged);
    connect(f.comboBox_2, &QComboBox::currentIndexChanged, this,
            &ViewOptionsDialog::on_comboBox_2_currentIndexChanged);
}

QString ViewOptionsDialog::classSchemePath(const QString& fileName) const
{
    // No class scheme named yet: the user's default one, as at start-up.
    return ViewOptionsStartup::classSchemeFile(m_host.confDir,
                                               fileName.isEmpty() ? QStringLiteral("classcolors.cls") : fileName);
}

QString ViewOptionsDialog::schemePath(const QString& schemeName) const
{
    return ViewOptionsStartup::schemeFile(m_host.confDir, schemeName);
}

// Starts a fresh working copy, so what the controls change stays out of appstate.config until
// saveConfig. Values are put into `config` before the schemes are built, as these take the start
// and range from it.
void ViewOptionsDialog::loadConfig()
{
    config = appstate.config;
    ViewOptionsForm& f = *ui;
    if (!config.displayMode.isEmpty()) {
        const int mode = f.cbActiveDisplayMode->findText(config.displayMode);
        // findText gives -1 for a name the combo does not have, and the combo then stays where it
        // is.
        if (mode >= 0)
            f.cbActiveDisplayMode->setCurrentIndex(mode); // changeDisplayMode when it changes
    }

    // Each scheme is read once, as the item the combo shows (an unknown name shows the
    // first), so the file read is the one the dialog then names.
    const int elevation = ViewOptionsStartup::pick(ViewOptionsStartup::elevationSchemes(),
                                                   config.activeElevationSchema.getName());
    {
        // With signals on, changeElevationSchema could run at this point and read the file a
        // second time. The braces end the blocking right after the index is set.
        const QSignalBlocker quiet(f.ElevationScheme);
        f.ElevationScheme->setCurrentIndex(elevation);
    }
    // Identifier and scheme are both taken from the item now shown, so they agree even if the
    // stored name was unknown.
    config.activeElevationSchemaID = elevation;
    config.activeElevationSchema = elevationColorSchema(f.ElevationScheme->currentText(), config.activeElevationStart,
                                                        config.activeElevationRange);
    HistoColorsFromFile(schemePath(config.activeElevationSchema.getName()));

    const int intensity = ViewOptionsStartup::pick(ViewOptionsStartup::intensitySchemes(),
                                                   config.activeIntensitySchema.getName());
    {
        // Blocked for the same reason as the elevation combo above.
        const QSignalBlocker quiet(f.IntensityScheme);
        f.IntensityScheme->setCurrentIndex(intensity);
    }
    config.activeIntensitySchemaID = intensity;
    config.activeIntensitySchema = intensityColorSchema(f.IntensityScheme->currentText(), config.activeIntensityStart,
                                                        config.activeIntensityRange);
    IntensColorsFromFile(schemePath(config.activeIntensitySchema.getName()));

    f.tabWidget->setCurrentIndex(config.activeSchemaTab);
    f.ElevationStart->setValue(config.activeElevationStart);
    f.ElevationRange->setValue(config.activeElevationRange);
    f.cbSmoothElevation->setChecked(config.smoothElevColors);
    f.intensityStart->setValue(config.activeIntensityStart);
    f.intensityRange->setValue(config.activeIntensityRange);
    f.cbSmoothInten->setChecked(config.smoothIntenColors);
    f.suwak->setValue(config.suwakValue);
    // A mode that is neither of the two leaves the buttons as the form set them up.
    if (config.pointSizeMode == cpFixedSize)
        f.radioFixed->setChecked(true);
    else if (config.pointSizeMode == cpAutoSize)
        f.radioAuto->setChecked(true);
    f.checkUseInCrossProfile->setChecked(config.applyPtSizeToCrossProfile != 0);
    f.brightSlider->setValue(config.cloudBrightness);
    f.spinBoxFootprintPixels->setValue(config.footprintPixels);
    f.doubleSpinBoxFootprintMeters->setValue(config.footprintMeters);
    f.spinBoxMarkerPixels->setValue(config.markerPixels);
    f.doubleSpinBoxMarkerMeters->setValue(config.markerMeters);
    // A mode the combo does not list selects no item.
    f.comboBox->setCurrentIndex(config.footprintMode);
    // Called by hand because setting an index that is already current sends no signal. Without it,
    // the pixel and metre fields might not match the mode on opening.
    on_comboBox_currentIndexChanged(f.comboBox->currentIndex());
    f.comboBox_2->setCurrentIndex(config.markerDisplayMode);
    on_comboBox_2_currentIndexChanged(f.comboBox_2->currentIndex());

    showColor(f.pbColorTrajectory, config.trajectoryLine);
    showColor(f.pbColorFootprint, config.footprintLine);
}

// Collects the controls into the working copy and then replaces the whole of appstate.config with
// it. OK and Apply both use it. Edited names, numbers and colours in the class table are not
// picked up here.
void ViewOptionsDialog::saveConfig()
{
    const ViewOptionsForm& f = *ui;
    config.displayMode = f.cbActiveDisplayMode->currentText();
    config.activeSchemaTab = f.tabWidget->currentIndex();
    config.activeElevationStart = f.ElevationStart->value();
    config.activeElevationRange = f.ElevationRange->value();
    config.smoothElevColors = f.cbSmoothElevation->isChecked();
    config.activeIntensityStart = f.intensityStart->value();
    config.activeIntensityRange = f.intensityRange->value();
    config.smoothIntenColors = f.cbSmoothInten->isChecked();
    // Built after the start and range were read above, since the scheme takes them as arguments;
    // earlier it would get the old limits.
    config.activeElevationSchema = elevationColorSchema(f.ElevationScheme->currentText(), config.activeElevationStart,
                                                        config.activeElevationRange);
    config.activeIntensitySchema = intensityColorSchema(f.IntensityScheme->currentText(), config.activeIntensityStart,
                                                        config.activeIntensityRange);
    // Everything that is not the fixed size is stored as automatic, so a different mode from the
    // configuration does not survive a save.
    config.pointSizeMode = f.radioFixed->isChecked() ? cpFixedSize : cpAutoSize;
    config.suwakValue = f.suwak->value();
    config.applyPtSizeToCrossProfile = f.checkUseInCrossProfile->isChecked() ? 1 : 0;
    config.cloudBrightness = f.brightSlider->value();
    config.footprintMeters = f.doubleSpinBoxFootprintMeters->value();
    config.footprintPixels = f.spinBoxFootprintPixels->value();
    // The position in the combo is used as the enum value, so the items must keep the order of the
    // enum. The marker mode below follows the same rule.
    config.footprintMode = FootPrintDisplayMode(f.comboBox->currentIndex());
    config.markerMeters = f.doubleSpinBoxMarkerMeters->value();
    config.markerPixels = f.spinBoxMarkerPixels->value();
    config.markerDisplayMode = MarkerDisplayMode(f.comboBox_2->currentIndex());
    // The identifiers, the palettes read and every value the dialog does not show go along.
    appstate.config = config;
}

void ViewOptionsDialog::changeDisplayMode()
{
    config.displayMode = ui->cbActiveDisplayMode->currentText();
    // The index into the list of mode names also picks the entry of kModes, so both must keep the
    // same order. A fifth name in the list would read past the end of the array.
    const int mode = int(ViewOptionsStartup::displayModes().indexOf(config.displayMode));
    static const DisplayMode kModes[] = {dmRGB, dmHipsometric, dmIntensity, dmClassification};
    if (mode < 0)
        return;
    config.eDisplayMode = kModes[mode];
    // The first mode, RGB, has no palette tab, so the tabs are one behind the modes.
    // Classification is mode 3 and opens tab 2; RGB leaves the current tab alone.
    if (mode > 0)
        ui->tabWidget->setCurrentIndex(mode - 1);
}

// Reads the chosen palette at once, not on OK. The start and range come from the working copy and
// may lag behind the spin boxes; saveConfig builds the scheme again from the current values.
void ViewOptionsDialog::changeElevationSchema(int schemaid)
{
    // A negative index means that no item is selected. An unchanged identifier means that the
    // palette was already read, so the file is not opened again.
    if (schemaid < 0 || schemaid == config.activeElevationSchemaID)
        return;
    config.activeElevationSchemaID = schemaid;
    config.activeElevationSchema = elevationColorSchema(ui->ElevationScheme->itemText(schemaid),
                                                        config.activeElevationStart, config.activeElevationRange);
    HistoColorsFromFile(schemePath(config.activeElevationSchema.getName()));
}

void ViewOptionsDialog::changeIntensitySchema(int schemaid)
{
    // The same guard as for elevation, against the intensity identifier.
    if (schemaid < 0 || schemaid == config.activeIntensitySchemaID)
        return;
    config.activeIntensitySchemaID = schemaid;
    config.activeIntensitySchema = intensityColorSchema(ui->IntensityScheme->itemText(schemaid),
                                                        config.activeIntensityStart, config.activeIntensityRange);
    IntensColorsFromFile(schemePath(config.activeIntensitySchema.getName()));
}

// Takes the name as the configuration stores it, possibly empty, and resolves it itself. The
// elevation and intensity readers below get a path their callers already resolved with schemePath.
void ViewOptionsDialog::ColorSchemeFromFile(const QString& fn)
{
    DialogNotifier notifier(m_dialogs);
    ViewOptionsStartup::readClassScheme(config, *m_settings, classSchemePath(fn), notifier);
}

void ViewOptionsDialog::HistoColorsFromFile(const QString& fn)
{
    DialogNotifier notifier(m_dialogs);
    ViewOptionsStartup::readElevationScheme(config, *m_settings, fn, notifier);
}

void ViewOptionsDialog::IntensColorsFromFile(const QString& fn)
{
    DialogNotifier notifier(m_dialogs);
    ViewOptionsStartup::readIntensityScheme(config, *m_settings, fn, notifier);
}

// Returns false only after the user has been told, so callers need no message of their own. They
// use the result to decide whether the edits still count as unsaved.
bool ViewOptionsDialog::ColorSchemeToFile(const QString& fn, const classificationColorEntries& entries)
{
    colorEntries lines;
    // Runs in step with `lines`: both get one element per entry, so the same index in each means
    // the same class.
    QVector<int> classNumbers;
    for (const classificationColorEntry& e : entries.data()) {
        // Each line is marked visible, whatever the tick in the table; the ticks are not part of
        // what gets saved.
        lines.Add(colorEntry(e.getName(), e.getRGBA(), true, 0.0));
        classNumbers << e.getClass();
    }
    QString error;
    if (ColorSchemeFile::write(fn, lines, error, classNumbers))
        return true;
    m_dialogs.message(this, MessageKind::Warning, tr("Error..."), tr("Unable to write the color scheme %1").arg(error));
    return false;
}

// Rebuilds the table from the working copy and makes the result the new reference for unsaved
// edits. Edits still in the cells are lost, so loadColorScheme asks before it gets here.
void ViewOptionsDialog::setClassColors()
{
    QTableWidget* table = ui->tableClassColors;
    table->clearContents();
    table->setRowCount(config.classColors.size());
    for (int row = 0; row < config.classColors.size(); ++row) {
        const classificationColorEntry& e = config.classColors.data().at(row);
        table->setItem(row, 0, new QTableWidgetItem(e.getName()));
        table->setItem(row, kClassColumn, new QTableWidgetItem(QString::number(e.getClass())));
        table->setItem(row, 2, colorItem(e.getColor().getR(), e.getColor().getG(), e.getColor().getB()));
        auto* visible = new QTableWidgetItem(QStringLiteral("V"));
        visible->setTextAlignment(Qt::AlignCenter);
        // Without the editable flag the cell can be ticked but its letter cannot be typed over.
        visible->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        visible->setCheckState(Qt::Checked);
        table->setItem(row, ItemDelegateClass::kCheckColumn, visible);
    }
    // Read back from the cells and not copied from `config`, so that classTableEdited later
    // compares two results of the same conversion and a freshly filled table never counts as
    // edited.
    m_keptClasses = tableClasses();
}

// Compares contents, not a record of changes: a colour changed and then set back counts as
// unedited. The ticks are left out, so hiding a class does not make the table unsaved work.
bool ViewOptionsDialog::classTableEdited() const
{
    const classificationColorEntries shown = tableClasses();
    // Also keeps the row access below within the reference list.
    if (shown.size() != m_keptClasses.size())
        return true;
    for (int i = 0; i < shown.size(); ++i) {
        const classificationColorEntry& a = shown.data().at(i);
        const classificationColorEntry& b = m_keptClasses.data().at(i);
        if (a.getName() != b.getName() || a.getClass() != b.getClass() || a.getColor().getR() != b.getColor().getR()
            || a.getColor().getG() != b.getColor().getG() || a.getColor().getB() != b.getColor().getB())
            return true;
    }
    return false;
}

void ViewOptionsDialog::addUnsavedWork(UnsavedWork& work) const
{
    // Joined with the value already there, so a true set by another source of work is not cleared.
    work.classTableEdited = work.classTableEdited || classTableEdited();
}

// Turns the cells into class entries, one per row. Text that cannot be read falls back to the same
// row of the working copy, so a bad cell does not lose the class its colour or number.
classificationColorEntries ViewOptionsDialog::tableClasses() const
{
    const QTableWidget* table = ui->tableClassColors;
    classificationColorEntries entries;
    for (int row = 0; row < table->rowCount(); ++row) {
        int r = 0, g = 0, b = 0;
        if (!ColorCells::read(cellText(table, row, 2), r, g, b) && row < config.classColors.size()) {
            const rgb8& kept = config.classColors.data().at(row).getColor();
            r = kept.getR();
            g = kept.getG();
            b = kept.getB();
        }
        // The cell's editor refuses what is no class; a cell set otherwise keeps its class.
        const int kept = row < config.classColors.size() ? config.classColors.data().at(row).getClass() : 0;
        // Read in the C locale to match QString::number, which wrote the cell. With a class of 5
        // in the working copy, a cell saying 300 is outside 0..255, so the row keeps 5.
        const auto classNo = TypedNumber::readWhole(cellText(table, row, kClassColumn), 0, kLargestClassNo, nullptr,
                                                    QLocale::c());
        entries.Add(classificationColorEntry(cellText(table, row, 0), classNo ? int(*classNo) : kept, rgb8(r, g, b),
                                             true, 0.0));
    }
    return entries;
}

// Carries one reading of the table to four places: the shared settings, the working copy, appstate
// and the scheme file. Set is called with visible as true, so the ticks are not carried over.
void ViewOptionsDialog::setEditedColorScheme()
{
    const classificationColorEntries edited = tableClasses();
    {
        // The braces release the lock before the file is written, so readers of the tables do not
        // wait for the disk.
        QWriteLocker write(&m_settings->tablesLock());
        classificationColorEntries& shown = m_settings->getClassColorEntries();
        for (int i = 0; i < edited.size(); ++i) {
            const classificationColorEntry& e = edited.data().at(i);
            // The shared list may be shorter than the table; rows beyond its end are skipped and
            // not appended.
            if (shown.indexValid(i))
                shown.Set(i, e.getName(), e.getClass(), e.getColor(), true, 0.0);
        }
    }
    for (int i = 0; i < edited.size(); ++i) {
        const classificationColorEntry& e = edited.data().at(i);
        if (config.classColors.indexValid(i))
            config.classColors.Set(i, e.getName(), e.getClass(), e.getColor(), true, 0.0);
    }
    // The configuration keeps the class table the views now draw and the file now holds.
    appstate.config.classColors = config.classColors;
    // The reference moves only when the file was written. After a failed write the edits still
    // count as unsaved.
    if (ColorSchemeToFile(classSchemePath(appstate.config.colorSchemeFile), config.classColors))
        m_keptClasses = edited;
}

// Replaces the table with another scheme file. This dialog is registered as a work source, so its
// own unsaved edits are among those the project can ask about.
void ViewOptionsDialog::loadColorScheme()
{
    const QString file = m_dialogs.openFile(this, QString(), m_host.confDir, QStringLiteral("(*.cls)"));
    if (file.isEmpty())
        return;
    // The table's edits go only when the user says so.
    if (!appstate.project.mayDiscard(DiscardingAction::LoadClassTable, file))
        return;
    // Only the working copy learns the new name; appstate gets it from saveConfig, on OK or Apply.
    config.colorSchemeFile = file;
    ColorSchemeFromFile(file);
    // While init is set, classModelChanged ignores the ticks that are being filled in. Otherwise
    // each new row would be treated as if the user had ticked it.
    init = true;
    setClassColors();
    init = false;
}

void ViewOptionsDialog::saveColorScheme()
{
    const QString file =
        m_dialogs.saveFile(this, QString(), m_host.confDir, QStringLiteral("(*.cls)"), QStringLiteral("cls"));
    if (file.isEmpty())
        return;
    // What the table shows, edits included, is what the user saves.
    if (!ColorSchemeToFile(file, tableClasses()))
        return;
    // Reached only after a successful write, so a failed one leaves the edits marked as unsaved.
    m_keptClasses = tableClasses();
    // Unlike a loaded scheme, a saved one is named in appstate at once and stays so after Cancel.
    // The working copy needs the name as well, or the next saveConfig would put the old one back.
    appstate.config.colorSchemeFile = file;
    config.colorSchemeFile = file;
}

// Changes the colour in the cell only. It goes further when the user presses OK or saves the
// scheme to a file.
void ViewOptionsDialog::cellDblClick(int r, int c)
{
    if (c != 2)
        return; // the other columns are edited in place
    int red = 0, green = 0, blue = 0;
    if (!ColorCells::read(cellText(ui->tableClassColors, r, c), red, green, blue) && r < config.classColors.size()) {
        const rgb8& kept = config.classColors.data().at(r).getColor();
        red = kept.getR();
        green = kept.getG();
        blue = kept.getB();
    }
    const QColor chosen = m_dialogs.chooseColor(this, QColor(red, green, blue), false);
    // A cancelled chooser gives an invalid colour, and the cell is then rebuilt with the colour it
    // had.
    if (chosen.isValid()) {
        red = chosen.red();
        green = chosen.green();
        blue = chosen.blue();
    }
    ui->tableClassColors->setItem(r, c, colorItem(red, green, blue));
}

void ViewOptionsDialog::showContextMenuCLASS(const QPoint& at)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("classTableMenu"));
    // popup returns at once while the menu is still open, so the menu cannot be a local object. It
    // deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Select all"), this, &ViewOptionsDialog::selectAll);
    menu->addAction(tr("Select none"), this, &ViewOptionsDialog::selectNone);
    menu->addAction(tr("Invert selection"), this, &ViewOptionsDialog::invertSelection);
    // A scrolling view reports the position relative to its viewport, so the viewport has to
    // convert it; using the table would shift the menu by the height of the header.
    menu->popup(ui->tableClassColors->viewport()->mapToGlobal(at));
}

// Gives each row's tick the state that `next` makes from its present one. Each real change goes
// out through the table's model to classModelChanged, which updates the class entries, so nothing
// else has to be done here.
void ViewOptionsDialog::setCheckStates(const std::function<Qt::CheckState(Qt::CheckState)>& next)
{
    QTableWidget* table = ui->tableClassColors;
    for (int row = 0; row < table->rowCount(); ++row)
        if (QTableWidgetItem* item = table->item(row, ItemDelegateClass::kCheckColumn))
            item->setCheckState(next(item->checkState()));
}

void ViewOptionsDialog::selectAll()
{
    setCheckStates([](Qt::CheckState) { return Qt::Checked; });
}

void ViewOptionsDialog::selectNone()
{
    setCheckStates([](Qt::CheckState) { return Qt::Unchecked; });
}

void ViewOptionsDialog::invertSelection()
{
    // Anything that is not fully ticked becomes ticked.
    setCheckStates([](Qt::CheckState s) { return s == Qt::Checked ? Qt::Unchecked : Qt::Checked; });
}

void ViewOptionsDialog::classModelChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    // The model reports a block of changed cells. It matters only when the tick column lies
    // between its first and last column, so a changed name or colour ends here.
    if (init || topLeft.column() > ItemDelegateClass::kCheckColumn
        || bottomRight.column() < ItemDelegateClass::kCheckColumn)
        return;
    // Class entries are always shown: both lists take the state and keep none.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        // A row without a tick item counts as not visible.
        const QTableWidgetItem* item = ui->tableClassColors->item(row, ItemDelegateClass::kCheckColumn);
        const bool visible = item && item->checkState() == Qt::Checked;
        config.classColors.setVisible(row, visible);
        // Taken anew for each row and released at the end of the pass, so other users of the
        // tables can get in between rows.
        QWriteLocker write(&m_settings->tablesLock());
        m_settings->getClassColorEntries().setVisible(row, visible);
    }
}

// QColor::name gives the colour as #rrggbb, which a style sheet accepts: 255, 128, 0 becomes
// #ff8000.
void ViewOptionsDialog::showColor(QWidget* button, const rgb8& color)
{
    button->setStyleSheet(
        QStringLiteral("background-color: %1").arg(QColor(color.getR(), color.getG(), color.getB()).name()));
}

// The chooser starts from white, not from the present colour. A cancelled choice changes nothing.
void ViewOptionsDialog::changeFootprintColor()
{
    const QColor c = m_dialogs.chooseColor(this, Qt::white, false);
    if (!c.isValid())
        return;
    // The configuration holds this colour twice, in two types, and both have to be set together.
    // They reach appstate with the next saveConfig.
    config.footprintLine = rgb8(c.red(), c.green(), c.blue());
    config.FootprintColor = c;
    showColor(ui->pbColorFootprint, config.footprintLine);
}

void ViewOptionsDialog::changeTrajectoryColor()
{
    const QColor c = m_dialogs.chooseColor(this, Qt::white, false);
    if (!c.isValid())
        return;
    // Two fields for one colour here too, as with the footprint.
    config.trajectoryLine = rgb8(c.red(), c.green(), c.blue());
    config.TrajectoryColor = c;
    showColor(ui->pbColorTrajectory, config.trajectoryLine);
}

void ViewOptionsDialog::changeMarkerSymbol()
{
    appstate.setMarkerSymbol(QStringLiteral("X"));
    ui->pbMarkerSymbol->setText(appstate.getMarkerSymbol());
}

void ViewOptionsDialog::changeOriginSymbol()
{
    appstate.setOriginSymbol(QStringLiteral("O"));
    ui->pbOriginSymbol->setText(appstate.getOriginSymbol());
}

void ViewOptionsDialog::unableToAutoScale(const QString& why)
{
    m_dialogs.message(this, MessageKind::Error, tr("Unable to auto scale"), why);
}

// Sets start and range to span the elevations of both cloud lists together. The message is for two
// empty lists; lists with entries but no range to give end quietly and leave the boxes alone.
void ViewOptionsDialog::on_autoScaleElevationButton_clicked()
{
    if (appstate.LASfiles.count() == 0 && appstate.srvDownloads.count() == 0) {
        unableToAutoScale(tr("At least one point cloud file is required for the elevation autoscale."));
        return;
    }
    // The limits start the wrong way round, so the first range found replaces both. With 100..150
    // in one list and 90..120 in the other the result is 90..150, that is a start of 90 and a
    // range of 60.
    double zmin = DBL_MAX;
    double zmax = -DBL_MAX;
    bool any = false;
    for (const ListEntries* list : {&appstate.LASfiles, &appstate.srvDownloads}) {
        double lo = 0.0, hi = 0.0;
        if (list->GetAutoscale(lo, hi)) {
            zmin = std::min(zmin, lo);
            zmax = std::max(zmax, hi);
            any = true;
        }
    }
    if (!any)
        return; // no cloud holds points yet
    ui->ElevationStart->setValue(zmin);
    ui->ElevationRange->setValue(zmax - zmin);
    // Read back from the boxes, so the configuration gets the values as limited and rounded there,
    // the same ones the user sees.
    config.activeElevationStart = ui->ElevationStart->value();
    config.activeElevationRange = ui->ElevationRange->value();
}

void ViewOptionsDialog::on_autoScaleIntensityButton_clicked()
{
    if (appstate.LASfiles.count() == 0) {
        unableToAutoScale(tr("At least one point cloud file is required for the intensity autoscale."));
        return;
    }
    float lo = 0.0f, hi = 0.0f;
    bool any = appstate.LASfiles.GetIntensityRange(&lo, &hi);
    float serverLo = 0.0f, serverHi = 0.0f;
    if (appstate.srvDownloads.GetIntensityRange(&serverLo, &serverHi)) {
        // If the first list gave no range, lo and hi are only their initial zeros and must not
        // take part. A server range of 200..900 then gives start 200 and range 700; a plain
        // minimum would pull the start down to 0.
        lo = any ? std::min(lo, serverLo) : serverLo;
        hi = any ? std::max(hi, serverHi) : serverHi;
        any = true;
    }
    if (!any)
        return;
    ui->intensityStart->setValue(lo);
    // Widened before the subtraction, so the difference is not rounded to float precision.
    ui->intensityRange->setValue(double(hi) - double(lo));
    config.activeIntensityStart = ui->intensityStart->value();
    config.activeIntensityRange = ui->intensityRange->value();
}

// Saves first, so that redraws reading appstate.config find the new values. Edited class names,
// numbers and colours wait for OK.
void ViewOptionsDialog::applyPressed()
{
    saveConfig();
    // The host may leave a callback empty, and calling an empty std::function throws.
    if (m_host.applyRedraw)
        m_host.applyRedraw(true);
    if (m_host.crossProfileRedraw)
        m_host.crossProfileRedraw();
}

// Shows one of two size fields, each with its label: pixels for the first item, metres for
// everything else, including -1 when nothing is selected.
void ViewOptionsDialog::on_comboBox_currentIndexChanged(int index)
{
    ui->label_FootprintPixels->setVisible(index == 0);
    ui->spinBoxFootprintPixels->setVisible(index == 0);
    ui->label_FootprintMeters->setVisible(index != 0);
    ui->doubleSpinBoxFootprintMeters->setVisible(index != 0);
}

// Follows the same rule for the marker size.
void ViewOptionsDialog::on_comboBox_2_currentIndexChanged(int index)
{
    ui->label_MarkerPixels->setVisible(index == 0);
    ui->spinBoxMarkerPixels->setVisible(index == 0);
    ui->label_MarkerMeters->setVisible(index != 0);
    ui->doubleSpinBoxMarkerMeters->setVisible(index != 0);
}
