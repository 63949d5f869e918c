/*
 * Builds the hot-key dialog and keeps three things in step: the table's rows, the QShortcut of
 * each row, and the Binding that carries an activated key to its command. A row enters through
 * addEntry or readFromFile, which both bind it with addShortcut. It leaves in the opposite order:
 * binding, QShortcut, row. writeToFile and readFromFile turn rows into layout lines and back,
 * naming a command by its position in functions. The combo box's last item index says which layout
 * is current, and with it which file is written.
 */
#include "Shortcuts/ShortcutMainMenu.h"

#include "Shortcuts/CmdShortcut.h"
#include "Shortcuts/HotKeyLayoutFile.h"
#include "Shortcuts/IShortcutPrompts.h"
#include "Shortcuts/TableModelShortcuts.h"
#include "Widgets/SaveComboBox.h"
#include "Common/FileReplace.h"
#include "Common/LogCategories.h"
#include "Common/StartupFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSignalMapper>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {
// The entry at index 0. Choosing it clears the table and reads no file, so it stands for having no
// hot keys.
const QString kDefaultLayout = QStringLiteral("Default");
// Without the ".dat" ending, so the listing in loadLayoutsToCB does not take it for a layout.
const QString kLastInfo = QStringLiteral("last.info");
// A layout is a line for each of some eighty commands; last.info holds one name.
constexpr qint64 kMaxLayoutBytes = 1024 * 1024;
constexpr qint64 kMaxLastInfoBytes = 64 * 1024;
} // namespace

ShortcutMainMenu::ShortcutMainMenu(QWidget* mainWindow, const QString& userDataDir, IShortcutPrompts& prompts,
                                   std::vector<CommandPtr> commands)
    : QDialog(mainWindow), mainWindow(mainWindow), prompts(prompts)
{
    // The form comes first: setupRecords needs its table view and preparePaths its combo box.
    buildForm();
    table = new TableModelShortcuts(mainWindow, this);
    setupRecords();
    preparePaths(userDataDir);

    for (CommandPtr& command : commands)
        functions.append(new CmdShortcut(std::move(command)));

    cmdCategoriesMap.insert(Cmd_All, tr("All"));
    cmdCategoriesMap.insert(Cmd_Measure, tr("Measure"));
    cmdCategoriesMap.insert(Cmd_Section, tr("Section"));
    cmdCategoriesMap.insert(Cmd_Markers, tr("Markers"));
    cmdCategoriesMap.insert(Cmd_Document, tr("Document"));
    cmdCategoriesMap.insert(Cmd_Data, tr("Data"));
    cmdCategoriesMap.insert(Cmd_Edit, tr("Edit"));
    cmdCategoriesMap.insert(Cmd_Project, tr("Project"));
    cmdCategoriesMap.insert(Cmd_Mission, tr("Mission"));
    cmdCategoriesMap.insert(Cmd_View, tr("View"));
    cmdCategoriesMap.insert(Cmd_Snap, tr("Snap"));
    cmdCategoriesMap.insert(Cmd_Tools, tr("Tools"));

    // Must follow the registration above, because reading the last layout turns each line's index
    // into a command through functions.
    loadLayoutsToCB();

    // The selection model belongs to the model set in setupRecords. Setting another model on the
    // view would create a new selection model without these connections.
    connect(tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) { emit selectionChanged(selected); });
    connect(tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ShortcutMainMenu::buttonsEnable);
    connect(tableView, &QTableView::doubleClicked, this, &ShortcutMainMenu::doubleClick);
    connect(tableView, &QWidget::customContextMenuRequested, this, &ShortcutMainMenu::customMenuTableView);
    // Connected after the first load, so a signal sent while the box was being filled reaches no
    // slot.
    connect(hotKeysComboBox, &SaveComboBox::saveSignal, this, &ShortcutMainMenu::saveSlot);
    connect(hotKeysComboBox, &SaveComboBox::saveAsSignal, this, &ShortcutMainMenu::saveAsSlot);
    connect(hotKeysComboBox, &SaveComboBox::deleteSignal, this, &ShortcutMainMenu::deleteSlot);
    connect(hotKeysComboBox, &SaveComboBox::itemSignal, this, &ShortcutMainMenu::itemSlot);
    connect(hotKeysComboBox, &SaveComboBox::exportSignal, this, &ShortcutMainMenu::exportSlot);
    connect(hotKeysComboBox, &SaveComboBox::importSignal, this, &ShortcutMainMenu::importSlot);
    pushEdit->setEnabled(false);
    pushDelete->setEnabled(false);
    // Hidden last, since loading a layout shows the label although the rows have just come from
    // their file.
    notSavedLabel->hide();
}

