#pragma once
// The widgets of the "View Options" dialog, named as the dialog refers to them: the active
// display mode, the Elevation, Intensity and Classification pages with the class table,
// point size and brightness, the trajectory, image camera direction and marker sections,
// the two hidden symbol buttons and the OK, Cancel and Apply buttons. GUI thread only.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;

struct ViewOptionsForm {
    // Builds the widgets inside `dialog`.
    void setupUi(QWidget* dialog);

    QComboBox* cbActiveDisplayMode = nullptr;
    QTabWidget* tabWidget = nullptr;
    QWidget* tabElev = nullptr;
    QWidget* tabIntens = nullptr;
    QWidget* tabClass = nullptr;

    QComboBox* ElevationScheme = nullptr;
    QDoubleSpinBox* ElevationStart = nullptr;
    QDoubleSpinBox* ElevationRange = nullptr;
    QCheckBox* cbSmoothElevation = nullptr;
    QPushButton* autoScaleElevationButton = nullptr;

    QComboBox* IntensityScheme = nullptr;
    QDoubleSpinBox* intensityStart = nullptr;
    QDoubleSpinBox* intensityRange = nullptr;
    QCheckBox* cbSmoothInten = nullptr;
    QPushButton* autoScaleIntensityButton = nullptr;

    QTableWidget* tableClassColors = nullptr;
    QPushButton* loadClassColorScheme = nullptr;
    QPushButton* saveClassColorScheme = nullptr;

    QSlider* suwak = nullptr;
    QRadioButton* radioFixed = nullptr;
    QRadioButton* radioAuto = nullptr;
    QCheckBox* checkUseInCrossProfile = nullptr;
    QSlider* brightSlider = nullptr;

    QPushButton* pbColorTrajectory = nullptr;
    QPushButton* pbColorFootprint = nullptr;
    QComboBox* comboBox = nullptr;
    QLabel* label_FootprintPixels = nullptr;
    QSpinBox* spinBoxFootprintPixels = nullptr;
    QLabel* label_FootprintMeters = nullptr;
    QDoubleSpinBox* doubleSpinBoxFootprintMeters = nullptr;
    QComboBox* comboBox_2 = nullptr;
    QLabel* label_MarkerPixels = nullptr;
    QSpinBox* spinBoxMarkerPixels = nullptr;
    QLabel* label_MarkerMeters = nullptr;
    QDoubleSpinBox* doubleSpinBoxMarkerMeters = nullptr;
    QLabel* labelMarkerSymbol = nullptr;
    QPushButton* pbMarkerSymbol = nullptr;
    QLabel* labelOriginSymbol = nullptr;
    QPushButton* pbOriginSymbol = nullptr;

    QDialogButtonBox* buttonBox = nullptr;
};
