#include "FunctionStack/Dialogs/ZoomToScaleDialog.h"

#include "Common/StringUtils.h"

#include <QLocale>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QVBoxLayout>

ZoomToScaleDialog::ZoomToScaleDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZoomToScaleDialog"));
    setWindowTitle(tr("Zoom to scale"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(290, 80);

    auto* horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    auto* verticalLayout2 = new QVBoxLayout;
    verticalLayout2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout2->setContentsMargins(6, 2, 6, 2);
    horizontalLayout->addLayout(verticalLayout2);
    auto* verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout2->addLayout(verticalLayout);

    auto* label = new QLabel(tr("Scale (meter per pixel):"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    verticalLayout->addWidget(label);
    m_editScale = new QLineEdit(this);
    m_editScale->setObjectName(QStringLiteral("editScale"));
    m_editScale->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    verticalLayout->addWidget(m_editScale);
    verticalLayout2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout2->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &ZoomToScaleDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &ZoomToScaleDialog::reject);
}

void ZoomToScaleDialog::zoomToScaleOutput(const FunctionOutputValues& values)
{
    m_editScale->setText(QString::number(values.value(QStringLiteral("scale")).toDouble(), 'f', 3));
}

void ZoomToScaleDialog::accept()
{
    QDialog::accept();
    // The field shows the scale with "."; the user may type it so or in their own way ("0,5"
    // on a Polish desktop). Text that is neither asks for nothing, as a scale of 0 or below does.
    double scale = 0.0;
    if (StringUtils::readTypedNumber(m_editScale->text(), scale) && scale > 0.0)
        emit zoomToScale(scale);
}
