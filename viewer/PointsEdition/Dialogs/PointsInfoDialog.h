#pragma once
// The small window that shows the point count and the intensity span of a points-info
// selection; it stays open until closed. GUI thread only.
#include <QDialog>

class PointsInfo;
class QLineEdit;

class PointsInfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit PointsInfoDialog(QWidget* parent = nullptr);
    // Fills the fields; does not show the dialog.
    void setInfo(const PointsInfo& info);

private:
    QLineEdit* pointsCount;
    QLineEdit* minIntensity;
    QLineEdit* maxIntensity;
};
