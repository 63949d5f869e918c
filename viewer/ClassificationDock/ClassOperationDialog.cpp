/*
 * Builds the dock's controls, keeps them in step with one another and answers the editor by
 * reading them at the moment of the call. The constructor makes the widgets first, then puts the
 * range model behind a sorting proxy, fills the classes and layouts, and connects the signals.
 * Intensity ranges are changed in the source model, so a row picked in the table is first
 * translated from the proxy's order. The two class lists are rebuilt together, with ticks carried
 * over from the old items. Class names come from a function called anew at each fill, and a class
 * id is an index into the list it returns.
 */
#include "ClassificationDock/ClassOperationDialog.h"

#include "ClassificationDock/AutoClassGUI.h"
#include "ClassificationDock/ClassificationLayoutFile.h"
#include "ClassificationDock/IClassificationDockDialogs.h"
#include "PointsEdition/Dialogs/TableModelIntensity.h"
#include "Widgets/QAdvancedPushButton.h"
#include "Widgets/SaveComboBox.h"
#include "Widgets/SpaceDoubleSpinBox.h"

#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>
#include <QToolBox>
#include <QVBoxLayout>

namespace {
// The items hold nothing but their label and tick, so the id is read back out of the label's text.
QSet<quint16> checkedIds(const QListWidget* list)
{
    QSet<quint16> ids;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            ids.insert(ClassificationLayoutFile::classIdOfLabel(list->item(i)->text()));
    return ids;
}

// Makes a field that takes heights on both sides of zero. The spin box rounds to two decimals and
// clamps to the range, for values set by code as well as typed ones.
QDoubleSpinBox* numberField(QWidget* parent, const char* name, double range)
{
    auto* field = new SpaceDoubleSpinBox(parent);
    field->setObjectName(QLatin1String(name));
    field->setDecimals(2);
    field->setRange(-range, range);
    return field;
}
} // namespace

ClassOperationDialog::ClassOperationDialog(QWidget* parent, const QString& layoutsFolder, ClassNames names,
                                           IClassificationDockDialogs& dialogs)
    : QDockWidget(parent), classNames(std::move(names)), dialogs(dialogs), folder(layoutsFolder)
{
    setObjectName(QStringLiteral("ClassOperationDialog"));
    setWindowTitle(tr("Classification Settings"));
    // Everything below uses the widgets made here, so this has to come first.
    buildWidgets();

    // The folder must exist before the layout selector is pointed at it; mkpath does nothing when
    // it is already there.
    QDir().mkpath(folder);
    layoutComboBox->setPath(folder);
    layoutComboBox->setLastItemIndex(-1);
    activeZCombo->addItems({tr("None"), tr("Above"), tr("Below")});
    activeZCombo->setCurrentIndex(0);
    // Only typing is blocked: setActiveZVal still writes the field.
    activeZVal->setReadOnly(true);

    model = new TableModelIntensity(this);
    proxy = new QSortFilterProxyModel(this);
    // Sorting happens in the proxy alone. The model keeps its own order, newest range first, and
    // that is the order getIntensities and the saved choices use.
    proxy->setSourceModel(model);
    proxy->setDynamicSortFilter(true);
    tableIntensity->setModel(proxy);
    tableIntensity->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableIntensity->setSelectionMode(QAbstractItemView::SingleSelection);
    tableIntensity->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableIntensity->verticalHeader()->hide();
    tableIntensity->horizontalHeader()->setStretchLastSection(true);
    tableIntensity->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    tableIntensity->horizontalHeader()->setHighlightSections(false);
    tableIntensity->setShowGrid(false);
    tableIntensity->verticalHeader()->setDefaultSectionSize(20);
    tableIntensity->setSortingEnabled(true);
    // setModel gives the table a new selection model, so this connection has to follow it; one
    // made earlier would listen to the wrong object.
    connect(tableIntensity->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ClassOperationDialog::onRangeSelectionChanged);

    fillResultClasses();
    ensureDefaultLayout();

    // Without this policy the widgets do not emit customContextMenuRequested, and the menus
    // connected below would not open.
    for (QWidget* w : {static_cast<QWidget*>(tableIntensity), static_cast<QWidget*>(inClassList),
                       static_cast<QWidget*>(activeZClasses)})
        w->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scrolling view gives the position relative to its viewport, not to the whole table with
    // its header, hence the mapping through the viewport.
    connect(tableIntensity, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { rangeMenu()->popup(tableIntensity->viewport()->mapToGlobal(at)); });
    for (QListWidget* list : {inClassList, activeZClasses})
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint&) { classMenu(list)->popup(QCursor::pos()); });

    connectLayoutSelector();
    refLayoutComboBox(QString());
    layoutComboBox->setCurrentIndex(0);

    // Index 0 is Manual and shows the manual controls; any other index shows the automatic panel.
    // The signal comes only on a change, so the starting state, manual shown and automatic hidden,
    // is set in buildWidgets.
    connect(comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        manualWidget->setVisible(index == 0);
        autoClassGUI->setVisible(index != 0);
    });
    // The items are not checkable by themselves, so these two connections are what makes a click
    // change a tick.
    connect(inClassList, &QListWidget::itemClicked, this, &ClassOperationDialog::onClassListItemClicked);
    connect(activeZClasses, &QListWidget::itemClicked, this, &ClassOperationDialog::onClassListItemClicked);
}

