#pragma once
// The small dialog of zoom to scale: shows the scale that the tool publishes (world units per
// pixel) and, on OK, asks for a positive scale to be applied; a text that is no number or no
// scale above 0 is refused at the field, which says why, and the dialog stays open. Created once by the main window.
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
    // Only for a value above 0, as the window's reader of typed numbers reads it.
    void zoomToScale(double scale);

public slots:
    // "scale" with 3 decimals into the edit, its digits grouped by blanks.
    void zoomToScaleOutput(const FunctionOutputValues& values);
    void accept() override;

private:
    QLineEdit* m_editScale;
};
