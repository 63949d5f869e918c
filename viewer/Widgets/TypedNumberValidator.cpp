#include "Widgets/TypedNumberValidator.h"

#include "Common/TypedNumber.h"
#include "Widgets/NumberFieldMark.h"

#include <QLineEdit>

TypedNumberValidator* TypedNumberValidator::attach(QLineEdit* edit)
{
    auto* validator = new TypedNumberValidator(edit);
    edit->setValidator(validator);
    connect(edit, &QLineEdit::textEdited, edit, [edit] { NumberFieldMark::clear(edit); });
    return validator;
}

TypedNumberValidator::TypedNumberValidator(QLineEdit* edit) : QValidator(edit), m_edit(edit) {}

QValidator::State TypedNumberValidator::validate(QString& input, int&) const
{
    // Never Invalid: a keystroke the field swallowed would be refused without a word.
    return TypedNumber::read(input) ? Acceptable : Intermediate;
}

void TypedNumberValidator::fixup(QString& input) const
{
    if (!TypedNumber::read(input))
        NumberFieldMark::refuse(m_edit, TypedNumber::notANumber(input));
}
