#pragma once
// The automatic classification panel of the classification settings dock: the classes to
// compute (three check boxes giving the library's mode, INVALID shown in red), the height
// index block and the tuners of ground, buildings and vegetation (sliders showing their
// spin box's value times 100), and "Restore default settings". It runs nothing: getParams()
// reads the controls. The dock keeps its fields from one run to the next. GUI thread only.
#include "AutoClass/AutoClassControllerParams.h"

#include "Tools/LinearUnit.h"

#include <QList>
#include <QPair>
#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolBox;

class AutoClassGUI : public QWidget {
    Q_OBJECT
public:
    explicit AutoClassGUI(QWidget* parent = nullptr);

    AutoClassControllerParams getParams() const;
    // The mode the three class boxes give.
    static Calculation_Mode modeOf(bool ground, bool buildings, bool vegetation);

    // Says that a page is disabled; by default an information box (tests replace it).
    void setInformation(std::function<void(const QString& title, const QString& text)> show) { inform = std::move(show); }
    // The lengths' labels name the unit of the coordinates the library works in ("[ft]" in a
    // feet system); shown again each time the panel is shown, and by the window when the
    // active system changes.
    void showUnit(const LinearUnit& unit);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void onClassBoxChanged();
    void onPageChanged(int index);
    void restoreDefaults();

private:
    void setParams(const AutoClassControllerParams& params);
    // A slider of slider units and its spin box, kept equal (slider = spin x 100).
    void pair(QSlider* slider, QDoubleSpinBox* spin);

    QToolBox* toolBox;
    QCheckBox* groundCB;
    QCheckBox* buildingsCB;
    QCheckBox* vegeCB;
    QLabel* invalidCombLabel;
    QDoubleSpinBox* hIndexSpin;
    QSlider* grndExtrTuningSlider;
    QDoubleSpinBox* grndExtrTuningSpin;
    QDoubleSpinBox* minBldngSizeSpin;
    QDoubleSpinBox* minBldngHeightSpin;
    QSlider* blndgDetectStratSlider;
    QDoubleSpinBox* blndgDetectStratSpin;
    QSlider* blndgExpansStratSlider;
    QDoubleSpinBox* blndgExpansStratSpin;
    QSlider* blndgSensToEchoSlider;
    QDoubleSpinBox* blndgSensToEchoSpin;
    QCheckBox* ultraAggressiveBldngExpCB;
    QDoubleSpinBox* vegLowLimitSpin;
    QDoubleSpinBox* vegMedLimitSpin;
    QSlider* sensToEchoSlider;
    QDoubleSpinBox* sensToEchoSpin;
    QSlider* vegExtractStratSlider;
    QDoubleSpinBox* vegExtractStratSpin;
    QPushButton* pushButton;
    QList<QPair<QLabel*, QString>> lengthLabels; // a length's label and its text before the unit
    int lastTab = 0;
    std::function<void(const QString&, const QString&)> inform;
};
