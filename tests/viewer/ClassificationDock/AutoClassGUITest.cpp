// The automatic classification panel: its defaults, the modes of the class boxes with the
// red label and the page states, the sliders at 100 times their spin boxes, the refused page
// and "Restore default settings".
#include "ClassificationDock/AutoClassGUI.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolBox>

#include <gtest/gtest.h>

namespace {

// Widgets are looked up by object name and type, so renaming one in the form shows up when the
// test runs, not when it compiles. The message gives the name that was not found.
template <class T>
T* part(AutoClassGUI& panel, const char* name)
{
    T* w = panel.findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Compares with a default-constructed struct, and states the tuning values and the two height
// limits as numbers, so a change of those defaults in the struct is noticed too.
void expectDefaults(const AutoClassControllerParams& p)
{
    const AutoClassControllerParams d;
    EXPECT_EQ(p.calcMode, d.calcMode);
    EXPECT_EQ(p.max_building_size, d.max_building_size);
    EXPECT_EQ(p.min_building_size, d.min_building_size);
    EXPECT_EQ(p.min_building_height, d.min_building_height);
    EXPECT_EQ(p.grndgrw + p.bulinit + p.bulgrow + p.bughost + p.veghost + p.veggeom, 0.0);
    EXPECT_EQ(p.ultra_aggresive_building_expansion, 0);
    EXPECT_DOUBLE_EQ(p.low_vegetation_limit, 0.4);
    EXPECT_DOUBLE_EQ(p.med_vegetation_limit, 2.0);
}

TEST(AutoClassGUI, ANewPanelDeliversTheDefaults)
{
    AutoClassGUI panel;
    expectDefaults(panel.getParams());
    EXPECT_TRUE(part<QLabel>(panel, "invalidCombLabel")->isHidden());
    EXPECT_EQ(part<QLabel>(panel, "invalidCombLabel")->styleSheet(), "QLabel { color : red; }");
    EXPECT_EQ(part<QToolBox>(panel, "toolBox")->currentIndex(), 0);
    EXPECT_EQ(part<QToolBox>(panel, "toolBox")->itemText(3), "Vegetation");
}

TEST(AutoClassGUI, ClassBoxesGiveTheModeAndInvalidCombinationsShowRed)
{
    struct Case {
        bool g, b, v;
        Calculation_Mode mode;
    };
    // All eight combinations of the three boxes. Ground with vegetation but without buildings is
    // invalid, as is no class at all.
    const Case cases[] = {
        {true, true, true, ALL_CLASSES},     {true, false, false, GROUND},
        {true, true, false, GROUND_AND_BUILDINGS}, {false, true, false, BUILDINGS},
        {false, true, true, BUILDINGS_AND_VEGETATION}, {false, false, true, VEGETATION},
        {true, false, true, INVALID},        {false, false, false, INVALID},
    };
    AutoClassGUI panel;
    // One panel runs through the rows, so label and pages must also recover after an invalid
    // state. The boxes change one at a time, and the checks wait until all three are set.
    for (const Case& c : cases) {
        part<QCheckBox>(panel, "groundCB")->setChecked(c.g);
        part<QCheckBox>(panel, "buildingsCB")->setChecked(c.b);
        part<QCheckBox>(panel, "vegeCB")->setChecked(c.v);
        EXPECT_EQ(panel.getParams().calcMode, c.mode) << c.g << c.b << c.v;
        EXPECT_EQ(part<QLabel>(panel, "invalidCombLabel")->isHidden(), c.mode != INVALID) << c.g << c.b << c.v;
        // Each page follows its own box even when the combination is invalid: in the seventh row
        // ground and vegetation stay enabled.
        EXPECT_EQ(part<QWidget>(panel, "groundTab")->isEnabled(), c.g);
        EXPECT_EQ(part<QWidget>(panel, "buildingsTab")->isEnabled(), c.b);
        EXPECT_EQ(part<QWidget>(panel, "vegeTab")->isEnabled(), c.v);
    }
}

TEST(AutoClassGUI, SlidersShowTheirSpinBoxTimesOneHundred)
{
    AutoClassGUI panel;
    part<QDoubleSpinBox>(panel, "grndExtrTuningSpin")->setValue(0.29);
    EXPECT_DOUBLE_EQ(part<QDoubleSpinBox>(panel, "grndExtrTuningSpin")->value(), 0.29);
    // In floating point 0.29 * 100 is 28.999999999999996, so the slider value has to be rounded;
    // cutting it off would give 28. The spin box must also keep 0.29 when the slider moves.
    EXPECT_EQ(part<QSlider>(panel, "grndExtrTuningSlider")->value(), 29);
    // The other direction: slider -37 becomes -0.37 in the spin box, which is the value getParams
    // delivers.
    part<QSlider>(panel, "vegExtractStratSlider")->setValue(-37);
    EXPECT_DOUBLE_EQ(part<QDoubleSpinBox>(panel, "vegExtractStratSpin")->value(), -0.37);
    EXPECT_DOUBLE_EQ(panel.getParams().veggeom, -0.37);
    part<QDoubleSpinBox>(panel, "vegLowLimitSpin")->setValue(1.5);
    part<QDoubleSpinBox>(panel, "vegMedLimitSpin")->setValue(1.0);
    EXPECT_DOUBLE_EQ(panel.getParams().low_vegetation_limit, 1.5) << "the limits are not compared";
    EXPECT_DOUBLE_EQ(panel.getParams().med_vegetation_limit, 1.0);
}

TEST(AutoClassGUI, ADisabledPageIsRefusedAndDefaultsComeBack)
{
    AutoClassGUI panel;
    QStringList told;
    // Receives the panel's messages as "title|text", so the refusal can be checked as plain text.
    panel.setInformation([&](const QString& title, const QString& text) { told << title + "|" + text; });
    auto* pages = part<QToolBox>(panel, "toolBox");
    pages->setCurrentIndex(2);
    part<QCheckBox>(panel, "groundCB")->setChecked(false);
    part<QSlider>(panel, "blndgSensToEchoSlider")->setValue(60);
    part<QCheckBox>(panel, "ultraAggressiveBldngExpCB")->setChecked(true);
    // Page 1 belongs to the ground class, whose box was cleared above, so the panel reports it and
    // returns to page 2.
    pages->setCurrentIndex(1);
    EXPECT_EQ(told, QStringList{"Information|Ground class is disabled from classification"});
    EXPECT_EQ(pages->currentIndex(), 2) << "back to the page shown before";

    // Restoring also checks the ground box again, which enables its page and brings back the
    // default mode.
    part<QPushButton>(panel, "pushButton")->click();
    expectDefaults(panel.getParams());
    EXPECT_EQ(part<QSlider>(panel, "blndgSensToEchoSlider")->value(), 0);
    EXPECT_TRUE(part<QWidget>(panel, "groundTab")->isEnabled());
    EXPECT_TRUE(part<QLabel>(panel, "invalidCombLabel")->isHidden());
}

} // namespace
