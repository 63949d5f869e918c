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

void TypedNumberValidator::show(QLineEdit* edit, const QString& shown)
{
    edit->setProperty(kShown, shown);
    edit->setText(shown);
}

std::optional<double> TypedNumberValidator::value(const QLineEdit* edit)
{
    const QString text = edit->text();
    return isShown(edit, text) ? TypedNumber::readShown(text) : TypedNumber::read(text);
}

QString TypedNumberValidator::refusal(const QLineEdit* edit)
{
    const QString text = edit->text();
    return isShown(edit, text) && TypedNumber::readShown(text) ? QString() : TypedNumber::refusal(text);
}

TypedNumberValidator::TypedNumberValidator(QLineEdit* edit) : QValidator(edit), m_edit(edit) {}

QValidator::State TypedNumberValidator::validate(QString& input, int&) const
{
    // Never Invalid: a keystroke the field swallowed would be refused without a word.
    if (isShown(m_edit, input))
        return TypedNumber::readShown(input) ? Acceptable : Intermediate;
    return TypedNumber::read(input) ? Acceptable : Intermediate;
}

void TypedNumberValidator::fixup(QString& input) const
{
    if (isShown(m_edit, input) && TypedNumber::readShown(input))
        return;
    if (const QString why = TypedNumber::refusal(input); !why.isEmpty())
        NumberFieldMark::refuse(m_edit, why);
}