ClassOperationDialog::~ClassOperationDialog() = default;

void ClassOperationDialog::buildWidgets()
{
    resize(283, 627);
    // No height of its own: the window scrolls the controls where a screen is short of it.
    setMinimumWidth(206);
    setFloating(true);
    auto* contents = new QWidget(this);
    auto* layout = new QVBoxLayout(contents);

    auto* methodRow = new QHBoxLayout;
    auto* label5 = new QLabel(tr("Classification method:"), contents);
    label5->setObjectName(QStringLiteral("label_5"));
    comboBox = new QComboBox(contents);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    comboBox->addItems({tr("Manual"), tr("Automatic")});
    methodRow->addWidget(label5);
    methodRow->addWidget(comboBox);
    layout->addLayout(methodRow);

    mainWidget = new QWidget(contents);
    mainWidget->setObjectName(QStringLiteral("mainWidget"));
    auto* mainLayout = new QVBoxLayout(mainWidget);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mainWidget);

    manualWidget = new QWidget(mainWidget);
    manualWidget->setObjectName(QStringLiteral("manualWidget"));
    auto* manual = new QVBoxLayout(manualWidget);
    manual->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(manualWidget);

    auto* form = new QFormLayout;
    auto* label3 = new QLabel(tr("Select Layout:"), manualWidget);
    label3->setObjectName(QStringLiteral("label_3"));
    layoutComboBox = new SaveComboBox(manualWidget);
    layoutComboBox->setObjectName(QStringLiteral("layoutComboBox"));
    form->addRow(label3, layoutComboBox);
    auto* label = new QLabel(tr("Result class:"), manualWidget);
    label->setObjectName(QStringLiteral("label"));
    outClassComboBox = new QComboBox(manualWidget);
    outClassComboBox->setObjectName(QStringLiteral("outClassComboBox"));
    form->addRow(label, outClassComboBox);
    manual->addLayout(form);

    toolBox = new QToolBox(manualWidget);
    toolBox->setObjectName(QStringLiteral("toolBox"));
    manual->addWidget(toolBox);

    // Made without a parent, like the other two pages: the toolbox takes it over in addItem.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(new QLabel(tr("Modify points from classes:"), page));
    inClassList = new QListWidget(page);
    inClassList->setObjectName(QStringLiteral("inClassList"));
    pageLayout->addWidget(inClassList);
    toolBox->addItem(page, tr("Classes"));

    auto* page3 = new QWidget;
    page3->setObjectName(QStringLiteral("page_3"));
    auto* page3Layout = new QVBoxLayout(page3);
    page3Layout->addWidget(new QLabel(tr("Modify points from the intensity ranges:"), page3));
    tableIntensity = new QTableView(page3);
    tableIntensity->setObjectName(QStringLiteral("tableIntensity"));
    page3Layout->addWidget(tableIntensity);
    auto* buttons = new QHBoxLayout;
    // One range button. When `enabled` is false the button starts grey and then follows
    // intensitySelected, because its action needs a selected row.
    struct Button {
        const char* tip;
        QStyle::StandardPixmap icon;
        std::function<void()> run;
        bool enabled;
    };
    // rangePick is looked up at the click, not here, so it may be set after the dock is built;
    // while it is empty the two pick buttons do nothing. Its argument is true for Rect and false
    // for Shape.
    const Button kButtons[] = {
        {"Add range", QStyle::SP_FileDialogNewFolder, [this] { addEntry(); }, true},
        {"Edit range", QStyle::SP_FileDialogDetailedView, [this] { editEntry(); }, false},
        {"Delete range", QStyle::SP_TrashIcon, [this] { removeEntry(); }, false},
        {"Add range from Rect selection", QStyle::SP_TitleBarMaxButton,
         [this] { if (rangePick) rangePick(true); }, true},
        {"Add range from Shape selection", QStyle::SP_DialogHelpButton,
         [this] { if (rangePick) rangePick(false); }, true},
    };
    for (const Button& b : kButtons) {
        auto* button = new QAdvancedPushButton(style()->standardIcon(b.icon), QString(), page3);
        button->setIconSize(QSize(28, 28));
        button->setToolTip(tr(b.tip));
        button->setEnabled(b.enabled);
        // The connection stores its own copy of `run`, so it stays valid after the local array is
        // gone.
        connect(button, &QPushButton::clicked, this, b.run);
        if (!b.enabled)
            connect(this, &ClassOperationDialog::intensitySelected, button, &QWidget::setEnabled);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    page3Layout->addLayout(buttons);
    toolBox->addItem(page3, tr("Intensities"));

    auto* page2 = new QWidget;
    page2->setObjectName(QStringLiteral("page_2"));
    auto* activeZ = new QFormLayout(page2);
    activeZCombo = new QComboBox(page2);
    activeZCombo->setObjectName(QStringLiteral("activeZCombo"));
    activeZ->addRow(tr("ActiveZ option:"), activeZCombo);
    activeZVal = numberField(page2, "activeZVal", 150000000.0);
    activeZ->addRow(tr("Value:"), activeZVal);
    activeZOffset = numberField(page2, "activeZOffset", 15000000.0);
    activeZ->addRow(tr("Offset:"), activeZOffset);
    activeZClasses = new QListWidget(page2);
    activeZClasses->setObjectName(QStringLiteral("activeZClasses"));
    activeZ->addRow(new QLabel(tr("Get height from classes:"), page2));
    activeZ->addRow(activeZClasses);
    toolBox->addItem(page2, tr("ActiveZ"));
    toolBox->setCurrentIndex(0);

    autoClassGUI = new AutoClassGUI(mainWidget);
    mainLayout->addWidget(autoClassGUI);
    // Matches the method box, which starts at index 0, Manual.
    autoClassGUI->hide();

    setWidget(contents);
}

