/*
 * Shows a palette as table rows and rebuilds the palette from the cells after an edit. fillTable
 * writes the rows and tableColors reads them back, taking what a cell cannot give from the
 * previous palette. Density mode works on appstate.config.densityColors through saveColors,
 * display-options mode on m_CurrentColorEntries through updateColorScheme; each has its own
 * cellChanged connection. Filling the table also emits cellChanged, so it is done with `init` set
 * or the connection cut. showToDisplaySettings has to come before setColors, or the filled cells
 * would also be saved as the density palette.
 */
#include "DisplayOptions/Dialogs/PaletteEditor.h"

#include "DisplayOptions/Dialogs/ColorCells.h"
#include "DisplayOptions/Dialogs/IDisplayDialogs.h"
#include "Common/TypedNumber.h"
#include "Settings/ViewerState.h"
#include "SettingsManager/ColorSchemeFile.h"
#include "Widgets/TypedNumberDelegate.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Looks the text up in the "QObject" translation context, not in that of this dialog, so the
// translations must be kept there.
QString boxText(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// The value column's text of an entry: five significant digits with ".", the window's form.
QString valueText(double value)
{
    // For example 1234.567 gives "1234.6" and 123456 gives "1.2346e+05".
    return QStringLiteral("%1").arg(value, 0, 'g', 5);
}

} // namespace

paletteeditor::paletteeditor(IDisplayDialogs& dialogs, QWidget* parent, const QString& fn)
    : QDialog(parent), m_dialogs(dialogs), m_table(new QTableWidget(0, 4, this))
{
    setObjectName(QStringLiteral("paletteeditor"));
    setWindowTitle(tr("Density palette"));
    setFixedSize(415, 370);
    m_table->setObjectName(QStringLiteral("PaletteEditor"));
    m_table->setHorizontalHeaderLabels({tr("Name"), tr("Color"), tr("Visible"), tr("Value")});
    m_table->setShowGrid(false);
    // Hidden but still filled, because tableColors takes each entry's visibility from this
    // column's check state.
    m_table->setColumnHidden(2, true);
    // A value is typed as every number field takes it, and refused at the cell when it is none.
    m_table->setItemDelegateForColumn(3, new TypedNumberDelegate(m_table));
    m_loadButton = new QPushButton(tr("Load Color Scheme"), this);
    m_loadButton->setObjectName(QStringLiteral("btnLoadColorScheme"));
    auto* save = new QPushButton(tr("Save Color Scheme"), this);
    save->setObjectName(QStringLiteral("btnSaveColorScheme"));
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_table, 0, 0, 1, 2);
    layout->addWidget(m_loadButton, 1, 0);
    layout->addWidget(save, 1, 1);
    layout->addWidget(ok, 2, 0);
    layout->addWidget(cancel, 2, 1);

    // The buttons act when pressed, not on release.
    connect(m_loadButton, &QPushButton::pressed, this, &paletteeditor::loadColorScheme);
    connect(save, &QPushButton::pressed, this, &paletteeditor::saveColorScheme);
    connect(cancel, &QPushButton::pressed, this, &paletteeditor::closeWindow);
    connect(ok, &QPushButton::pressed, this, &paletteeditor::setDensitySchema);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &paletteeditor::cellDblClick);
    m_densityConnection = connect(m_table, &QTableWidget::cellChanged, this, &paletteeditor::saveColors);

    if (!fn.isEmpty()) {
        filename = fn;
        // Each cell set while filling emits cellChanged. Without `init`, saveColors would rebuild
        // densityColors from a half-filled table while fillTable is still reading it.
        init = true;
        ColorSchemeFromFile(fn);
        setDensityColors();
        init = false;
    }
}

