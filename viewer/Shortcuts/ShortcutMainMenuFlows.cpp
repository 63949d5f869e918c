// The hot-keys dialog's flows: adding, editing, copying and deleting rows, the context menu,
// and choosing, saving, deleting, exporting and importing layouts.
#include "Shortcuts/ShortcutMainMenu.h"

#include "Shortcuts/IShortcutPrompts.h"
#include "Shortcuts/ShortcutEditMenu.h"
#include "Shortcuts/TableModelShortcuts.h"
#include "Widgets/SaveComboBox.h"

#include "Common/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTableView>

namespace {
// Must equal the constant of the same name in ShortcutMainMenu.cpp, which loadLayoutsToCB puts at
// index 0.
const QString kDefaultLayout = QStringLiteral("Default");
} // namespace

void ShortcutMainMenu::addEntry()
{
    ShortcutEditMenu dialog(*this, prompts);
    if (prompts.runEditDialog(dialog))
        addEntry(dialog.getShortcut(), dialog.getFunction(), dialog.getParameter());
}

// Opens the edit dialog filled from the selected row. With createNew the result is added as a
// further row; without it the old row is removed first. Without a selection, or for a row without
// a key, nothing opens.
void ShortcutMainMenu::editEntry(bool createNew)
{
    const int row = selectedModelRow();
    if (row < 0)
        return;
    const QString key = table->data(table->index(row, 0), Qt::DisplayRole).toString();
    const QString function = table->data(table->index(row, 1), Qt::DisplayRole).toString();
    const QString parameter = table->data(table->index(row, 2), Qt::DisplayRole).toString();
    if (key.isEmpty())
        return;

    ShortcutEditMenu dialog(*this, prompts);
    dialog.setWindowTitle(tr("Edit hot key"));
    dialog.setShortcut(key);
    // The category is the part of the function's name before the first dot: "Measure.Length" would
    // give "Measure".
    dialog.setCategory(function.section(QLatin1Char('.'), 0, 0));
    dialog.setFunction(function);
    dialog.setParameter(parameter);
    // An edited row is replaced, so it is no duplicate of itself; a copy keeps its row.
    if (!createNew)
        dialog.setEditedEntry(key, function, parameter);
    if (prompts.runEditDialog(dialog)) {
        // The old row goes before the new one is added, so its QShortcut is gone when the same key
        // is bound again. Qt reports two active shortcuts with one key as ambiguous instead of
        // activating either.
        if (!createNew)
            removeEntry();
        addEntry(dialog.getShortcut(), dialog.getFunction(), dialog.getParameter());
    }
    notSavedLabel->show();
}

void ShortcutMainMenu::doubleClick(QModelIndex)
{
    editEntry(false);
}

void ShortcutMainMenu::on_pushAdd_clicked()
{
    addEntry();
}

void ShortcutMainMenu::on_pushDelete_clicked()
{
    removeEntry();
}

void ShortcutMainMenu::on_pushEdit_clicked()
{
    editEntry(false);
}

void ShortcutMainMenu::on_pushOk_clicked()
{
    createLastInfo();
    close();
}

void ShortcutMainMenu::buttonsEnable(QItemSelection selected, QItemSelection)
{
    // The selection lists an index for each cell, so the set reduces the cells of one row to a
    // single entry. An empty selection gives size 0 and disables both buttons.
    QSet<int> rows;
    for (const QModelIndex& index : selected.indexes())
        rows.insert(index.row());
    const bool one = rows.size() == 1;
    pushEdit->setEnabled(one);
    pushDelete->setEnabled(one);
}

void ShortcutMainMenu::customMenuTableView(QPoint pos)
{
    // popup returns at once while the menu is still open, so the menu lives on the heap and
    // deletes itself when it closes.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The numbers are the cases of trig_customMenuTableView, so both lists must change together.
    const std::pair<QString, int> entries[] = {
        {tr("&Add"), 0}, {tr("Edi&t"), 1}, {tr("&Delete"), 2}, {tr("&Delete all"), 3}, {tr("&Copy"), 4}};
    for (const auto& [text, data] : entries)
        menu->addAction(text)->setData(data);
    connect(menu, &QMenu::triggered, this, &ShortcutMainMenu::trig_customMenuTableView);
    // The position arrives in the coordinates of the view's viewport, not of the view with its
    // header.
    menu->popup(tableView->viewport()->mapToGlobal(pos));
}