// Fills the box so that row i is class i, which lets restoreChoices use a saved class id as a row.
// The limit of 255 is tested before that of 31 because a class such as 300 exceeds both and needs
// the stricter note; class 40 gets the second note, class 12 none.
void ClassOperationDialog::fillResultClasses()
{
    outClassComboBox->clear();
    const QStringList names = classNames();
    for (int i = 0; i < names.size(); ++i) {
        outClassComboBox->addItem(ClassificationLayoutFile::classLabel(i, names));
        // The scheme may name classes a LAS file cannot store: offered for the clouds that
        // can, and refused by the edit for the others. Said where the class is picked.
        if (i > 255)
            outClassComboBox->setItemData(i, tr("Only a text cloud stores class %1: an edit of a LAS file into it is "
                                                "refused (point formats 0 to 5 store classes 0 to 31, formats 6 to 10 "
                                                "classes 0 to 255).")
                                                 .arg(i),
                                          Qt::ToolTipRole);
        else if (i > 31)
            outClassComboBox->setItemData(i, tr("LAS point formats 0 to 5 store classes 0 to 31: an edit of such a "
                                                "file into class %1 is refused.")
                                                 .arg(i),
                                          Qt::ToolTipRole);
    }
    // With no names nothing is selected, and getOutClass then answers class 0.
    outClassComboBox->setCurrentIndex(names.isEmpty() ? -1 : 0);
}

void ClassOperationDialog::information(const QString& title, const QString& text)
{
    dialogs.information(title, text);
}

// --- what the editor reads ---

bool ClassOperationDialog::getActiveZUsage() const
{
    return activeZCombo->currentText() != QLatin1String("None");
}

QString ClassOperationDialog::getActiveZMode() const
{
    return activeZCombo->currentText();
}

double ClassOperationDialog::getActiveZVal() const
{
    return activeZVal->value();
}

double ClassOperationDialog::getActiveZOffset() const
{
    return activeZOffset->value();
}

void ClassOperationDialog::setActiveZVal(double value)
{
    // The field rounds what it is given: after 12.346, getActiveZVal returns 12.35.
    activeZVal->setValue(value);
}

