/*
 * Edits the markers group's name and visibility, filling the form from the node and answering from
 * the widgets.
 */
#include "ProjectManager/Tree/Dialogs/markersDialog.h"

#include "ProjectManager/Tree/node.h"
#include "ui_markersDialog.h"

markersDialog::markersDialog(QWidget* parent) : commonDelegate(parent), ui(new Ui::markersDialog)
{
    ui->setupUi(this);
}

markersDialog::~markersDialog()
{
    delete ui;
}

QVariant markersDialog::getData(int column)
{
    switch (column) {
    case 0: return ui->nameEdit->text();
    case 2: return ui->visibleButton->isChecked();
    // Column 1 ends here too, so a caller that walks the columns in order meets an invalid value
    // between name and visibility.
    default: return QVariant();
    }
}

void markersDialog::setDialogData(const QModelIndex& index)
{
    ownerNode = static_cast<node*>(index.internalPointer());
    if (!ownerNode)
        return;
    ui->nameEdit->setText(ownerNode->data(0).toString());
    ui->visibleButton->setChecked(ownerNode->data(2).toBool());
}
