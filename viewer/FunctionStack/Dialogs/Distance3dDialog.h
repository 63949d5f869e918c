#pragma once
// The "Distance" window beside the views: the start and end points, their differences and
// the slope, horizontal and vertical distances that the distance tool publishes while the
// pointer moves. Made once by the main window; its place is remembered in the user's
// settings; closing it starts the idle tool (the window connects rejected()).
// GUI thread only.
#include "FunctionStack/Dialogs/MeasureResultDialog.h"
#include "FunctionStack/FunctionParams.h"

class QLineEdit;

class Distance3dDialog : public MeasureResultDialog {
    Q_OBJECT
public:
    explicit Distance3dDialog(QWidget* parent = nullptr);

    // A value field by its key ("startPointX" ... "verticalDistance"); null for others.
    QLineEdit* field(const QString& key) const;

public slots:
    // Every field shows its value with 3 decimals and digit groups, the three distances
    // followed by the active system's unit (" m", " ft"); a field whose key is missing is emptied.
    void distance3dOutput(const FunctionOutputValues& values);
};
