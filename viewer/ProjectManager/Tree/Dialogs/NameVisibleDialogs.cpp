/*
 * Moves a node's name and visibility into a form's widgets and back out through getData. Each
 * concrete dialog creates its own designer form and hands its name field and visibility button to
 * bindWidgets; the base class then works through those two pointers alone.
 */
#include "ProjectManager/Tree/Dialogs/NameVisibleDialogs.h"

#include "ProjectManager/Tree/node.h"
#include "ui_entriesDialog.h"
#include "ui_entryDialog.h"
#include "ui_srcDialog.h"
#include "ui_srcListDialog.h"

void NameVisibleDialog::bindWidgets(QLineEdit* name, QAbstractButton* visible)
{
    m_name = name;
    m_visible = visible;
}

QVariant NameVisibleDialog::getData(int column)
{
    switch (column) {
    case node::nameCol: return m_name->text();
    case node::visCol: return m_visible->isChecked();
    default: return QVariant();
    }
}

// The index must come straight from the tree's model, since its internal pointer is cast to a
// node. An index without one clears ownerNode and leaves the widgets as they were.
void NameVisibleDialog::setDialogData(const QModelIndex& index)
{
    ownerNode = static_cast<node*>(index.internalPointer());
    if (!ownerNode)
        return;
    m_name->setText(ownerNode->data(node::nameCol).toString());
    m_visible->setChecked(ownerNode->data(node::visCol).toBool());
}

entriesDialog::entriesDialog(QWidget* parent) : NameVisibleDialog(parent), ui(new Ui::entriesDialog)
{
    ui->setupUi(this);
    // Must follow setupUi, which creates the widgets; getData uses the bound pointers without a
    // null check.
    bindWidgets(ui->nameEdit, ui->visibleButton);
}

entriesDialog::~entriesDialog()
{
    delete ui;
}

entryDialog::entryDialog(QWidget* parent) : NameVisibleDialog(parent), ui(new Ui::entryDialog)
{
    ui->setupUi(this);
    bindWidgets(ui->nameEdit, ui->visibleButton);
}

entryDialog::~entryDialog()
{
    delete ui;
}

srcDialog::srcDialog(QWidget* parent) : NameVisibleDialog(parent), ui(new Ui::srcDialog)
{
    ui->setupUi(this);
    bindWidgets(ui->nameEdit, ui->visibleButton);
}

srcDialog::~srcDialog()
{
    delete ui;
}

srcListDialog::srcListDialog(QWidget* parent) : NameVisibleDialog(parent), ui(new Ui::srcListDialog)
{
    ui->setupUi(this);
    bindWidgets(ui->nameEdit, ui->isVisButton);
}

srcListDialog::~srcListDialog()
{
    delete ui;
}
