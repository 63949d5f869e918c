#pragma once
// A small text dialog: a custom text or the default one. Kept for the text tools; nothing
// opens it yet. GUI thread only.
#include <QDialog>

class QLineEdit;
class QRadioButton;

class docTextChangeDialog : public QDialog {
    Q_OBJECT
public:
    explicit docTextChangeDialog(QWidget* parent = nullptr);
    QLineEdit* lineEdit = nullptr;
    QRadioButton* customTextRadio = nullptr;
    QRadioButton* defaultTextRadio = nullptr;

private slots:
    void on_customTextRadio_clicked();
    void on_defaultTextRadio_clicked();
};
