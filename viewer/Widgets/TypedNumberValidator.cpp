#include "Widgets/TypedNumberValidator.h"

#include "Widgets/NumberFieldMark.h"

#include <QLineEdit>
#include <QVariant>

namespace {
constexpr const char* kShown = "typedNumberShown";

bool isShown(const QLineEdit* edit, const QString& text)
{
    const QVariant shown = edit->property(kShown);
    return shown.isValid() && shown.toString() == text;
}
} // namespace

TypedNumberValidator* TypedNumberValidator::attach(QLineEdit* edit)
{
    auto* validator = new TypedNumberValidator(edit);
    edit->setValidator(validator);
    connect(edit, &QLineEdit::textEdited, edit, [edit] { NumberFieldMark::clear(edit); });
    return validator;
}

TypedNumberValidator* TypedNumberValidator::attachWhole(QLineEdit* edit, qint64 minimum, qint64 maximum)
{
    TypedNumberValidator* validator = attach(edit);
    validator->m_whole = true;
    validator->m_minimum = minimum;
    validator->m_maximum = maximum;
    return validator;
}

void TypedNumberValidator::show(QLineEdit* edit, const QString& shown)
{
    edit->setProperty(kShown, shown);
    edit->setText(shown);
}

std::optional<double> TypedNumberValidator::value(const QLineEdit* edit)
{
    if (const auto* own = qobject_cast<const TypedNumberValidator*>(edit->validator()))
        return own->number(edit->text(), nullptr);
    const QString text = edit->text();
    return isShown(edit, text) ? TypedNumber::readShown(text) : TypedNumber::read(text);
}

QString TypedNumberValidator::refusal(const QLineEdit* edit)
{
    if (const auto* own = qobject_cast<const TypedNumberValidator*>(edit->validator())) {
        QString why;
        own->number(edit->text(), &why);
        return why;
    }
    return TypedNumber::refusal(edit->text());
}

TypedNumberValidator::TypedNumberValidator(QLineEdit* edit) : QValidator(edit), m_edit(edit) {}

std::optional<double> TypedNumberValidator::number(const QString& text, QString* why) const
{
    if (isShown(m_edit, text))
        if (const auto shown = TypedNumber::readShown(text))
            return shown;
    if (m_whole) {
        const auto whole = TypedNumber::readWhole(text, m_minimum, m_maximum, why);
        return whole ? std::optional<double>(double(*whole)) : std::nullopt;
    }
    const auto v = TypedNumber::read(text);
    if (!v && why)
        *why = TypedNumber::refusal(text);
    return v;
}

QValidator::State TypedNumberValidator::validate(QString& input, int&) const
{
    // Never Invalid: a keystroke the field swallowed would be refused without a word.
    return number(input, nullptr) ? Acceptable : Intermediate;
}

void TypedNumberValidator::fixup(QString& input) const
{
    QString why;
    if (!number(input, &why))
        NumberFieldMark::refuse(m_edit, why);
}
