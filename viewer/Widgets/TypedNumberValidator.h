#pragma once
// The validator of a line edit or a table cell's editor that takes a typed number: the text
// is acceptable when the one reader of typed numbers (Common/TypedNumber.h) reads it, and
// anything else may be typed but is refused when the edit ends (Enter, or the field left):
// the field is marked and says why (NumberFieldMark), and a table cell keeps its editor open
// on Enter. The value is TypedNumber::read(field's text). GUI thread only.
#include <QValidator>

class QLineEdit;

class TypedNumberValidator : public QValidator {
    Q_OBJECT
public:
    // Made for the edit, owned by it and set as its validator; the mark goes with its next edit.
    static TypedNumberValidator* attach(QLineEdit* edit);

    State validate(QString& input, int& pos) const override;
    // Called by the edit when it ends with text that is no number: marks the edit.
    void fixup(QString& input) const override;

private:
    explicit TypedNumberValidator(QLineEdit* edit);
    QLineEdit* m_edit;
};