QSet<quint16> ClassOperationDialog::getActiveZClasses() const
{
    return checkedIds(activeZClasses);
}

QSet<quint16> ClassOperationDialog::getInClasses() const
{
    return checkedIds(inClassList);
}

ClassCode ClassOperationDialog::getOutClass() const
{
    // No selection gives class 0; otherwise the id is parsed from the label shown.
    return outClassComboBox->currentIndex() < 0 ? ClassCode(0)
                                                : ClassificationLayoutFile::classIdOfLabel(outClassComboBox->currentText());
}

// Flattens the ranges into from, to, from, to, so the length is always even. Adding 10 to 20 and
// then 50 to 60 gives 50, 60, 10, 20, as the newest range comes first. Text that is no number
// becomes 0.
QList<float> ClassOperationDialog::getIntensities() const
{
    QList<float> values;
    for (const auto& range : model->getList())
        values << range.first.toFloat() << range.second.toFloat();
    return values;
}

bool ClassOperationDialog::autoClassificationEnabled() const
{
    // Index 1 is Automatic, by the order in which buildWidgets adds the items.
    return comboBox->currentIndex() == 1;
}

AutoClassControllerParams ClassOperationDialog::getAutoParams() const
{
    return autoClassGUI->getParams();
}

// --- class lists ---

void ClassOperationDialog::buildActualClassesList(QVector<int> classIds)
{
    // The ticks live only in the items, so they must be read before the lists are cleared below.
    // Active Z states are kept by label and cover just the previous list: a class that was missing
    // from it has no entry here.
    if (activeZClasses->count() > 0) {
        activeZStates.clear();
        for (int i = 0; i < activeZClasses->count(); ++i)
            activeZStates.insert(activeZClasses->item(i)->text(), activeZClasses->item(i)->checkState());
    } else {
        activeZStates.clear();
    }
    // The ticks of the other list are kept by id, so they are still found when a class has been
    // given a new name.
    QHash<int, Qt::CheckState> before;
    for (int i = 0; i < inClassList->count(); ++i)
        before.insert(ClassificationLayoutFile::classIdOfLabel(inClassList->item(i)->text()),
                      inClassList->item(i)->checkState());
    inClassList->clear();
    activeZClasses->clear();

    const QStringList names = classNames();
    // The ids came by value, so sorting leaves the caller's list alone. With 20 names, the ids 6,
    // 2 and 40 are listed as 2 and 6: an id without a name is skipped.
    std::sort(classIds.begin(), classIds.end());
    QStringList labels;
    for (int id : classIds) {
        if (id < 0 || id >= names.size())
            continue;
        const QString label = ClassificationLayoutFile::classLabel(id, names);
        auto* item = new QListWidgetItem(label);
        // Takes the toggling away from the view, as onClassListItemClicked does it for a click
        // anywhere on the row. With both active, a click on the box itself would toggle twice and
        // change nothing. The box is still drawn, because the item has a check state.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setCheckState(before.value(id, Qt::Checked));
        // Cloned after the flags are cleared, so both lists behave alike, and before the layout or
        // kept state is applied, so that state reaches the first list only.
        auto* clone = item->clone();
        inClassList->addItem(item);
        activeZClasses->addItem(clone);
        // A class newly listed takes the state the user left it in at the last close, else
        // the current layout's.
        if (!lastLabels.contains(label)) {
            const bool checked = keptClassStates.contains(id) ? keptClassStates.value(id)
                                                              : labelCheckedInCurrentLayout(label);
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        }
        // The state kept from the last close counts only for a class the previous list did not
        // show; for the others the user's present tick wins, and is put back at the end.
        if (!activeZStates.contains(label) && keptActiveZStates.contains(id))
            clone->setCheckState(keptActiveZStates.value(id) ? Qt::Checked : Qt::Unchecked);
        labels << label;
    }
    showCurrentLayout();
    // Replaced only now, because the loop above compares with the previous labels to tell which
    // classes are new.
    lastLabels = labels;
    // Lays the user's ticks over whatever the clones received above. On the first fill there are
    // none and the step is skipped.
    if (!activeZStates.isEmpty())
        for (int i = 0; i < activeZClasses->count(); ++i) {
            QListWidgetItem* item = activeZClasses->item(i);
            if (activeZStates.contains(item->text()))
                item->setCheckState(activeZStates.value(item->text()));
        }
}

