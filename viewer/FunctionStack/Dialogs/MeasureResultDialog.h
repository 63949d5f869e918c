#pragma once
// The common frame of the modeless measurement result windows ("Distance", "Area"): a fixed
// size, no context-help button (its numbers are shown in the window's one form,
// StringUtils::DoubleToMilions), and the place of every tool window (FloatingWindowPlace):
// where the user last had it, kept in the user's settings under the class name followed by
// "Pos", else beside the work. GUI thread only.
#include <QDialog>

class MeasureResultDialog : public QDialog {
    Q_OBJECT
protected:
    // `className` names the object and the settings key.
    MeasureResultDialog(const QString& className, const QString& title, QSize size, QWidget* parent);
};
