#pragma once
// A frameless modal pop-up with "Rendering..." and a progress bar, fed the progress of
// long renders: it shows itself while the progress runs and hides at 100. GUI thread only.
#include <QDialog>

class QProgressBar;

class ModalProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ModalProgressDialog(QWidget* parent = nullptr);

    QProgressBar* progressBar() const { return m_bar; }

public slots:
    // Clamped to 0..100; 100 hides the pop-up, any other value shows it.
    void updateProgress(int progressValue);

private:
    QProgressBar* m_bar = nullptr;
};
