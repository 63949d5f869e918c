/*
 * Builds a small form with two radio buttons and a line edit, and lets the choice between them
 * enable or disable the line edit. Ok and Cancel end the dialog through the usual accept and
 * reject.
 */
#include "Documents/Dialogs/DocTextChangeDialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

docTextChangeDialog::docTextChangeDialog(QWidget* parent) : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    // Both radio buttons share this dialog as parent, so Qt makes them exclusive.
    customTextRadio = new QRadioButton(tr("Custom text"), this);
    customTextRadio->setObjectName(QStringLiteral("customTextRadio"));
    defaultTextRadio = new QRadioButton(tr("Default text"), this);
    defaultTextRadio->setObjectName(QStringLiteral("defaultTextRadio"));
    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(defaultTextRadio);
    layout->addWidget(customTextRadio);
    layout->addWidget(lineEdit);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // clicked fires for user clicks but not for setChecked, so checking a button from code leaves
    // the line edit's state alone.
    connect(customTextRadio, &QRadioButton::clicked, this, &docTextChangeDialog::on_customTextRadio_clicked);
    connect(defaultTextRadio, &QRadioButton::clicked, this, &docTextChangeDialog::on_defaultTextRadio_clicked);
}

void docTextChangeDialog::on_customTextRadio_clicked()
{
    // Enabled first, because a disabled widget cannot take the focus.
    lineEdit->setEnabled(true);
    lineEdit->setFocus();
    lineEdit->selectAll();
}

void docTextChangeDialog::on_defaultTextRadio_clicked()
{
    // The typed text stays in the field and is there again on switching back.
    lineEdit->setEnabled(false);
}