ShortcutMainMenu::~ShortcutMainMenu()
{
    // The hot keys and their mappers are children of the main window, which may outlive
    // the dialog in tests; the program destroys both together.
    for (const Binding& binding : signalMapper)
        delete binding.mapper;
    for (int row = 0; row < table->getSize(); ++row)
        delete table->dataShortcut(table->index(row, 0));
    // The commands are given no parent when they are created, so they are deleted here, after the
    // mappers connected to them.
    qDeleteAll(functions);
}

void ShortcutMainMenu::buildForm()
{
    setObjectName("ShortcutMainMenu");
    setWindowTitle(tr("Hot Keys"));
    resize(543, 585);
    setMinimumSize(0, 0);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(9);
    const QMargins margins = verticalLayout->contentsMargins();
    verticalLayout->setContentsMargins(6, margins.top(), 6, margins.bottom());

    auto* verticalLayout_3 = new QVBoxLayout;
    verticalLayout_3->setObjectName("verticalLayout_3");
    verticalLayout_3->setSpacing(3);
    auto* horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName("horizontalLayout_2");
    auto* label = new QLabel(tr("Select settings:"), this);
    label->setObjectName("label");
    horizontalLayout_2->addWidget(label);
    notSavedLabel = new QLabel(tr("(settings not saved)"), this);
    notSavedLabel->setObjectName("notSavedLabel");
    notSavedLabel->setToolTip(
        tr("Defined settings will be used until program exit. Save them to use them in the future."));
    horizontalLayout_2->addWidget(notSavedLabel);
    horizontalLayout_2->addStretch();
    verticalLayout_3->addLayout(horizontalLayout_2);
    hotKeysComboBox = new SaveComboBox(this);
    hotKeysComboBox->setObjectName("hotKeysComboBox");
    verticalLayout_3->addWidget(hotKeysComboBox);
    verticalLayout->addLayout(verticalLayout_3);

    tableView = new QTableView(this);
    tableView->setObjectName("tableView");
    verticalLayout->addWidget(tableView);

    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(6);
    // The object name is more than a label: connectSlotsByName pairs "pushAdd" with
    // on_pushAdd_clicked, and likewise for the other buttons.
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return b;
    };
    pushAdd = button("pushAdd", tr("Add"));
    pushEdit = button("pushEdit", tr("Edi&t"));
    pushDelete = button("pushDelete", tr("Delete"));
    pushOk = button("pushOk", tr("OK"));
    pushOk->setDefault(true);
    pushOk->setAutoDefault(false);
    // An auto-default button becomes the default one when it has the focus, and Enter would then
    // press it instead of OK.
    for (QPushButton* b : {pushAdd, pushEdit, pushDelete})
        b->setAutoDefault(false);
    horizontalLayout->addWidget(pushAdd);
    horizontalLayout->addWidget(pushEdit);
    horizontalLayout->addWidget(pushDelete);
    horizontalLayout->addStretch();
    horizontalLayout->addWidget(pushOk);
    verticalLayout->addLayout(horizontalLayout);
    // Looks up existing children by object name, so it must follow the creation of the buttons. A
    // renamed button would lose its slot without a compile error.
    QMetaObject::connectSlotsByName(this);
}

