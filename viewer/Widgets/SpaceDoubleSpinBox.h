#pragma once
// The window's double spin box: it shows its value with its decimals (two unless set) and
// blanks between the digit groups ("1 234 567.89"), the one form of every number field, and
// reads what is typed with the one reader of typed numbers (Common/TypedNumber.h), so that
// "1234567,89", "1 234 567,89" and "1'234'567.89" all give the value on the desktops that
// write them. A typed text is taken when its edit ends (Enter, or the box left), never a prefix
// of it while typing. Text that is no number, or lies out of the box's range, may be typed but
// is refused then: the box keeps its value, is marked and says why (NumberFieldMark).
// SpaceSpinBox is its whole-number twin. GUI thread only.
#include <QDoubleSpinBox>

#include <optional>

class SpaceDoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit SpaceDoubleSpinBox(QWidget* parent = nullptr);

    QString textFromValue(double value) const override;
    // Only for text validate() accepted; the box's value for any other.
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    // The edit ended on text validate() did not accept: marks the box, which keeps its value.
    void fixup(QString& input) const override;

private:
    // The number the text holds without prefix and suffix, rounded to the box's decimals.
    std::optional<double> typed(const QString& text) const;
};