void paletteeditor::ColorSchemeFromFile(const QString& fn)
{
    const ColorSchemeFile::ReadResult read = ColorSchemeFile::read(fn);
    // The palette is replaced before the result is checked, so a file without entries leaves it
    // empty. A file can give both messages.
    appstate.config.densityColors = read.entries;
    if (read.entries.size() == 0)
        m_dialogs.message(nullptr, MessageKind::Information, boxText("Error..."),
                          boxText("Unable to load density colors from %1").arg(fn));
    if (read.conversionError)
        m_dialogs.message(nullptr, MessageKind::Information, boxText("Error..."),
                          boxText("Error while converting text to number inside of %1.\nPlease check if decimal "
                                  "points in file are the same as system decimal point.")
                              .arg(fn));
}

bool paletteeditor::ColorSchemeToFile(const QString& fn)
{
    // The mode decides which palette is written; the table itself is not read here, so edits must
    // already have been collected.
    const colorEntries entries = m_DisplayOptionsMode ? m_CurrentColorEntries : appstate.config.densityColors;
    QString error;
    if (!ColorSchemeFile::write(fn, entries, error)) {
        m_dialogs.message(this, MessageKind::Warning, boxText("Error..."),
                          boxText("Unable to write the color scheme %1").arg(error));
        return false;
    }
    emit publishNewPaletteFile(fn);
    return true;
}

void paletteeditor::fillTable(const colorEntries& entries)
{
    m_table->clearContents();
    m_table->setRowCount(entries.size());
    for (int row = 0; row < entries.size(); ++row) {
        const colorEntry& e = entries.data().at(row);
        m_table->setItem(row, 0, new QTableWidgetItem(e.getName()));
        m_table->setItem(row, 1, ColorCells::item(e.getColor().getR(), e.getColor().getG(), e.getColor().getB()));
        auto* visible = new QTableWidgetItem(e.getVisible() ? QStringLiteral("V") : QStringLiteral("X"));
        visible->setTextAlignment(Qt::AlignCenter);
        // Without the editable flag the letter cannot be typed over. tableColors reads the check
        // state, not the letter.
        visible->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        visible->setCheckState(e.getVisible() ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(row, 2, visible);
        m_table->setItem(row, 3, new QTableWidgetItem(valueText(e.getValue())));
    }
}

// The palette is passed by reference, so while the density connection is live the caller sets
// `init` first, as the constructor and loadColorScheme do.
void paletteeditor::setDensityColors()
{
    fillTable(appstate.config.densityColors);
}

void paletteeditor::setColors(const colorEntries& entries)
{
    // Cut while the table is filled, so that no updates are published for it; this also keeps
    // repeated calls from stacking connections.
    disconnect(m_displayConnection);
    m_CurrentColorEntries = entries;
    fillTable(entries);
    m_table->setColumnHidden(2, true);
    m_displayConnection = connect(m_table, &QTableWidget::cellChanged, this, &paletteeditor::updateColorScheme);
}

// Builds a new palette of one entry per table row without changing `previous`, so callers can
// assign the result to the very palette they passed in.
colorEntries paletteeditor::tableColors(const colorEntries& previous) const
{
    colorEntries entries;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        auto text = [&](int column) {
            const QTableWidgetItem* item = m_table->item(row, column);
            return item ? item->text() : QString();
        };
        int r = 0, g = 0, b = 0;
        if (!ColorCells::read(text(1), r, g, b) && row < previous.size()) {
            const rgba8& kept = previous.data().at(row).getColor();
            r = kept.getR();
            g = kept.getG();
            b = kept.getB();
        }
        // A value cell as it was shown keeps the value the palette holds, not the five digits
        // shown of it; a typed one is read by the window's reader of typed numbers. The cell's
        // editor refuses text that is none, so only a cell set otherwise can hold one: it
        // changes nothing, as a colour cell that is none.
        const bool hasKept = row < previous.size();
        const double kept = hasKept ? previous.data().at(row).getValue() : 0.0;
        const QString typed = text(3);
        // A kept 0.123456 is shown as "0.12346"; if the cell still reads so, 0.123456 is returned,
        // while a typed 0.2 gives 0.2. Comparing the texts keeps an edit of one cell from rounding
        // the values of all the others.
        const double value = hasKept && typed == valueText(kept) ? kept : TypedNumber::read(typed).value_or(kept);
        const QTableWidgetItem* visible = m_table->item(row, 2);
        // The alpha is set to 255, as a colour cell holds only red, green and blue. A missing
        // visibility item counts as not visible.
        entries.Add(colorEntry(text(0), rgba8(r, g, b, 255), visible && visible->checkState() == Qt::Checked, value));
    }
    return entries;
}