void ShortcutMainMenu::setupRecords()
{
    // The view shows this sorted proxy and not the table itself, so a view row number must go
    // through selectedModelRow before it is used on the table.
    proxyModel = new QSortFilterProxyModel(this);
    proxyModel->setSourceModel(table);
    proxyModel->setDynamicSortFilter(true);
    tableView->setModel(proxyModel);
    tableView->setSortingEnabled(true);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With one row selected at most, selectedModelRow can take the first selected row as the whole
    // selection.
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->horizontalHeader()->setStretchLastSection(true);
    tableView->verticalHeader()->hide();
    tableView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    tableView->horizontalHeader()->setHighlightSections(false);
    tableView->setShowGrid(false);
    tableView->setColumnWidth(0, 130);
    tableView->setColumnWidth(1, 250);
    tableView->verticalHeader()->setDefaultSectionSize(20);
    tableView->setContextMenuPolicy(Qt::CustomContextMenu);
}

void ShortcutMainMenu::preparePaths(const QString& userDataDir)
{
    QDir dir(userDataDir);
    dir.mkpath(QStringLiteral("Layouts/HotKeys"));
    // The separator at the end lets file names be appended directly: for "/u" and a layout "A",
    // layoutFile gives "/u/Layouts/HotKeys/A.dat".
    layoutsDir = QDir(userDataDir).filePath(QStringLiteral("Layouts/HotKeys")) + QLatin1Char('/');
    hotKeysComboBox->setPath(layoutsDir);
}

QString ShortcutMainMenu::getFileName() const
{
    return layoutsDir;
}

QString ShortcutMainMenu::layoutFile(const QString& name) const
{
    return layoutsDir + name + QStringLiteral(".dat");
}

QString ShortcutMainMenu::currentLayout() const
{
    const int index = hotKeysComboBox->getLastItemIndex();
    return index < 0 ? QString() : hotKeysComboBox->itemText(index);
}

void ShortcutMainMenu::setCurrentLayout(int index)
{
    hotKeysComboBox->setLastItemIndex(index);
}

// Selects the entry recorded by setCurrentLayout, so that a flow which was cancelled or refused
// ends with the box on the layout still in force.
void ShortcutMainMenu::showCurrentLayout()
{
    hotKeysComboBox->selectItem(hotKeysComboBox->getLastItemIndex());
}

QList<QPair<QString, QString>> ShortcutMainMenu::getCurrentHotKeys() const
{
    QList<QPair<QString, QString>> keys;
    for (int row = 0; row < table->getSize(); ++row) {
        const QString function = table->data(table->index(row, 1), Qt::DisplayRole).toString();
        const QString parameter = table->data(table->index(row, 2), Qt::DisplayRole).toString();
        // The second half is "function|parameter", or the function alone without a bar when the
        // parameter is empty.
        keys.append({table->data(table->index(row, 0), Qt::DisplayRole).toString(),
                     parameter.isEmpty() ? function : function + QLatin1Char('|') + parameter});
    }
    return keys;
}

QMap<CmdCategory, QString> ShortcutMainMenu::getCategoriesMap() const
{
    return cmdCategoriesMap;
}

QList<CmdShortcut*> ShortcutMainMenu::getFunctions() const
{
    return functions;
}

void ShortcutMainMenu::addEntry(QString shortcut, QString function, QString parameter)
{
    if (shortcut.isEmpty())
        return;
    // The new row is always row 0 and pushes the others down. All three cells are set before
    // addShortcut, which reads the row's QShortcut, function and parameter back from the table.
    table->insertRows(0, 1);
    table->setData(table->index(0, 0), shortcut);
    table->setData(table->index(0, 1), function);
    table->setData(table->index(0, 2), parameter);
    addShortcut(0);
    notSavedLabel->show();
}

