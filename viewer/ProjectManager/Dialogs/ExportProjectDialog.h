#pragma once
// The save dialog of a standalone project export: the toolkit's own file dialog with a bold
// line telling that the project is exported with its data files copied; the point cache
// is never copied. GUI thread only.
#include <QFileDialog>

class QLabel;

class ExportProjectDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit ExportProjectDialog(QWidget* parent = nullptr);

    bool saveCache() const { return false; }
    QLabel* explanation() const { return lbl; }

private:
    QLabel* lbl;
};