void ShortcutMainMenu::trig_customMenuTableView(QAction* trigAct)
{
    switch (trigAct->data().toInt()) {
    case 0: addEntry(); break;
    case 1: editEntry(false); break;
    case 2: removeEntry(); break;
    case 3: clearHotKeys(); break;
    case 4: editEntry(true); break;
    default: break;
    }
}

// Replaces the rows in force with those of the chosen layout. The table is cleared first because
// readFromFile only adds.
void ShortcutMainMenu::itemSlot(QString name)
{
    clearHotKeys();
    if (name != kDefaultLayout) {
        readFromFile(name);
        setCurrentLayout(hotKeysComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    } else {
        setCurrentLayout(0);
    }
    // Must come last, since clearHotKeys and readFromFile both show the label.
    notSavedLabel->hide();
}

void ShortcutMainMenu::saveSlot()
{
    // "Default" is not written to a file of its own, so saving it asks for a name.
    if (currentLayout() == kDefaultLayout) {
        saveAsSlot();
        return;
    }
    writeToFile();
    showCurrentLayout();
    notSavedLabel->hide();
}

void ShortcutMainMenu::saveAsSlot()
{
    QString name;
    if (!prompts.getText(this, tr("Add layout"), tr("Layout name:"), name)) {
        showCurrentLayout();
        return;
    }
    // The name becomes a file name in the layouts directory, and nothing else.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        prompts.information(this, tr("Invalid layout name"),
                            tr("A layout name cannot contain \"/\" or \"\\\"."));
        showCurrentLayout();
        return;
    }
    hotKeysComboBox->addItem(name);
    // Made current before writeToFile, which takes its target from currentLayout(). In the other
    // order the rows would go into the previous layout's file.
    setCurrentLayout(hotKeysComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    showCurrentLayout();
    writeToFile();
    notSavedLabel->hide();
}

void ShortcutMainMenu::deleteSlot()
{
    if (currentLayout() == kDefaultLayout) {
        hotKeysComboBox->selectItem(0);
        setCurrentLayout(0);
        notSavedLabel->hide();
        return;
    }
    // When the file cannot be removed, the rows, the box entry and the current layout all stay.
    if (deleteFile()) {
        clearHotKeys();
        // Runs before setCurrentLayout(0), because currentLayout() must still give the deleted
        // layout's name here.
        hotKeysComboBox->removeItem(currentLayout());
        hotKeysComboBox->selectItem(0);
        setCurrentLayout(0);
    }
    notSavedLabel->hide();
}

// Copies the layout's file as it is on disk, so changes to the rows that have not been saved are
// not part of the export.
void ShortcutMainMenu::exportSlot()
{
    const QString name = currentLayout();
    if (name == kDefaultLayout) {
        prompts.information(this, tr("Choose layout settings"), tr("First choose layout settings to export."));
        showCurrentLayout();
        return;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString target = prompts.getSaveFileName(this, tr("Export %1").arg(name),
                                                   QDir(documents).filePath(name + QStringLiteral(".dat")),
                                                   tr("Layouts (*.dat)"));
    if (target.isEmpty()) {
        showCurrentLayout();
        return;
    }
    // Never over another file.
    if (!FileReplace::copyFile(layoutFile(name), target, nullptr, FileReplace::Existing::Keep))
        prompts.information(this, tr("Unable to export"),
                            tr("Unable to export selected layout settings. Wrong path or file already exists."));
    showCurrentLayout();
}

void ShortcutMainMenu::importSlot()
{
    // A cancelled dialog gives an empty list: nothing is copied, but the layouts are still listed
    // again below.
    const QStringList files = prompts.getOpenFileNames(this, tr("Select one or more files to import"),
                                                       QDir::homePath(), tr("Layouts (*.dat)"));
    for (const QString& file : files) {
        const QString fileName = QFileInfo(file).fileName();
        // A layout that already has this file name is kept. The refusal is reported for this file
        // and the loop goes on with the next.
        if (!FileReplace::copyFile(file, layoutsDir + fileName, nullptr, FileReplace::Existing::Keep))
            prompts.information(this, tr("Unable to import"),
                                tr("Unable to import %1 layout settings. Wrong path or file already exists.")
                                    .arg(fileName));
    }
    // Written before the reload, because loadLayoutsToCB picks the layout from last.info. The
    // current layout thus stays selected, and its rows are read again from its file.
    createLastInfo();
    loadLayoutsToCB();
}
