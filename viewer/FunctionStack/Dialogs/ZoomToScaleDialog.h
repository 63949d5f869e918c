#pragma once
// The small dialog of zoom to scale: shows the scale that the tool publishes (world units per
// pixel) and, on OK, asks for a positive scale to be applied. Created once by the main window.
// GUI thread only.
#include "FunctionStack/FunctionParams.h"

#include <QDialog>

class QLineEdit;

class ZoomToScaleDialog : public QDialog {
    Q_OBJECT
public:
    explicit ZoomToScaleDialog(QWidget* parent = nullptr);

    QLineEdit* scaleEdit() const { return m_editScale; }

signals:
    // Only for a value above 0, typed with "." or in the user's own way.
    void zoomToScale(double scale);

public slots:
    // "scale" with 3 decimals into the edit.
    void zoomToScaleOutput(const FunctionOutputValues& values);
    void accept() override;

private:
    QLineEdit* m_editScale;
};