void ClassOperationDialog::onClassListItemClicked(QListWidgetItem* item)
{
    // The only toggle for both class lists; the signal's item tells which row to flip.
    if (item)
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Builds a new menu for each request. popup returns before a choice is made, so the menu has to
// outlive the caller and deletes itself on closing.
QMenu* ClassOperationDialog::classMenu(QListWidget* list)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Applies a function from old to new state to each item, which lets Invert share the loop with
    // None and All. The list pointer is captured by value, and the actions copy this lambda, since
    // they run after classMenu has returned.
    const auto setAll = [list](std::function<Qt::CheckState(Qt::CheckState)> state) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(state(list->item(i)->checkState()));
    };
    menu->addAction(tr("Invert selection"), this, [setAll] {
        setAll([](Qt::CheckState s) { return s == Qt::Checked ? Qt::Unchecked : Qt::Checked; });
    });
    menu->addAction(tr("Select none"), this, [setAll] { setAll([](Qt::CheckState) { return Qt::Unchecked; }); });
    menu->addAction(tr("Select all"), this, [setAll] { setAll([](Qt::CheckState) { return Qt::Checked; }); });
    return menu;
}

// --- ranges ---

bool ClassOperationDialog::addRange(const QString& from, const QString& to)
{
    // Ranges are compared as text, both ends together: "10" to "20" and "10.0" to "20" count as
    // different ranges. On a duplicate the user is told and the model is left unchanged.
    for (const auto& range : model->getList()) {
        if (range.first == from && range.second == to) {
            information(tr("Duplicate record"), tr("Intensity from \"%1\" to \"%2\" already exists.").arg(from, to));
            return false;
        }
    }
    // The row goes in at the top of the source model, then its two cells are filled; where the
    // table shows it depends on the proxy's sorting.
    model->insertRows(0, 1);
    model->setData(model->index(0, 0), from);
    model->setData(model->index(0, 1), to);
    return true;
}

bool ClassOperationDialog::addEntry()
{
    // After a duplicate, which addRange has already reported, the user is asked again with empty
    // fields. The loop ends with a range added or the question cancelled.
    for (;;) {
        const auto range = dialogs.askRange(tr("Add range"), QString(), QString());
        if (!range)
            return false;
        if (addRange(range->first, range->second))
            return true;
    }
}

int ClassOperationDialog::selectedRow() const
{
    const QModelIndexList rows = tableIntensity->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    // The table counts rows in sorted order, the model in its own. The top row of the table may be
    // row 2 of the model, and removing row 0 instead would delete another range. Callers get -1
    // when nothing is selected.
    return proxy->mapToSource(rows.first()).row();
}

bool ClassOperationDialog::editEntry()
{
    const int row = selectedRow();
    if (row < 0)
        return false;
    // Read before the question, to fill its fields. Nothing is removed until the user confirms, so
    // cancelling leaves the range in place.
    const auto old = model->getList().value(row);
    const auto range = dialogs.askRange(tr("Edit Intensity Range"), old.first, old.second);
    if (!range)
        return false;
    // The old row goes before the new one is added: confirming the values unchanged would
    // otherwise be refused as a duplicate of itself. The edited range therefore moves to the top
    // of the model.
    model->removeRows(row, 1);
    addRange(range->first, range->second);
    return true;
}

bool ClassOperationDialog::removeEntry()
{
    const int row = selectedRow();
    if (row < 0)
        return false;
    model->removeRows(row, 1);
    return true;
}

void ClassOperationDialog::onRangeSelectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    // A selected row brings one index per column, so rows are counted, not indexes. Clearing the
    // selection brings an empty set, which sends false and greys out the Edit and Delete buttons.
    QSet<int> rows;
    for (const QModelIndex& index : selected.indexes())
        rows.insert(index.row());
    emit intensitySelected(rows.size() == 1);
    emit selectionChanged(selected);
}

QMenu* ClassOperationDialog::rangeMenu()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Add"), this, [this] { addEntry(); });
    // Edit and Delete stay enabled without a selection: both look for the selected row themselves
    // and return when there is none.
    menu->addAction(tr("Edit"), this, [this] { editEntry(); });
    menu->addAction(tr("Delete"), this, [this] { removeEntry(); });
    // The same choice as the pick buttons, true for Rect and false for Shape, with nothing done
    // while rangePick is empty.
    menu->addAction(tr("Add from Rect"), this, [this] { if (rangePick) rangePick(true); });
    menu->addAction(tr("Add from Shape"), this, [this] { if (rangePick) rangePick(false); });
    return menu;
}
