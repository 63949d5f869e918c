#include "Widgets/SpaceSpinBox.h"

#include "Common/StringUtils.h"
#include "Common/TypedNumber.h"
#include "Widgets/NumberFieldMark.h"
#include "Widgets/detail/SpinBoxText.h"

#include <QLineEdit>

#include <cmath>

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

std::optional<int> SpaceSpinBox::typed(const QString& text) const
{
    const QString bare = SpinBoxText::bare(text, prefix(), suffix());
    if (bare == textFromValue(value()))
        return value();
    const auto v = TypedNumber::read(bare);
    if (!v || std::trunc(*v) != *v || *v < minimum() || *v > maximum())
        return std::nullopt;
    return int(*v);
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
    const QString bare = SpinBoxText::bare(input, prefix(), suffix());
    const auto v = TypedNumber::read(bare);
    const QString why = !v                     ? TypedNumber::refusal(bare)
                        : std::trunc(*v) != *v ? TypedNumber::notAWholeNumber(bare)
                                               : TypedNumber::outOfRange(bare, minimum(), maximum(), 0);
    NumberFieldMark::refuse(const_cast<SpaceSpinBox*>(this), SpinBoxText::kept(why, textFromValue(value())));
}
