#include "PointsEdition/Dialogs/IntensityAddDialog.h"

#include "Widgets/PlainMessageBox.h"
#include "Widgets/SpaceDoubleSpinBox.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>

namespace {
QDoubleSpinBox* field(QWidget* parent, const char* name)
{
    auto* box = new SpaceDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(-999999.99, 999999.99);
    box->setDecimals(2);
    box->setValue(0.0);
    return box;
}
// A range's text as the classification dock keeps it: the machine form getFrom() writes (and
// the layout files hold), never the user's; a typed value goes through the spin box.
double numberOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}
} // namespace

IntensityAddDialog::IntensityAddDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Add range"));
    auto* fromLabel = new QLabel(tr("From:"), this);
    fromLabel->setObjectName(QStringLiteral("fromLabel"));
    auto* toLabel = new QLabel(tr("To:"), this);
    toLabel->setObjectName(QStringLiteral("toLabel"));
    fromSpinBox = field(this, "fromSpinBox");
    toSpinBox = field(this, "toSpinBox");
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(fromLabel, 0, 0);
    layout->addWidget(fromSpinBox, 0, 1);
    layout->addWidget(toLabel, 0, 2);
    layout->addWidget(toSpinBox, 0, 3);
    layout->addWidget(buttonBox, 1, 0, 1, 4);
    setFixedSize(300, 90);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &IntensityAddDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

namespace {
// The field's value, which holds the field's own decimals, in the shortest C text that reads
// back to it: never fewer digits than were typed ("12345.67", not "12345.7").
QString machineText(const QDoubleSpinBox* field)
{
    return QString::number(field->value(), 'f', QLocale::FloatingPointShortest);
}
} // namespace

QString IntensityAddDialog::getFrom() const
{
    return machineText(fromSpinBox);
}

QString IntensityAddDialog::getTo() const
{
    return machineText(toSpinBox);
}

void IntensityAddDialog::setFrom(const QString& text)
{
    fromSpinBox->setValue(numberOf(text));
}

void IntensityAddDialog::setTo(const QString& text)
{
    toSpinBox->setValue(numberOf(text));
}

void IntensityAddDialog::accept()
{
    if (fromSpinBox->value() > toSpinBox->value()) {
        PlainMessageBox::run(this, QMessageBox::Information, tr("Wrong range"),
                             tr("Value \"To\" has to be equal to or higher than \"From\"."));
        toSpinBox->setValue(0.0);
        return;
    }
    QDialog::accept();
}
