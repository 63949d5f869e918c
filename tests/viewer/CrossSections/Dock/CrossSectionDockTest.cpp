// The cross-section dock offscreen over the real manager: its padlocks, the steps by the
// direction words and the ratio, the destination list following the views, the values the
// tools publish, and resizing the newest section from the size boxes.
#include "../SectionTestSupport.h"

#include "CrossSections/Dock/CrossSectionDock.h"
#include "Widgets/SpaceDoubleSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>

// Builds the dock over the manager and renderer of SectionTest and makes view 2 the destination,
// the view where defineAcross puts its section.
class DockTest : public SectionTest {
protected:
    void SetUp() override
    {
        // The base comes first, because the dock is built from the sections and the renderer it
        // sets up.
        SectionTest::SetUp();
        dock = std::make_unique<CrossSectionDock>(*sections, *renderer);
        // Fills the destination list; before this there is no entry to select. Index 1 below is
        // the second entry, view 2.
        dock->viewVisibilityChanged(renderer->getCurrentViewportList());
        combo()->setCurrentIndex(1); // view 2
        dock->changeViewportData();
    }
    void TearDown() override
    {
        // The dock goes before the base is torn down, as it was built on the manager and renderer
        // that belong to the base.
        dock.reset();
        SectionTest::TearDown();
    }
    template <class W>
    W* child(const char* name) const
    {
        // findChild gives null when the object name or the widget type does not match, so the
        // names in the form are fixed by these tests: renaming a control breaks them.
        return dock->findChild<W*>(QLatin1String(name));
    }
    QComboBox* combo() const { return child<QComboBox>("comboDestView"); }
    QCheckBox* lengthLock() const { return child<QCheckBox>("cbUseLen"); }
    SpaceDoubleSpinBox* box(const char* name) const { return child<SpaceDoubleSpinBox>(name); }

    std::unique_ptr<CrossSectionDock> dock;
};

TEST_F(DockTest, TheFormHasItsNamedControlsAndRanges)
{
    EXPECT_EQ(dock->objectName(), "CrossSectionDock");
    EXPECT_EQ(dock->windowTitle(), "Cross Section");
    ASSERT_TRUE(combo());
    EXPECT_EQ(combo()->count(), 2);
    EXPECT_EQ(combo()->itemText(1), "View 2");
    EXPECT_EQ(combo()->itemData(1).toInt(), 2);
    EXPECT_EQ(box("spinLength")->minimum(), 0.01);
    EXPECT_EQ(box("spinStepFB")->maximum(), 1000.0);
    EXPECT_EQ(box("spinFastRatio")->minimum(), 1.0);
    // Set through the choice made in SetUp.
    EXPECT_EQ(appstate.crossSectionSettings.ToView_id, 2);
}

TEST_F(DockTest, ThePadlocksFixTheSizesOrLetThemFollowTheNewestSection)
{
    defineAcross();
    // The first click locks the length: the box is disabled and useLength is set. The second click
    // unlocks it, and the box takes the 60 of the newest section, x from 20 to 80.
    lengthLock()->click();
    EXPECT_FALSE(box("spinLength")->isEnabled());
    EXPECT_TRUE(appstate.crossSectionSettings.useLength);
    lengthLock()->click();
    EXPECT_TRUE(box("spinLength")->isEnabled());
    EXPECT_NEAR(box("spinLength")->value(), 60.0, 1e-9);
    combo()->setCurrentIndex(0); // view 1 has no section
    dock->changeViewportData();
    // Without a section in the chosen view the unlocked boxes fall back to 10.
    EXPECT_EQ(box("spinLength")->value(), 10.0);
    EXPECT_EQ(box("spinWidth")->value(), 10.0);
}

struct WordCase {
    const char* word;
    // Fast words multiply the step by it and Slow words divide by it; plain words ignore it.
    double ratio;
    CVector3d shift; // of the section's outline
};

class DockMoves : public DockTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(DockMoves, StepByTheWordAndTheRatio)
{
    const WordCase& c = GetParam();
    defineAcross();
    // Forward and backward use one step, left and right the other. FastForward at ratio 5 goes 5 *
    // 5 = 25, SlowBackward at ratio 4 goes 5 / 4 = 1.25, and SlowLeft at ratio 2 goes 2 / 2 = 1.
    box("spinStepFB")->setValue(5);
    box("spinStepLR")->setValue(2);
    box("spinFastRatio")->setValue(c.ratio);
    const CVector3d before = sections->sections().first()->vertices[0];
    dock->moveClick(QLatin1String(c.word));
    EXPECT_TRUE(near3(sections->sections().first()->vertices[0] - before, c.shift)) << c.word;
}

