#include "Widgets/SpaceDoubleSpinBox.h"

#include "Common/StringUtils.h"
#include "Common/TypedNumber.h"
#include "Widgets/NumberFieldMark.h"
#include "Widgets/detail/SpinBoxText.h"

#include <QLineEdit>

SpaceDoubleSpinBox::SpaceDoubleSpinBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    setDecimals(2);
    // A text is taken whole, when its edit ends: "636729,5x" must not move a camera to the
    // 636729 its first keys spelled, and a refused text keeps the value from before the edit.
    setKeyboardTracking(false);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { NumberFieldMark::clear(this); });
}

QString SpaceDoubleSpinBox::textFromValue(double value) const
{
    // With the box's own decimals: a text of fewer would be read back as another value when
    // the field is left.
    return StringUtils::DoubleToMilions(value, decimals());
}

std::optional<double> SpaceDoubleSpinBox::typed(const QString& text) const
{
    const QString bare = SpinBoxText::bare(text, prefix(), suffix());
    // The box's own text is its value, also where the user's form reads it otherwise ("1.500"
    // of a three-decimal box on a German desktop).
    if (bare == textFromValue(value()))
        return value();
    const auto v = TypedNumber::read(bare);
    if (!v)
        return std::nullopt;
    return StringUtils::RoundDouble(*v, decimals());
}

double SpaceDoubleSpinBox::valueFromText(const QString& text) const
{
    if (SpinBoxText::isSpecialValue(*this, text))
        return minimum();
    return typed(text).value_or(value());
}

QValidator::State SpaceDoubleSpinBox::validate(QString& input, int&) const
{
    if (SpinBoxText::isSpecialValue(*this, input))
        return QValidator::Acceptable;
    // Never Invalid: a keystroke the box swallowed would be refused without a word.
    const auto v = typed(input);
    return v && *v >= minimum() && *v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void SpaceDoubleSpinBox::fixup(QString& input) const
{
    const QString bare = SpinBoxText::bare(input, prefix(), suffix());
    QString why = TypedNumber::refusal(bare);
    if (why.isEmpty())
        why = TypedNumber::outOfRange(bare, minimum(), maximum(), decimals());
    NumberFieldMark::refuse(const_cast<SpaceDoubleSpinBox*>(this), SpinBoxText::kept(why, textFromValue(value())));
}