// Connects the row's QShortcut to its command in two hops: activated triggers the mapper, and the
// mapper sends the row's parameter to CmdShortcut::execute. The parameter is taken at binding
// time, so a later change of the cell would need a new binding. A row whose function is not
// registered stays in the table without a Binding.
void ShortcutMainMenu::addShortcut(int row)
{
    const QString function = table->data(table->index(row, 1), Qt::DisplayRole).toString();
    const auto found = std::find_if(functions.begin(), functions.end(),
                                    [&](CmdShortcut* f) { return f->getName() == function; });
    if (found == functions.end())
        return;
    QShortcut* shortcut = table->dataShortcut(table->index(row, 0));
    // Each row gets its own mapper, so two rows can run the same command with different
    // parameters.
    auto* mapper = new QSignalMapper(mainWindow);
    signalMapper.append({shortcut->key().toString(QKeySequence::PortableText), mapper, shortcut});
    connect(shortcut, &QShortcut::activated, mapper, qOverload<>(&QSignalMapper::map));
    mapper->setMapping(shortcut, table->data(table->index(row, 2), Qt::DisplayRole).toString());
    connect(mapper, &QSignalMapper::mappedString, *found, &CmdShortcut::execute);
}

// Ends the row's binding but leaves the QShortcut and the row to the caller. It must run while
// both still exist, because the binding is found through the row's QShortcut.
void ShortcutMainMenu::deleteShortcut(int row)
{
    QShortcut* shortcut = table->dataShortcut(table->index(row, 0));
    for (int i = 0; i < signalMapper.size(); ++i) {
        // Compared by pointer and not by key, so of two rows with the same key the right one loses
        // its binding. A row that was never bound matches nothing.
        if (signalMapper[i].shortcut != shortcut)
            continue;
        delete signalMapper[i].mapper;
        signalMapper.removeAt(i);
        return;
    }
}

// Gives the selected row as a row of the table, or -1 without a selection. When sorting shows
// table row 5 at the top of the view, selecting the top row gives 5.
int ShortcutMainMenu::selectedModelRow() const
{
    const QModelIndexList rows = tableView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    return proxyModel->mapToSource(rows.first()).row();
}

void ShortcutMainMenu::removeEntry()
{
    const int row = selectedModelRow();
    if (row < 0)
        return;
    // The order matters: the binding is found through the QShortcut, and the QShortcut is reached
    // through the row.
    deleteShortcut(row);
    delete table->dataShortcut(table->index(row, 0));
    table->removeRows(row, 1);
    notSavedLabel->show();
}

void ShortcutMainMenu::clearHotKeys()
{
    // Goes from the last row up, so removing a row does not shift those still to be visited.
    for (int row = table->getSize() - 1; row >= 0; --row) {
        deleteShortcut(row);
        delete table->dataShortcut(table->index(row, 0));
        table->removeRows(row, 1);
    }
    // Shown even when the table was already empty. Flows that clear the table to load a layout
    // hide the label afterwards.
    notSavedLabel->show();
}

void ShortcutMainMenu::writeToFile()
{
    QList<HotKeyLine> lines;
    for (int row = 0; row < table->getSize(); ++row) {
        const QString function = table->data(table->index(row, 1), Qt::DisplayRole).toString();
        // The command is stored as its position in functions, and readFromFile turns the position
        // back into a name. Changing the order of the catalogue would therefore make existing
        // layout files mean other commands.
        const auto found = std::find_if(functions.begin(), functions.end(),
                                        [&](CmdShortcut* f) { return f->getName() == function; });
        lines.append({table->data(table->index(row, 0), Qt::DisplayRole).toString(),
                      int(found - functions.begin()),
                      table->data(table->index(row, 2), Qt::DisplayRole).toString()});
    }
    writeLayoutsFile(layoutFile(currentLayout()), HotKeyLayoutFile::format(lines));
}