// Sideways is not a known word and has to leave the section where it is.
INSTANTIATE_TEST_SUITE_P(All, DockMoves,
                         ::testing::Values(WordCase{"Forward", 5, {0, 5, 0}}, WordCase{"FastForward", 5, {0, 25, 0}},
                                           WordCase{"SlowForward", 5, {0, 1, 0}}, WordCase{"FastForward", 1, {0, 5, 0}},
                                           WordCase{"Backward", 5, {0, -5, 0}}, WordCase{"SlowBackward", 4, {0, -1.25, 0}},
                                           WordCase{"Left", 5, {-2, 0, 0}}, WordCase{"FastRight", 5, {10, 0, 0}},
                                           WordCase{"SlowLeft", 2, {-1, 0, 0}}, WordCase{"Sideways", 5, {0, 0, 0}}),
                         [](const auto& i) {
                             // The ratio keeps the names apart, since FastForward occurs twice: it
                             // becomes FastForward_500 and FastForward_100. GoogleTest rejects
                             // duplicate names and characters such as a decimal point.
                             return std::string(i.param.word) + "_" + std::to_string(int(i.param.ratio * 100));
                         });

TEST_F(DockTest, AnyChangeOfTheViewsMakesTheLowestViewTheDestination)
{
    // Created after SetUp, so the first filling of the list is not counted.
    QSignalSpy refilled(dock.get(), &CrossSectionDock::comboDestViewContentUpdate);
    // Set by hand to see whether the change clears it. The destination goes from view 2 to view 1
    // here, and the flag is cleared with it.
    appstate.crossSectionSettings.isCrossSectionDefined = true;
    dock->viewVisibilityChanged({{1, "View 1"}, {2, "View 2"}, {3, "View 3"}});
    EXPECT_EQ(refilled.count(), 1);
    EXPECT_EQ(appstate.crossSectionSettings.ToView_id, 1);
    EXPECT_FALSE(appstate.crossSectionSettings.isCrossSectionDefined);

    appstate.crossSectionSettings.isCrossSectionDefined = true;
    dock->viewVisibilityChanged({{1, "View 1"}, {2, "View 2"}, {3, "View 3"}, {4, "View 4"}});
    EXPECT_EQ(appstate.crossSectionSettings.ToView_id, 1);
    // The destination was view 1 already, so adding view 4 changes nothing about it and the flag
    // survives.
    EXPECT_TRUE(appstate.crossSectionSettings.isCrossSectionDefined);
    EXPECT_EQ(combo()->count(), 4);
}

TEST_F(DockTest, ToolOutputsReachOnlyTheUnlockedControls)
{
    // The tools publish the length under the key "lenght"; this spelling has to match on both
    // sides.
    dock->crossSectionOutput({{"lenght", 42.0}, {"width", 3.0}, {"angle", 0.0}});
    EXPECT_EQ(box("spinLength")->value(), 42.0);
    EXPECT_EQ(box("spinWidth")->value(), 3.0);
    EXPECT_EQ(appstate.crossSectionSettings.length, 10.0); // only the controls

    // The profile tool sends only the width: an unlocked length falls to the box's minimum.
    dock->crossSectionOutput({{"width", 7.0}});
    EXPECT_EQ(box("spinLength")->value(), 0.01);
    EXPECT_EQ(box("spinWidth")->value(), 7.0);

    // Locks the width at 7, so the output of 1 that follows does not reach the box.
    child<QCheckBox>("cbUseWidth")->click();
    dock->crossSectionOutput({{"width", 1.0}});
    EXPECT_EQ(box("spinWidth")->value(), 7.0);
    EXPECT_TRUE(dock->isWidthSet());
}

TEST_F(DockTest, TypingAnUnlockedSizeResizesTheNewestFinishedSection)
{
    defineAcross();
    dock->changeViewportData(); // the boxes follow the new section
    // Has to hold first: a spin box signals only a changed value, so setting 62 on a box that
    // already showed 62 would resize nothing.
    ASSERT_NEAR(box("spinLength")->value(), 60.0, 1e-9);
    box("spinLength")->setValue(62.0);
    EXPECT_NEAR(sections->sections().first()->lenght, 62.0, 1e-9);
    // A length of 62 gives x from 19 to 81, so 19.1 is inside only after the resize.
    EXPECT_TRUE(inside(sections->sections().first()->clippingPlanes, CVector3d(19.1, 50, 0)));

    const int requests = view(2)->getRenderRequestId();
    box("spinWidth")->setValue(12.0); // it showed 10
    EXPECT_NEAR(sections->sections().first()->width, 12.0, 1e-9);
    EXPECT_GT(view(2)->getRenderRequestId(), requests);

    // With a profile on only the settings change.
    appstate.crossSectionSettings.isBrokenSectionOn = true;
    box("spinWidth")->setValue(14.0);
    // The section keeps its 12 while the setting takes the 14.
    EXPECT_NEAR(sections->sections().first()->width, 12.0, 1e-9);
    EXPECT_EQ(appstate.crossSectionSettings.width, 14.0);
}
