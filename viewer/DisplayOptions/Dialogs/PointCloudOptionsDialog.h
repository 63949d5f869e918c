#pragma once
// "Cloud Point Options": the point size slider, fixed or zoom-dependent size, and whether
// the setting applies in the cross-profile window. Each change is written at once into the
// display configuration and followed by a redraw request; Close hides the dialog. GUI
// thread only.
#include <QDialog>

#include <functional>

class QCheckBox;
class QRadioButton;
class QSlider;

// Where the dialog's redraw requests go (the main window's view and cross-profile redraws)
// and whom it tells when it is destroyed.
struct PointCloudOptionsHost {
    std::function<void()> redrawViews;
    std::function<void()> redrawCrossProfile;
    std::function<void()> destroyed;
};

class PointCloudOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit PointCloudOptionsDialog(PointCloudOptionsHost host, QWidget* parent = nullptr);
    ~PointCloudOptionsDialog() override;

    QSlider* suwak;
    QRadioButton* radioFixed;
    QRadioButton* radioAuto;
    QCheckBox* checkUseInCrossProfile;

public slots:
    void radioFixed_clicked();
    void radioAuto_clicked();
    void setPointSize(int suwakValue);
    void setApplyInCrossWindow(int newState);

private:
    PointCloudOptionsHost m_host;
};
