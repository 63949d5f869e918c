/*
 * Builds the export options form in code and answers for the caller what was chosen: target EPSG
 * code, class set, merging and name suffix. The coordinate system list is filled from the
 * application's shared table through the filter; whatever changes the list or its selection
 * rewrites the suffix from the chosen code. The class list is filled once, in the constructor, and
 * each change of a tick re-evaluates whether OK is allowed. The getters read the widgets directly,
 * so they give the current state at any moment.
 */
#include "ProjectManager/Dialogs/CloudExportDialog.h"

#include "Settings/ViewerState.h"
#include "SettingsManager/ColorSchemeFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Mark of the active system and part of its row's text: filterCS() appends it, setActiveCS()
// searches with it and getTargetEpsg() cuts it off, so all three must use this one constant.
const QString kActive = QStringLiteral(" (ACTIVE)");

// The new column joins its parent before anything is put in it, so widgets added later are adopted
// by the dialog at once and need no explicit parent.
QVBoxLayout* block(QVBoxLayout* parent, const char* name)
{
    auto* layout = new QVBoxLayout;
    layout->setObjectName(name);
    layout->setSpacing(3);
    parent->addLayout(layout);
    return layout;
}

// Hands the widget back with its own type, so that creating, naming and assigning fit in one
// expression.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace

// The order at the end matters: signals are connected and the system list filled before the active
// system can be selected in it. The third parameter is unnamed and has no effect.
CloudExportDialog::CloudExportDialog(QWidget* parent, bool inputEpsgIsSet_, bool)
    : QDialog(parent)
    , inputEpsgIsSet(inputEpsgIsSet_)
{
    setObjectName("CloudExportDialog");
    resize(500, 488);
    setMaximumSize(1000, 1000);
    auto* main = new QVBoxLayout(this);
    main->setObjectName("verticalLayout");
    main->setSpacing(9);
    main->setContentsMargins(6, main->contentsMargins().top(), 6, main->contentsMargins().bottom());

    QVBoxLayout* target = block(main, "verticalLayout_4");
    CoordsLabel = named(new QLabel(tr("Target Coordinates System:")), "CoordsLabel");
    CoordsLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    coordinatesCB = named(new QComboBox, "coordinatesCB");
    target->addWidget(CoordsLabel);
    target->addWidget(coordinatesCB);

    QVBoxLayout* filter = block(main, "verticalLayout_5");
    label_2 = named(new QLabel(tr("Filter:")), "label_2");
    filter->addWidget(label_2);
    auto* filterRow = new QHBoxLayout;
    filterRow->setObjectName("horizontalLayout_2");
    filterEdit = named(new QLineEdit, "filterEdit");
    wholeWordsCB = named(new QCheckBox(tr("Whole words")), "wholeWordsCB");
    applyButton = named(new QPushButton(tr("Apply")), "applyButton");
    // Push buttons in a dialog are auto-default unless told otherwise; this one is kept out of
    // that role.
    applyButton->setAutoDefault(false);
    filterRow->addWidget(filterEdit);
    filterRow->addWidget(wholeWordsCB);
    filterRow->addWidget(applyButton);
    filter->addLayout(filterRow);

    auto* line = named(new QFrame, "line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    main->addWidget(line);

    QVBoxLayout* classes = block(main, "verticalLayout_6");
    auto* label_4 = named(new QLabel(tr("Classes (classes information will be lost in formats other than las or laz):")),
                          "label_4");
    label_4->setMaximumHeight(20);
    inputClasses = named(new QListWidget, "inputClasses");
    classes->addWidget(label_4);
    classes->addWidget(inputClasses);

    QVBoxLayout* merging = block(main, "verticalLayout_7");
    writeToOneFileCB = named(new QCheckBox(tr("Merge to one file")), "writeToOneFileCB");
    writeToOneFileCB->setChecked(true);
    writeToOneFileCB->setFocusPolicy(Qt::StrongFocus);
    infoLabel = named(new QLabel(tr("(files will be saved in selected directory, with extended current names) ")),
                      "infoLabel");
    merging->addWidget(writeToOneFileCB);
    merging->addWidget(infoLabel);

    QVBoxLayout* suffix = block(main, "verticalLayout_8");
    label_3 = named(new QLabel(tr("Files name extension: ")), "label_3");
    extensionEdit = named(new QLineEdit("_exported"), "extensionEdit");
    suffix->addWidget(label_3);
    suffix->addWidget(extensionEdit);

    noClassLabel = named(new QLabel(tr("Tick at least one class to export.")), "noClassLabel");
    noClassLabel->setStyleSheet(QStringLiteral("color: #c00000"));
    noClassLabel->hide();
    main->addWidget(noClassLabel);
    auto* buttons = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel), "buttonBox");
    okButton = buttons->button(QDialogButtonBox::Ok);
    main->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setWindowTitle(tr("Cloud Export"));
    connect(extensionEdit, &QLineEdit::textChanged, this, &CloudExportDialog::on_extensionEdit_textChanged);
    connect(applyButton, &QPushButton::clicked, this, &CloudExportDialog::filterCS);
    connect(filterEdit, &QLineEdit::editingFinished, this, &CloudExportDialog::filterCS);
    connect(coordinatesCB, &QComboBox::currentIndexChanged, this, &CloudExportDialog::updateFileExtension);
    connect(writeToOneFileCB, &QCheckBox::clicked, this, &CloudExportDialog::on_writeToOneFileCB_clicked);

    // The filter edit is still empty here, so this also replaces any filter text left in the
    // shared table by an earlier use.
    filterCS();
    setActiveCS();
    updateFileExtension();
    on_writeToOneFileCB_clicked();
    filterEdit->setFocus();
    // Without an active system there is nothing to convert from: the choice is hidden, the label
    // says so, and getTargetEpsg() gives 0 whatever the hidden list holds.
    if (!inputEpsgIsSet) {
        for (QWidget* w : std::initializer_list<QWidget*>{coordinatesCB, label_2, applyButton, filterEdit, wholeWordsCB})
            w->hide();
        CoordsLabel->setText(
            tr("There is no active coordinates system. Coordinates of cloud(s) will be exported without processing."));
    }
    buildActualClassesList();
    // Connected only after the rows exist, since ticking them while building would raise
    // itemChanged for each; the one call below then sets the starting state.
    connect(inputClasses, &QListWidget::itemChanged, this, &CloudExportDialog::updateOkButton);
    updateOkButton();
    inputClasses->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(inputClasses, &QWidget::customContextMenuRequested, this, &CloudExportDialog::customMenuListWidget);
}

