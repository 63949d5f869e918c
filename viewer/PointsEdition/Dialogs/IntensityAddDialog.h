#pragma once
// The modal dialog of one intensity range: From and To, accepted only while From <= To.
// GUI thread only.
#include <QDialog>

class QDoubleSpinBox;
class QDialogButtonBox;

class IntensityAddDialog : public QDialog {
    Q_OBJECT
public:
    explicit IntensityAddDialog(QWidget* parent = nullptr);

    // The value as typed, to the field's two decimals, in C ("12345.67", "999999.99", "5").
    QString getFrom() const;
    QString getTo() const;
    // The text read as a number in C notation (0 when it is none), clamped to the field.
    void setFrom(const QString& text);
    void setTo(const QString& text);

public slots:
    void accept() override;

private:
    QDoubleSpinBox* fromSpinBox;
    QDoubleSpinBox* toSpinBox;
    QDialogButtonBox* buttonBox;
};
