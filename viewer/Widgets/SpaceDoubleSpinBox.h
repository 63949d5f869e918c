#pragma once
// A double spin box that shows its value with its decimals (two unless set) and blanks
// between the digit groups ("1 234 567.89") and reads text with the blanks removed. GUI
// thread only.
#include <QDoubleSpinBox>

class SpaceDoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit SpaceDoubleSpinBox(QWidget* parent = nullptr);

    QString textFromValue(double value) const override;
    // The text without blanks as a number; 0 when it is none.
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
};
