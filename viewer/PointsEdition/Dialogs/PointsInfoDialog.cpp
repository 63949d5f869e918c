/*
 * Shows the figures of a PointsInfo in three fields that the user cannot edit. The constructor
 * builds the form with empty fields, and each setInfo overwrites all three, so one dialog can be
 * reused.
 */
#include "PointsEdition/Dialogs/PointsInfoDialog.h"

#include "PointsEdition/PointsInfo.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
QLineEdit* readOnlyField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setEnabled(false);
    return field;
}
} // namespace

PointsInfoDialog::PointsInfoDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Points Info"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    pointsCount = readOnlyField(this, "pointsCount");
    minIntensity = readOnlyField(this, "minIntensity");
    maxIntensity = readOnlyField(this, "maxIntensity");
    auto* layout = new QFormLayout(this);
    layout->setLabelAlignment(Qt::AlignRight);
    layout->addRow(tr("Points count:"), pointsCount);
    layout->addRow(tr("Min intensity:"), minIntensity);
    layout->addRow(tr("Max intensity:"), maxIntensity);
    setFixedWidth(191);
    resize(191, 102);
}

void PointsInfoDialog::setInfo(const PointsInfo& info)
{
    // Six significant digits, so 12345.67 reads 12345.7 and 1234567 reads 1.23457e+06. The count
    // below is written in full.
    minIntensity->setText(QString::number(info.getMinIntensity(), 'g', 6));
    maxIntensity->setText(QString::number(info.getMaxIntensity(), 'g', 6));
    pointsCount->setText(QString::number(info.getPointsCount()));
}
