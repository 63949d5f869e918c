#pragma once
// The window's whole-number spin box, the twin of SpaceDoubleSpinBox: blanks between the
// digit groups ("1 000"), typed text read by the one reader of typed numbers
// (Common/TypedNumber.h), and text that is no whole number in the box's range refused when the
// edit ends: the box keeps its value, is marked and says why (NumberFieldMark). GUI thread
// only.
#include <QSpinBox>

#include <optional>

class SpaceSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit SpaceSpinBox(QWidget* parent = nullptr);

    QString textFromValue(int value) const override;
    // Only for text validate() accepted; the box's value for any other.
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    // The edit ended on text validate() did not accept: marks the box, which keeps its value.
    void fixup(QString& input) const override;

private:
    // The whole number in the box's range that the text holds without prefix and suffix; `why`
    // says why there is none.
    std::optional<int> typed(const QString& text, QString* why = nullptr) const;
};
