/*
 * Holds plain pointers to the widgets of one panel, so that the dock's code can reach them as
 * members. They are null until setupUi has run, and using one earlier is a null dereference. The
 * widgets belong to the Qt parent passed to setupUi, so the pointers dangle once that parent is
 * destroyed.
 */
#pragma once
// The widgets of the "Display Options" dock, named as the dock refers to them: the hidden
// view list and General set combo, the tool box with its six pages (Global, Intensity,
// Elevation, Class colors, Mix, Model) and the hidden display-mode combo. GUI thread only.
#include <QWidget>

// Declarations are enough for pointers and keep the widget headers out of this one; code that
// calls into a widget includes that widget's own header.
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QToolBox;
class QVBoxLayout;

// Not a QObject and without a destructor: copying it copies the pointers, and both copies then
// refer to the same widgets.
struct DisplayOptionsForm {
    // Builds the widgets inside `contents`.
    void setupUi(QWidget* contents);

    QVBoxLayout* layout = nullptr;
    QListWidget* listViewport = nullptr;
    QComboBox* comboBGeneralSettingsSet = nullptr;
    QToolBox* tBoxOptions = nullptr;
    QLabel* labelDisplayMode = nullptr;
    QComboBox* comboBDisplayMode = nullptr;

    QComboBox* comboBGlobalSettingsSet = nullptr;
    QSlider* hSliderGlobalCloudPointSize = nullptr;
    // An exclusive pair: checking one clears the other, and Fixed is checked at the start.
    QRadioButton* radioBGlobalFixed = nullptr;
    QRadioButton* radioBGlobalAuto = nullptr;
    QSlider* hSliderGlobalCloudBrightness = nullptr;
    QSlider* hSliderGlobalCloudDetail = nullptr;
    QSlider* hSliderParallax = nullptr;
    QCheckBox* checkBShowBoundingBox = nullptr;
    QCheckBox* checkBShowCube = nullptr;
    QCheckBox* checkBShowAxes = nullptr;
    QCheckBox* checkBShowVexalBB = nullptr;
    QCheckBox* checkBShowHaircross = nullptr;

    QComboBox* comboBIntensitySettingsSet = nullptr;
    QPushButton* minColorButton = nullptr;
    QPushButton* maxColorButton = nullptr;
    QDoubleSpinBox* spinBIntensityStart = nullptr;
    QDoubleSpinBox* spinBIntensityRange = nullptr;
    QPushButton* pButtonAutoScaleIntensity = nullptr;

    QComboBox* comboBElevationSettingsSet = nullptr;
    // Shows a file chosen elsewhere in the dock; the user cannot type into it.
    QLineEdit* lEditElevationColorScheme = nullptr;
    QPushButton* pButtonElevationSchemeLoad = nullptr;
    QPushButton* pButtonElevationColorEdit = nullptr;
    QCheckBox* checkBElevationSmoothColors = nullptr;
    QDoubleSpinBox* spinBElevationStart = nullptr;
    QDoubleSpinBox* spinBElevationRange = nullptr;
    QPushButton* pButtonAutoScaleElevation = nullptr;

    QComboBox* comboBClassesSettingsSet = nullptr;
    QLineEdit* lEditClassesColorScheme = nullptr;
    QPushButton* pButtonClassesSchemeLoad = nullptr;
    QPushButton* pButtonClassesColorEdit = nullptr;

    QComboBox* comboBMixSettingsSet = nullptr;
    // Here and in the next three pairs, slider and spin box show one weight from 0 to 99.
    QSlider* hSliderMixRGBValue = nullptr;
    QSpinBox* spinMixRgbValue = nullptr;
    QSlider* hSliderMixElevationValue = nullptr;
    QSpinBox* spinBMixElevationValue = nullptr;
    QSlider* hSliderMixClassificationValue = nullptr;
    QSpinBox* spinBClassificationValue = nullptr;
    QSlider* hSliderMixIntensityValue = nullptr;
    QSpinBox* spinBMixIntensityValue = nullptr;

    QSlider* hSliderModelDetail = nullptr;
    // Angle runs from 0 to 90 and azimuth from 0 to 360, with the same limits in the slider and
    // the spin box.
    QSlider* angleSlider = nullptr;
    QSpinBox* angleSpinBox = nullptr;
    QSlider* azimuthSlider = nullptr;
    QSpinBox* azimuthSpinBox = nullptr;
    QCheckBox* checkBModelWireframe = nullptr;
};
