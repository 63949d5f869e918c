/*
 * Edits a marker node through a designer form: setDialogData copies the node's values into the
 * widgets, and getData reads the widgets as they are at the time of the call.
 */
#include "ProjectManager/Tree/Dialogs/markerDialog.h"

#include "ProjectManager/Tree/node.h"
#include "ui_markerDialog.h"

markerDialog::markerDialog(QWidget* parent) : commonDelegate(parent), ui(new Ui::markerDialog)
{
    ui->setupUi(this);
}

markerDialog::~markerDialog()
{
    delete ui;
}

QVariant markerDialog::getData(int column)
{
    switch (column) {
    case 0: return ui->nameEdit->text();
    case 1: return ui->xSpinBox->value();
    case 2: return ui->visibleButton->isChecked();
    default: return QVariant();
    }
}

void markerDialog::setDialogData(const QModelIndex& index)
{
    // Assigned before the check, so an index without a node also clears the node kept from an
    // earlier call, while the widgets keep their contents.
    ownerNode = static_cast<node*>(index.internalPointer());
    if (!ownerNode)
        return;
    ui->nameEdit->setText(ownerNode->data(0).toString());
    ui->visibleButton->setChecked(ownerNode->data(2).toBool());
    ui->xSpinBox->setValue(ownerNode->data(1).toDouble());
    ui->ySpinBox->setValue(ownerNode->data(2).toDouble());
    ui->zSpinBox->setValue(ownerNode->data(3).toDouble());
}
