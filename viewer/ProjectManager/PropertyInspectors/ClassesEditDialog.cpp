/*
 * Fills a list with class rows and reads the user's choice back as blank-separated ids. The row
 * text is the only place where an id is kept: addClassItem writes it in front of the first dot and
 * rowId parses it from there. Call setRange before setValue, because setValue only marks rows that
 * already exist.
 */
#include "ProjectManager/PropertyInspectors/ClassesEditDialog.h"

#include "ProjectManager/PropertyInspectors/LasClassNames.h"
#include "ui_ClassesEditDialog.h"
#include "fileio/NumberText.h"

#include <QSet>
#include <QStringList>

ClassesEditDialog::ClassesEditDialog(bool singleClass, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ClassesEditDialog)
    , singleClass(singleClass)
{
    ui->setupUi(this);
}

ClassesEditDialog::~ClassesEditDialog()
{
    delete ui;
}

// Replaces all rows, so earlier check marks are lost. The range "2 x 6" gives two rows, for 2 and
// 6.
void ClassesEditDialog::setRange(const QString& range)
{
    ui->listWidget->clear();
    for (const QString& part : range.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A part that is no class code is no row, never a row of class 0.
        if (const auto id = NumberText::wholeNumber(part.toStdString(), 0, 65535))
            addClassItem(int(*id), LasClassNames::name(int(*id)));
    }
}

void ClassesEditDialog::addClassItem(int classId, const QString& name)
{
    // Passing the list as parent appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(QString::number(classId) + ". " + name, ui->listWidget);
    if (singleClass) {
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    } else {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The check box is drawn only once the item has a check state, so the flag alone is not
        // enough.
        item->setCheckState(Qt::Unchecked);
    }
}

// Must match the text built in addClassItem: "2. Ground" gives 2, and dots later in the name do no
// harm.
int ClassesEditDialog::rowId(const QString& rowText)
{
    return rowText.section(QLatin1Char('.'), 0, 0).toInt();
}

// Ids without a row are ignored. In single mode list order decides: with rows 2 and 5, the value
// "5 2" selects 2. If nothing matches, the current row stays as it was.
void ClassesEditDialog::setValue(const QString& val)
{
    QSet<int> ids;
    for (const QString& part : val.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (const auto id = NumberText::wholeNumber(part.toStdString(), 0, 65535))
            ids.insert(int(*id));
    for (int row = 0; row < ui->listWidget->count(); ++row) {
        QListWidgetItem* item = ui->listWidget->item(row);
        const bool chosen = ids.contains(rowId(item->text()));
        if (singleClass) {
            if (chosen) {
                ui->listWidget->setCurrentRow(row);
                return;
            }
        } else {
            item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
        }
    }
}

QString ClassesEditDialog::getValue() const
{
    if (singleClass) {
        const QListWidgetItem* current = ui->listWidget->currentItem();
        return current ? QString::number(rowId(current->text())) : QString();
    }
    QStringList ids;
    for (int row = 0; row < ui->listWidget->count(); ++row) {
        const QListWidgetItem* item = ui->listWidget->item(row);
        if (item->checkState() == Qt::Checked)
            ids << QString::number(rowId(item->text()));
    }
    return ids.join(QLatin1Char(' '));
}
