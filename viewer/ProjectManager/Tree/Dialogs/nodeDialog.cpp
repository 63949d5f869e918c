/*
 * Edits a plain node's values through a designer form, filled from the node by setDialogData and
 * read back column by column through getData.
 */
#include "ProjectManager/Tree/Dialogs/nodeDialog.h"

#include "ProjectManager/Tree/node.h"
#include "ui_nodeDialog.h"

nodeDialog::nodeDialog(QWidget* parent) : commonDelegate(parent), ui(new Ui::nodeDialog)
{
    ui->setupUi(this);
}

nodeDialog::~nodeDialog()
{
    delete ui;
}

QVariant nodeDialog::getData(int column)
{
    switch (column) {
    case 0: return ui->nameEdit->text();
    case 1: return ui->isVisibleRadio->isChecked();
    case 2: return ui->xSpinBox->value();
    case 3: return ui->ySpinBox->value();
    default: return QVariant();
    }
}

void nodeDialog::setDialogData(const QModelIndex& index)
{
    ownerNode = static_cast<node*>(index.internalPointer());
    // An index without a node leaves the form unchanged, with ownerNode now null.
    if (!ownerNode)
        return;
    ui->nameEdit->setText(ownerNode->data(node::nameCol).toString());
    ui->isVisibleRadio->setChecked(ownerNode->data(node::visCol).toBool());
    // A value that cannot be converted to a number arrives as 0.
    ui->xSpinBox->setValue(ownerNode->data(2).toInt());
    ui->ySpinBox->setValue(ownerNode->data(3).toInt());
}
