/*
 * Shows a published scale and reads a typed one back through the same validator. OK leads to
 * accept, which checks first that the text is a number and then that it is positive. Only when
 * both hold does the dialog close and emit zoomToScale; a refusal marks the field and sends no
 * signal.
 */
#include "FunctionStack/Dialogs/ZoomToScaleDialog.h"

#include "Common/StringUtils.h"
#include "Common/TypedNumber.h"
#include "Widgets/FloatingWindowPlace.h"
#include "Widgets/NumberFieldMark.h"
#include "Widgets/TypedNumberValidator.h"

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
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(290, 80);
    // Takes the object name as its key, so the name has to be set before this call.
    FloatingWindowPlace::install(this, parent, objectName());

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
    // Attached at construction because zoomToScaleOutput and accept both go through
    // TypedNumberValidator for this field.
    TypedNumberValidator::attach(m_editScale);
    verticalLayout->addWidget(m_editScale);
    verticalLayout2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // There is no Cancel button; Escape or the window's close button ends the dialog without a
    // signal.
    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout2->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &ZoomToScaleDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &ZoomToScaleDialog::reject);
}

// A missing "scale" is converted to 0, which is shown like any other value but would be refused by
// accept.
void ZoomToScaleDialog::zoomToScaleOutput(const FunctionOutputValues& values)
{
    // In the window's one form ("1 234.500"), which the field reads back.
    TypedNumberValidator::show(m_editScale,
                               StringUtils::DoubleToMilions(values.value(QStringLiteral("scale")).toDouble(), 3));
}

void ZoomToScaleDialog::accept()
{
    // Text that is no scale keeps the dialog open, the field marked with the reason: OK then
    // never closes on a scale that asks for nothing.
    const auto scale = TypedNumberValidator::value(m_editScale);
    if (!scale) {
        // The validator supplies the reason for unreadable text; the check for a positive value
        // below brings its own message.
        NumberFieldMark::refuse(m_editScale, TypedNumberValidator::refusal(m_editScale));
        return;
    }
    // The negated comparison also refuses a value that is not a number: 0.5 passes, while 0, -2
    // and NaN do not.
    if (!(*scale > 0.0)) {
        NumberFieldMark::refuse(m_editScale, tr("The scale must be above 0."));
        return;
    }
    // The dialog is closed before the signal goes out, so directly connected receivers run with it
    // already hidden; the value was read beforehand and does not depend on the field any more.
    QDialog::accept();
    emit zoomToScale(*scale);
}
