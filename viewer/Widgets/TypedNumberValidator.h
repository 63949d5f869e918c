#pragma once
// The validator of a line edit or a table cell's editor that takes a typed number: the text
// is acceptable when the one reader of typed numbers (Common/TypedNumber.h) reads it, and
// anything else may be typed but is refused when the edit ends (Enter, or the field left):
// the field is marked and says why (NumberFieldMark), and a table cell keeps its editor open
// on Enter. A text that reads two ways ("1.500" on a German desktop) is refused naming both.
// The text the window put into the field itself (show()) is read in the window's form. The
// value is value(field). GUI thread only.
#include "Common/TypedNumber.h"

#include <QValidator>

#include <optional>

class QLineEdit;

class TypedNumberValidator : public QValidator {
    Q_OBJECT
public:
    // Made for the edit, owned by it and set as its validator; the mark goes with its next edit.
    static TypedNumberValidator* attach(QLineEdit* edit);
    // The same for a whole number from `minimum` to `maximum` (a class number, a port).
    static TypedNumberValidator* attachWhole(QLineEdit* edit, qint64 minimum, qint64 maximum);
    // Puts the window's own text of a number into the edit: it reads as the window wrote it.
    static void show(QLineEdit* edit, const QString& shown);
    // The number the edit holds: its shown text in the window's form, a typed one by the one
    // reader; none for text that is no number or reads two ways, or is no whole number in the
    // range of attachWhole().
    static std::optional<double> value(const QLineEdit* edit);
    // Why the edit's text is no number (TypedNumber::refusal); empty when it is one.
    static QString refusal(const QLineEdit* edit);

    State validate(QString& input, int& pos) const override;
    // Called by the edit when it ends with text that is no number: marks the edit.
    void fixup(QString& input) const override;

private:
    explicit TypedNumberValidator(QLineEdit* edit);
    // The number of the text in this validator's edit, or why there is none.
    std::optional<double> number(const QString& text, QString* why) const;

    QLineEdit* m_edit;
    bool m_whole = false;
    qint64 m_minimum = 0;
    qint64 m_maximum = 0;
};