CloudExportDialog::~CloudExportDialog() = default;

// Rebuilds the list from the names passing the filter and selects the earlier choice again if it
// is still there; otherwise the first row stays selected. The filter is set on the application's
// table itself, not on a copy.
void CloudExportDialog::filterCS()
{
    const QString current = coordinatesCB->currentText();
    coordSysTable& table = appstate.coordInfo.csTable;
    table.SetFilter(filterEdit->text(), wholeWordsCB->isChecked());
    const QString active = table.GetActiveName();
    // Clearing and refilling move the current index; unblocked, each move would rewrite the suffix
    // from a half-built list. The explicit call at the end does it once instead.
    const QSignalBlocker block(coordinatesCB);
    coordinatesCB->clear();
    // The table keeps the position of this walk itself, and an empty name ends it.
    for (QString name = table.GetFirstVisible(); !name.isEmpty(); name = table.GetNextVisible())
        coordinatesCB->addItem(name == active ? name + kActive : name);
    const int again = coordinatesCB->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (again >= 0)
        coordinatesCB->setCurrentIndex(again);
    updateFileExtension();
}

void CloudExportDialog::setActiveCS()
{
    const int i = coordinatesCB->findText(appstate.coordInfo.GetActiveDescription() + kActive,
                                          Qt::MatchExactly | Qt::MatchCaseSensitive);
    // When the filter hides the active system, or there is none, the selection stays as filterCS()
    // left it.
    if (i >= 0)
        coordinatesCB->setCurrentIndex(i);
}

int CloudExportDialog::getTargetEpsg() const
{
    if (!inputEpsgIsSet)
        return 0;
    // The table knows the bare name, so the mark goes first: "ABC (ACTIVE)" loses its last 9
    // characters and is looked up as "ABC".
    QString name = coordinatesCB->currentText();
    if (name.endsWith(kActive))
        name.chop(kActive.size());
    return appstate.coordInfo.csTable.GetEPSGByName(name);
}

// Replaces the whole suffix, so one typed by hand lasts only until the system or the filter
// changes. Code 2180 gives "_2180", and code 0 gives "_0".
void CloudExportDialog::updateFileExtension()
{
    extensionEdit->setText("_" + QString::number(getTargetEpsg()));
}

void CloudExportDialog::on_extensionEdit_textChanged(const QString& text)
{
    // Characters no file name may hold.
    QString cleaned = text;
    for (QChar c : QStringLiteral("<>:\"/\\|?*"))
        cleaned.remove(c);
    // setText() raises textChanged and enters this slot again, but the second pass finds nothing
    // to remove and stops there. "_a/b:c" becomes "_abc".
    if (cleaned != text)
        extensionEdit->setText(cleaned);
}