// Adds to the rows already in the table, so callers that want only this layout run clearHotKeys
// first. A file that cannot be read, or one without usable lines, leaves the table and the label
// as they are.
void ShortcutMainMenu::readFromFile(QString name)
{
    const std::optional<QByteArray> bytes = readLayoutsFile(layoutFile(name), kMaxLayoutBytes);
    if (!bytes) {
        qCDebug(lcWindow).noquote() << "Cant read " + name;
        return;
    }
    // The number of commands is passed along because functions.at below needs each index to lie
    // within the list.
    QList<HotKeyLine> lines = HotKeyLayoutFile::parse(*bytes, int(functions.size()));
    // A line without a key is dropped, just as addEntry refuses an empty shortcut.
    lines.removeIf([](const HotKeyLine& line) { return line.key.isEmpty(); });
    if (lines.isEmpty())
        return;
    // The rows as adding the lines one by one on top leaves them: the file's last line first.
    std::reverse(lines.begin(), lines.end());
    QList<TableModelShortcuts::Row> rows;
    rows.reserve(lines.size());
    for (const HotKeyLine& line : std::as_const(lines))
        rows.append({line.key, functions.at(line.index)->getName(), line.parameter});
    // File lines A, B, C become rows C, B, A, inserted in one step. The loop below then binds rows
    // 2, 1, 0, which is A, B, C again.
    table->insertFilledRows(0, rows);
    // Bound in file order, as they were added.
    for (int row = int(rows.size()) - 1; row >= 0; --row)
        addShortcut(row);
    notSavedLabel->show();
}

// The result decides what deleteSlot does next: the rows and the box entry go only when the file
// is gone.
bool ShortcutMainMenu::deleteFile()
{
    // Removed without emptying it first: a removal that fails leaves the layout whole.
    QFile file(layoutFile(currentLayout()));
    if (!file.remove()) {
        prompts.information(mainWindow, tr("Unable to delete file with hotkeys."), file.errorString());
        qCDebug(lcWindow).noquote() << "Unable to delete file with hotkeys." << file.errorString();
        return false;
    }
    return true;
}

void ShortcutMainMenu::loadLayoutsToCB()
{
    hotKeysComboBox->clear2();
    // "Default" has to stay first, because other code selects it as index 0.
    QStringList names{kDefaultLayout};
    // QDir::Time puts the most recently changed layout first. Below, chopped(4) takes off the
    // ending: "Work.dat" becomes "Work".
    const QFileInfoList files = QDir(layoutsDir).entryInfoList({QStringLiteral("*.dat")}, QDir::Files, QDir::Time);
    for (const QFileInfo& info : files)
        names << info.fileName().chopped(4);
    hotKeysComboBox->addItems2(names);

    // last.info is kept: it names the layout of every later start until OK records another.
    const std::optional<QByteArray> lastInfo = readLayoutsFile(layoutsDir + kLastInfo, kMaxLastInfoBytes);
    if (!lastInfo) {
        hotKeysComboBox->selectItem(0);
        setCurrentLayout(0);
        return;
    }
    // Only the first line counts; without a line break the whole content is the name.
    const qsizetype lineEnd = lastInfo->indexOf('\n');
    const QString name = HotKeyLayoutFile::decodeText(lineEnd < 0 ? *lastInfo : lastInfo->left(lineEnd))
                             .remove(QLatin1Char('\n'));
    // Gives -1 when the named layout is no longer there. The box is then left without a current
    // layout, currentLayout() is empty and the rows stay as they were.
    const int index = hotKeysComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    hotKeysComboBox->selectItem(index);
    setCurrentLayout(index);
    if (index >= 0) {
        // Needed because readFromFile only adds, and importSlot comes here with rows already in
        // the table.
        clearHotKeys();
        readFromFile(name);
    }
}

std::optional<QByteArray> ShortcutMainMenu::readLayoutsFile(const QString& path, qint64 maxBytes)
{
    // Said in the log (StartupFile): a box would stop a start nobody watches.
    return StartupFile::readOrSetAside(path, maxBytes);
}

bool ShortcutMainMenu::writeLayoutsFile(const QString& path, const QByteArray& bytes)
{
    // Filled in by writeBytes on failure. The box and the log both give it after the path, as
    // "path: reason".
    QString why;
    if (FileReplace::writeBytes(path, bytes, &why))
        return true;
    const QString text = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
    prompts.information(mainWindow, tr("Unable to open file with hotkeys."), text);
    qCDebug(lcWindow).noquote() << "Unable to open file with hotkeys." << text;
    return false;
}

// Records the current layout's name for loadLayoutsToCB, which reads it at the next start and also
// right after an import.
void ShortcutMainMenu::createLastInfo()
{
    writeLayoutsFile(layoutsDir + kLastInfo, HotKeyLayoutFile::encodeText(currentLayout()));
}
