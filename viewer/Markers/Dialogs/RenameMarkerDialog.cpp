/*
 * Asks for a marker's name in a line edit with OK and Cancel buttons. The caller sets the name,
 * runs the dialog, then reads getOperationResult() and getMarkerName(). opType starts as Cancel
 * and nothing sets it back, so an instance serves one question.
 */
#include "Markers/Dialogs/RenameMarkerDialog.h"

#include "Widgets/FloatingWindowPlace.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

RenameMarkerDialog::RenameMarkerDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RenameMarkerDialog"));
    setWindowTitle(tr("Rename marker window"));
    resize(174, 97);
    setMaximumSize(20000, 1000);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Marker name:"), this));
    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    // The limit also cuts a longer name passed to setMarkerName().
    lineEdit->setMaxLength(64);
    layout->addWidget(lineEdit);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    // Slots run in connection order, so opType is Ok before accept() closes the dialog.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &RenameMarkerDialog::renameAccepted);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The object name is the key here, so it must be set before.
    FloatingWindowPlace::install(this, parent, objectName());
}

void RenameMarkerDialog::setMarkerName(const QString& name) { lineEdit->setText(name); }

QString RenameMarkerDialog::getMarkerName() const { return lineEdit->text(); }

void RenameMarkerDialog::setFocusOnTextEdit() { lineEdit->setFocus(); }
