#pragma once
// A modal dialog that blocks the user while a worker runs: the owner calls
// operationStarted(), starts the worker (whose finish reaches operationFinished or
// operationFinishedWithException) and then showBlockingDialog(), which returns at once
// when the worker has already finished. Cancel, when offered, only emits cancel(): the
// dialog stays until the owner finishes the operation. Escape and the window's close do the
// same while an operation runs (emit cancel() where Cancel is offered, nothing otherwise), so
// that the owner never returns from showBlockingDialog() with its worker still running.
// GUI thread only.
#include <QDialog>

class QLabel;
class QPushButton;

class WaitDialog : public QDialog {
    Q_OBJECT
public:
    WaitDialog(QString title, QString text, bool cancelOption = false, QWidget* parent = nullptr);

    void operationStarted() { operationInProgress = true; }
    // Runs the dialog's own event loop while an operation is in progress.
    void showBlockingDialog();
    bool isOperationInProgress() const { return operationInProgress; }

    QLabel* label() const { return m_label; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void cancel();

public slots:
    void reject() override;
    void operationFinished();
    // A non-empty message is shown in an "Exception" box first.
    void operationFinishedWithException(QString message);

private:
    bool operationInProgress = false;
    bool cancelOffered = false;
    QLabel* m_label = nullptr;
    QPushButton* m_cancel = nullptr;
};
