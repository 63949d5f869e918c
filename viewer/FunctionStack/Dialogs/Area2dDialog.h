#pragma once
// The "Area" window beside the views: the plan area that the area tool publishes, in square
// metres with two decimals. Made once by the main window; its place is remembered in the
// user's settings; closing it shows 0.00 m² and starts the idle tool (the window connects
// rejected()). GUI thread only.
#include "FunctionStack/Dialogs/MeasureResultDialog.h"
#include "FunctionStack/FunctionParams.h"

class QLineEdit;

class Area2dDialog : public MeasureResultDialog {
    Q_OBJECT
public:
    explicit Area2dDialog(QWidget* parent = nullptr);

    QLineEdit* areaField() const { return m_area; }

public slots:
    // "area" as "1 234.56 m²" (the square of the active system's unit); a missing value empties the field.
    void area2dOutput(const FunctionOutputValues& values);
    void reject() override;

private:
    QLineEdit* m_area;
};
