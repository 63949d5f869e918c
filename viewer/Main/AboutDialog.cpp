/*
 * Fills the form once, at construction, with the version, the revision and the licence notices;
 * the getters read the widgets back, so they return what is shown.
 */
#include "Main/AboutDialog.h"

#include "ui_AboutDialog.h"

#include <QFile>
#include <QTextStream>

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->label_2->setText(versionLine());
    ui->label_6->setText(tr("Revision number: ") + QLatin1String(kRevision));
    ui->textEdit->setReadOnly(true);
    QFile notices(QStringLiteral(":/licInfo/extLicense.txt"));
    // When the resource cannot be opened, the text box keeps what the form gave it.
    if (notices.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&notices);
        ui->textEdit->setPlainText(in.readAll());
    }
}

AboutDialog::~AboutDialog()
{
    // The form object has no Qt parent to delete it.
    delete ui;
}

QString AboutDialog::versionLine()
{
    return tr("Program version: ") + QStringLiteral("%1 %2").arg(QLatin1String(kVersion), QLatin1String(kBuildKind));
}

QString AboutDialog::revisionText() const
{
    return ui->label_6->text();
}

QString AboutDialog::licenceText() const
{
    return ui->textEdit->toPlainText();
}
