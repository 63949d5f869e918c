#include "Tools/CoordSysDialog/CoordSysDialog.h"

#include "Tools/CoordsysInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

coordSysDialog::coordSysDialog(CoordsysInfo& coordInfo, QWidget* parent)
    : QDialog(parent), m_coordInfo(coordInfo)
{
    setObjectName(QStringLiteral("coordSysDialog"));
    setWindowTitle(tr("Choose Coordinate System"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(322, 178);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Coordinates System:"), this));
    CScomboBox = new QComboBox(this);
    CScomboBox->setObjectName(QStringLiteral("CScomboBox"));
    layout->addWidget(CScomboBox);

    layout->addWidget(new QLabel(tr("Filter:"), this));
    FilterEdit = new QLineEdit(this);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    layout->addWidget(FilterEdit);

    auto* filterRow = new QHBoxLayout();
    checkBox = new QCheckBox(tr("&Whole words"), this);
    checkBox->setObjectName(QStringLiteral("checkBox"));
    filterRow->addWidget(checkBox);
    filterRow->addStretch();
    FilterPushButton = new QPushButton(tr("&Apply"), this);
    FilterPushButton->setObjectName(QStringLiteral("FilterPushButton"));
    FilterPushButton->setDefault(true);  // Enter in the filter field applies the filter
    filterRow->addWidget(FilterPushButton);
    layout->addLayout(filterRow);
    layout->addStretch();

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                     Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    for (QAbstractButton* button : buttonBox->buttons())
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setAutoDefault(false);
    layout->addWidget(buttonBox);

    connect(FilterPushButton, &QPushButton::clicked, this, &coordSysDialog::setfilter);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &coordSysDialog::on_buttonBox_accepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    FilterEdit->setFocus();
}

void coordSysDialog::SetFilterCS(const QString& text)
{
    FilterEdit->setText(text);
}

QString coordSysDialog::GetFilterCS() const
{
    return FilterEdit->text();
}

void coordSysDialog::filterCS()
{
    coordSysTable& table = m_coordInfo.csTable;
    table.SetFilter(FilterEdit->text(), checkBox->isChecked());
    CScomboBox->clear();
    const int active = m_coordInfo.GetActiveEPSGCode();
    for (QString name = table.GetFirstVisible(); !name.isEmpty(); name = table.GetNextVisible()) {
        CScomboBox->addItem(name);
        if (active != 0 && table.GetEPSGByName(name) == active)
            CScomboBox->setCurrentIndex(CScomboBox->count() - 1);
    }
}

void coordSysDialog::setfilter()
{
    filterCS();
}

void coordSysDialog::on_buttonBox_accepted()
{
    selectedName = CScomboBox->currentText();
    selectedEPSG = m_coordInfo.GetEPSGCode(selectedName);
    accept();
}