void paletteeditor::updateColorScheme()
{
    m_CurrentColorEntries = tableColors(m_CurrentColorEntries);
    // The whole palette is sent for each changed cell, not just the entry concerned.
    emit publishUpdatedColors_Apply(m_CurrentColorEntries);
}

void paletteeditor::saveColors()
{
    if (init)
        return;
    appstate.config.densityColors = tableColors(appstate.config.densityColors);
}

// Only the colour column opens the dialog. It starts from the colour in the cell or, when that
// text cannot be read, from the palette's colour at that row.
void paletteeditor::cellDblClick(int r, int c)
{
    if (c != 1)
        return;
    const QTableWidgetItem* item = m_table->item(r, c);
    int red = 0, green = 0, blue = 0;
    const colorEntries& shown = m_DisplayOptionsMode ? m_CurrentColorEntries : appstate.config.densityColors;
    if (!ColorCells::read(item ? item->text() : QString(), red, green, blue) && r < shown.size()) {
        const rgba8& kept = shown.data().at(r).getColor();
        red = kept.getR();
        green = kept.getG();
        blue = kept.getB();
    }
    const QColor chosen = m_dialogs.chooseColor(this, QColor(red, green, blue), false);
    // After a cancel the starting colour is kept, but the cell is still written below, so the
    // change handler runs in that case too.
    if (chosen.isValid()) {
        red = chosen.red();
        green = chosen.green();
        blue = chosen.blue();
    }
    m_table->setItem(r, c, ColorCells::item(red, green, blue)); // a cell change: applied like a typed one
}

// Nothing sets the mode back or restores the density connection. The load button goes because
// loading writes into the density palette, which this mode leaves alone.
void paletteeditor::showToDisplaySettings()
{
    m_loadButton->hide();
    m_DisplayOptionsMode = true;
    disconnect(m_densityConnection);
}

void paletteeditor::setDensitySchema()
{
    if (m_DisplayOptionsMode) {
        // No table read is needed first: updateColorScheme has refreshed these entries at each
        // cell change.
        emit publishUpdatedColors_Save(m_CurrentColorEntries);
        close();
        return;
    }
    saveColors();
    // Reading the file back makes the palette in memory match what was stored. After a failed
    // write the edits stay in memory, and the dialog is accepted either way.
    if (ColorSchemeToFile(filename))
        ColorSchemeFromFile(filename);
    accept();
}

void paletteeditor::closeWindow()
{
    if (m_DisplayOptionsMode) {
        // Sends the entries as edited, not those from before the edits, so going back to the
        // earlier palette is up to the receiver.
        emit publishUpdatedColors_Cancel(m_CurrentColorEntries);
        close();
        return;
    }
    reject();
}

// `filename` is left as it was: OK then writes the loaded palette to the file the dialog was made
// on, not to the one chosen here.
void paletteeditor::loadColorScheme()
{
    const QString file = m_dialogs.openFile(this, QString(), QString(), QStringLiteral("(*.cls)"));
    if (file.isEmpty())
        return;
    init = true;
    ColorSchemeFromFile(file);
    setDensityColors();
    init = false;
}

void paletteeditor::saveColorScheme()
{
    const QString file = m_dialogs.saveFile(this, QString(), QString(), QStringLiteral("(*.cls)"), QStringLiteral("cls"));
    if (file.isEmpty())
        return;
    // Only density mode makes the chosen file the configured scheme; in the other mode the path is
    // passed on by publishNewPaletteFile alone.
    if (!m_DisplayOptionsMode)
        appstate.config.colorSchemeFile = file;
    ColorSchemeToFile(file);
}