// The suffix matters only for separate files, so its fields hide while merging. The box is
// connected through clicked, which setChecked() does not raise; hence the constructor's own call.
void CloudExportDialog::on_writeToOneFileCB_clicked()
{
    const bool merged = writeToOneFileCB->isChecked();
    infoLabel->setVisible(!merged);
    extensionEdit->setVisible(!merged);
    label_3->setVisible(!merged);
}

// The class names: the display configuration's table when it holds one, else the class
// scheme the configuration names (its line number is the class number).
QStringList CloudExportDialog::classNames()
{
    QStringList names;
    for (const classificationColorEntry& e : appstate.config.classColors.data())
        names << e.getName();
    // The scheme file is read only when the configuration's table gave no names, so the two
    // sources never mix.
    if (names.isEmpty() && !appstate.config.colorSchemeFile.isEmpty()) {
        const ColorSchemeFile::ReadResult scheme = ColorSchemeFile::read(appstate.config.colorSchemeFile);
        for (const colorEntry& e : scheme.entries.data())
            names << e.getName();
    }
    return names;
}

// Offers the classes of the loaded clouds in ascending order, all ticked. A class number is used
// as an index into the names, so with 20 names class 19 gets a row and class 20 does not.
void CloudExportDialog::buildActualClassesList()
{
    QVector<int> ids = appstate.LASfiles.GetCurrentClasses();
    std::sort(ids.begin(), ids.end());
    const QStringList names = classNames();
    for (int id : ids) {
        if (id < 0 || id >= names.size())
            continue;
        // One-digit numbers get a leading space to line up with two-digit ones: " 6 :: name" above
        // "12 :: name".
        const QString number = id < 10 ? " " + QString::number(id) : QString::number(id);
        auto* item = new QListWidgetItem(number + " :: " + names.at(id), inputClasses);
        item->setData(Qt::UserRole, id);  // the class itself, never read back from the row's text
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

// An empty list counts as a valid choice, because with no row to tick OK could otherwise never be
// enabled. With three rows and no tick the answer is false.
bool CloudExportDialog::hasClassChoice() const
{
    return inputClasses->count() == 0 || !getInClasses().isEmpty();
}

void CloudExportDialog::updateOkButton()
{
    // An empty class set tells the converter to keep every class: with every class
    // unticked the export would write exactly what the user took away.
    const bool ok = hasClassChoice();
    if (okButton)
        okButton->setEnabled(ok);
    noClassLabel->setVisible(!ok);
}

void CloudExportDialog::accept()
{
    // Disabling OK is not enough: keyPressEvent() calls accept() directly, whatever state the
    // button is in.
    if (!hasClassChoice())
        return;
    QDialog::accept();
}

// After an accepted dialog the set is empty only if the list had no rows, which the converter
// takes as every class.
QSet<quint16> CloudExportDialog::getInClasses() const
{
    QSet<quint16> ids;
    for (int i = 0; i < inputClasses->count(); ++i)
        if (inputClasses->item(i)->checkState() == Qt::Checked)
            ids.insert(quint16(inputClasses->item(i)->data(Qt::UserRole).toUInt()));
    return ids;
}

bool CloudExportDialog::writeToOneFile() const
{
    return writeToOneFileCB->isChecked();
}

// Gives the text even while merging hides the field; writeToOneFile() tells whether it applies.
QString CloudExportDialog::getFilesNameExtension() const
{
    return extensionEdit->text();
}

// popup() returns at once, so the menu lives on the heap and deletes itself on closing. Each
// action carries its index in the list of texts, which must therefore keep the order
// applyClassListAction() expects; translated texts play no part.
void CloudExportDialog::customMenuListWidget(const QPoint&)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QStringList texts{tr("Invert selection"), tr("Select none"), tr("Select all")};
    for (int i = 0; i < texts.size(); ++i)
        menu->addAction(texts.at(i))->setData(i);
    connect(menu, &QMenu::triggered, this, [this](QAction* a) { applyClassListAction(a->data().toInt()); });
    menu->popup(QCursor::pos());
}

// Each tick that really changes raises itemChanged and so refreshes the OK button and the warning.
// Inverting on, off, on gives off, on, off; an unknown action changes nothing.
void CloudExportDialog::applyClassListAction(int action)
{
    for (int i = 0; i < inputClasses->count(); ++i) {
        QListWidgetItem* item = inputClasses->item(i);
        switch (action) {
        case 0: item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); break;
        case 1: item->setCheckState(Qt::Unchecked); break;
        case 2: item->setCheckState(Qt::Checked); break;
        default: break;
        }
    }
}

// Enter in the filter edit must only apply the filter, which its editingFinished signal does;
// anywhere else it confirms the dialog. The base class handler is not called.
void CloudExportDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !filterEdit->hasFocus())
        accept();
    // Everything else, Escape included, is left alone: Cancel or the close button reject.
}
