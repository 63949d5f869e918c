#include "Widgets/SpaceSpinBox.h"

#include "Common/StringUtils.h"
#include "Common/TypedNumber.h"
#include "Widgets/NumberFieldMark.h"
#include "Widgets/detail/SpinBoxText.h"

#include <QLineEdit>

SpaceSpinBox::SpaceSpinBox(QWidget* parent) : QSpinBox(parent)
{
    // A text is taken whole, when its edit ends (SpaceDoubleSpinBox).
    setKeyboardTracking(false);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { NumberFieldMark::clear(this); });
}

QString SpaceSpinBox::textFromValue(int value) const
{
    return StringUtils::DoubleToMilions(value, 0);
}

std::optional<int> SpaceSpinBox::typed(const QString& text, QString* why) const
{
    const QString bare = SpinBoxText::bare(text, prefix(), suffix());
    if (bare == textFromValue(value()))
        return value();
    if (const auto v = TypedNumber::readWhole(bare, minimum(), maximum(), why))
        return int(*v);
    return std::nullopt;
}

int SpaceSpinBox::valueFromText(const QString& text) const
{
    if (SpinBoxText::isSpecialValue(*this, text))
        return minimum();
    return typed(text).value_or(value());
}

QValidator::State SpaceSpinBox::validate(QString& input, int&) const
{
    if (SpinBoxText::isSpecialValue(*this, input))
        return QValidator::Acceptable;
    // Never Invalid: a keystroke the box swallowed would be refused without a word.
    return typed(input) ? QValidator::Acceptable : QValidator::Intermediate;
}

void SpaceSpinBox::fixup(QString& input) const
{
    QString why;
    if (!typed(input, &why))
        NumberFieldMark::refuse(const_cast<SpaceSpinBox*>(this), SpinBoxText::kept(why, textFromValue(value())));
}
