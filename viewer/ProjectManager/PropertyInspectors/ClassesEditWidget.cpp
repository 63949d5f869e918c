/*
 * Keeps the value in the label's text, which is handed to the chooser and compared with its
 * result. Set the range before the button is used, as it supplies the rows.
 */
#include "ProjectManager/PropertyInspectors/ClassesEditWidget.h"

#include "ProjectManager/PropertyInspectors/ClassesEditDialog.h"
#include "PropertyBrowser/PropertyDialogs.h"
#include "ui_ClassesEditWidget.h"

ClassesEditWidget::ClassesEditWidget(bool singleClass, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ClassesEditWidget)
    , singleClass(singleClass)
{
    ui->setupUi(this);
    ui->label->setTextFormat(Qt::PlainText); // classes read from a file
}

ClassesEditWidget::~ClassesEditWidget()
{
    delete ui;
}

void ClassesEditWidget::setValue(const QString& value)
{
    ui->label->setText(value);
}

QString ClassesEditWidget::value() const
{
    return ui->label->text();
}

// setupUi connects this slot by its name, so renaming it or the button breaks the link.
void ClassesEditWidget::on_pushButton_clicked()
{
    ClassesEditDialog dialog(singleClass, this);
    dialog.setRange(range);
    dialog.setValue(ui->label->text());
    if (PropertyDialogs::current().exec(dialog) != QDialog::Accepted)
        return;
    const QString chosen = dialog.getValue();
    // The comparison is textual and the chooser answers in list order: with the range "2 6",
    // accepting a shown "6 2" yields "2 6" and is reported as a change.
    if (chosen == ui->label->text())
        return;
    ui->label->setText(chosen);
    emit valueChanged(chosen);
}
