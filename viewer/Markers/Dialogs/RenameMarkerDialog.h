#pragma once
// The modal question for a marker's new name (at most 64 characters), pre-filled with the
// current one; the result is Ok only when the OK button accepted it. Made on the caller's
// stack for one question; it opens where the user last had it, else beside the work
// (FloatingWindowPlace). GUI thread only.
#include <QDialog>

class QDialogButtonBox;
class QLineEdit;

class RenameMarkerDialog : public QDialog {
    Q_OBJECT
public:
    enum OperationType { Ok, Cancel };

    explicit RenameMarkerDialog(QWidget* parent = nullptr);
    void setMarkerName(const QString& name);
    QString getMarkerName() const;
    void setFocusOnTextEdit();
    OperationType getOperationResult() const { return opType; }
    QLineEdit* nameEdit() const { return lineEdit; }
    QDialogButtonBox* buttons() const { return buttonBox; }

private slots:
    void renameAccepted() { opType = Ok; }

private:
    QLineEdit* lineEdit = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    OperationType opType = Cancel;
};
