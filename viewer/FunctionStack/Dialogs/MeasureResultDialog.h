#pragma once
// The common frame of the modeless measurement result windows ("Distance", "Area"): a fixed
// size, no context-help button (its numbers are shown in the window's one form,
// StringUtils::DoubleToMilions), and the place last moved to,
// remembered in the user's settings under the class name followed by "Pos" and applied at
// construction and at every show. GUI thread only.
#include "FunctionStack/Dialogs/RememberedGeometry.h"

#include <QDialog>

class MeasureResultDialog : public QDialog {
    Q_OBJECT
protected:
    // `className` names the object and the settings key.
    MeasureResultDialog(const QString& className, const QString& title, QSize size, QWidget* parent);

    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    RememberedGeometry m_geometry;
};
