// The classification settings dock: its class lists across rebuilds, the intensity ranges,
// the ActiveZ fields, the context menus and the method switch.
#include "DockStage.h"

#include "ClassificationDock/AutoClassGUI.h"
#include "PointsEdition/Dialogs/TableModelIntensity.h"

#include "Common/StartupFile.h"

#include <QAction>
#include <QCheckBox>
#include <QSettings>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QMenu>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// Triggers the first entry with exactly this text and stops. A missing entry fails the test by
// name, so a renamed menu text is not passed over silently.
void trigger(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text) {
            a->trigger();
            return;
        }
    ADD_FAILURE() << "no entry " << text.toStdString();
}

// Selects the view's row that shows the range.
void selectRange(DockStage& stage, const QString& from, const QString& to)
{
    // Searches the model of the table view, so the row number is the one selectRow expects,
    // whatever order the ranges are shown in.
    QAbstractItemModel* view = stage.dock->rangeTable()->model();
    for (int r = 0; r < view->rowCount(); ++r)
        if (view->index(r, 0).data().toString() == from && view->index(r, 1).data().toString() == to) {
            stage.dock->rangeTable()->selectRow(r);
            return;
        }
    ADD_FAILURE() << "no range " << from.toStdString();
}

TEST(ClassOperationDialog, ListsTheNamedClassesPresentInOrderWithTheirLabels)
{
    DockStage stage;
    EXPECT_EQ(stage.dock->windowTitle(), "Classification Settings");
    EXPECT_EQ(stage.dock->resultCombo()->count(), 256);
    EXPECT_EQ(stage.dock->resultCombo()->currentText(), " 0 :: c0");
    EXPECT_EQ(stage.dock->getOutClass(), 0);
    // Given unsorted and with an unnamed class: the lists come out in numeric order, 12 after 3,
    // with numbers padded to two characters.
    stage.dock->buildActualClassesList({3, 12, 2, 300});
    const QStringList labels{" 2 :: c2", " 3 :: c3", "12 :: c12"};
    EXPECT_EQ(stage.labels(stage.dock->classList()), labels) << "class 300 has no name in 256 entries";
    EXPECT_EQ(stage.labels(stage.dock->activeZClassList()), labels);
    EXPECT_EQ(stage.dock->getInClasses(), (QSet<quint16>{2, 3, 12})) << "Default checks every class";
    EXPECT_EQ(stage.dock->getActiveZClasses(), (QSet<quint16>{2, 3, 12}));
    // The check state is switched by onClassListItemClicked. If the items were user checkable as
    // well, a click on the box would switch twice and change nothing.
    EXPECT_FALSE(stage.dock->classList()->item(0)->flags() & Qt::ItemIsUserCheckable);
}

// A scheme that names class 300 offers it (a text cloud stores it), and says where it is picked
// which LAS files cannot: the edit refuses it for them.
TEST(ClassOperationDialog, AResultClassALasFileCannotStoreSaysSoWhereItIsPicked)
{
    // Names classes 0 to 300, so the result list goes past the 256 entries of the default stage.
    DockStage stage(301);
    QComboBox* result = stage.dock->resultCombo();
    ASSERT_EQ(result->count(), 301);
    // The values sit on the limits: 31 is the last class without a hint and 32 the first with one;
    // 255 and 300 each have their own text.
    EXPECT_FALSE(result->itemData(31, Qt::ToolTipRole).isValid());
    EXPECT_TRUE(result->itemData(32, Qt::ToolTipRole).toString().contains("point formats 0 to 5 store classes 0 to 31"));
    EXPECT_TRUE(result->itemData(255, Qt::ToolTipRole).toString().contains("into class 255 is refused"));
    EXPECT_TRUE(result->itemData(300, Qt::ToolTipRole).toString().startsWith("Only a text cloud stores class 300"));
    result->setCurrentIndex(300);
    // The result class needs a type wider than 8 bits, in which 300 would turn into 44.
    EXPECT_EQ(stage.dock->getOutClass(), 300);
}

TEST(ClassOperationDialog, StatesSurviveRebuildsAndNewClassesFollowTheCurrentLayout)
{
    // In the layout's class section the number after the bar is the check state: 2 is off and 3 is
    // on.
    DockStage stage;
    // A layout that names classes 2 (unchecked) and 3 (checked) only.
    stage.write("Two", "**Class\r\n 2 :: c2|0\r\n 3 :: c3|1\r\n**Intensity\r\n**ActiveZ\r\nNone|0.00\r\n**ResultClass\r\n 1 :: c1\r\n");
    // Called after the layout file is written, so that "Two" is among the layouts when it is
    // applied below.
    stage.dock->refLayoutComboBox(QString());
    stage.dock->buildActualClassesList({2, 3});
    stage.dock->layoutOverwrite("Two");
    EXPECT_EQ(stage.states(stage.dock->classList()), QStringList({"2=0", "3=1"}));
    // Each call flips the item it is given. The same slot serves both lists, and only the list
    // that holds the item may change.
    stage.dock->onClassListItemClicked(stage.dock->classList()->item(1)); // the user unchecks 3
    stage.dock->onClassListItemClicked(stage.dock->activeZClassList()->item(0)); // and ActiveZ 2

    // The states belong to class numbers, not to rows: 3 moves in the input, 5 is new, and the
    // lists are still sorted.
    stage.dock->buildActualClassesList({5, 3, 2});
    EXPECT_EQ(stage.states(stage.dock->classList()), QStringList({"2=0", "3=0", "5=0"}))
        << "kept, and 5 is not checked in the current layout";
    // Here 2 stays off through the click above, while the new class 5 starts checked, unlike in
    // the first list.
    EXPECT_EQ(stage.states(stage.dock->activeZClassList()), QStringList({"2=0", "3=1", "5=1"}));
    // Comes from the layout's result section, " 1 :: c1".
    EXPECT_EQ(stage.dock->getOutClass(), 1);
}

TEST(ClassOperationDialog, RangesRefuseDuplicateTextsAndKeepTheirOrder)
{
    DockStage stage;
    EXPECT_TRUE(stage.dock->getIntensities().isEmpty());
    EXPECT_TRUE(stage.dock->addRange("5", "7"));
    EXPECT_TRUE(stage.dock->addRange("1", "2"));
    // The ranges are returned flat as from, to, from, to; the range added last comes first.
    EXPECT_EQ(stage.dock->getIntensities(), (QList<float>{1, 2, 5, 7})) << "newest first";
    EXPECT_FALSE(stage.dock->addRange("5", "7"));
    EXPECT_EQ(stage.dialogs.messages, QStringList{"Duplicate record|Intensity from \"5\" to \"7\" already exists."});
    EXPECT_TRUE(stage.dock->addRange("5.0", "7")) << "texts are compared";
    EXPECT_TRUE(stage.dock->addRange("x", "8"));
    // The text "x" is accepted as a limit and reads as 0, so the newest range gives 0 and 8.
    EXPECT_EQ(stage.dock->getIntensities().mid(0, 2), (QList<float>{0, 8})) << "no number reads 0";

    // Through the dialog: a duplicate asks again until a new range or a cancel.
    stage.dialogs.ranges = {qMakePair(QString("1"), QString("2")), qMakePair(QString("3"), QString("4"))};
    EXPECT_TRUE(stage.dock->addEntry());
    EXPECT_EQ(stage.dialogs.questions, QStringList({"Add range||", "Add range||"}));
    // No scripted answer is left, which stands for a cancelled dialog.
    EXPECT_FALSE(stage.dock->addEntry()) << "cancelled";
    EXPECT_FALSE(stage.dock->editEntry()) << "no row selected";
    EXPECT_FALSE(stage.dock->removeEntry());
}

TEST(ClassOperationDialog, EditingARangeReplacesItAndADuplicateEditLeavesOneRow)
{
    DockStage stage;
    stage.dock->addRange("10", "20");
    stage.dock->addRange("30", "40");
    QList<bool> selected;
    // Records the signal that tells whether a range is selected.
    QObject::connect(stage.dock.get(), &ClassOperationDialog::intensitySelected, [&](bool one) { selected << one; });
    selectRange(stage, "10", "20");
    EXPECT_EQ(selected, QList<bool>{true});
    // The same limits again: a range being edited must not count as a duplicate of itself.
    stage.dialogs.ranges = {qMakePair(QString("10"), QString("20"))};
    EXPECT_TRUE(stage.dock->editEntry());
    EXPECT_EQ(stage.dialogs.questions.last(), "Edit Intensity Range|10|20");
    EXPECT_EQ(stage.dock->rangeModel()->getSize(), 2) << "unchanged edit keeps the range";

    // Changing 10 to 20 into the existing 30 to 40 removes the edited row and keeps the other, so
    // one range remains. The user is told, yet editEntry returns true.
    stage.dialogs.ranges = {qMakePair(QString("30"), QString("40"))};
    selectRange(stage, "10", "20");
    EXPECT_TRUE(stage.dock->editEntry());
    EXPECT_EQ(stage.dock->rangeModel()->getList(), (QList<QPair<QString, QString>>{{"30", "40"}}));
    EXPECT_EQ(stage.dialogs.messages.last(), "Duplicate record|Intensity from \"30\" to \"40\" already exists.");
    selectRange(stage, "30", "40");
    EXPECT_TRUE(stage.dock->removeEntry());
    EXPECT_EQ(stage.dock->rangeModel()->getSize(), 0);
    EXPECT_FALSE(selected.last()) << "nothing is selected after a removal";
}

TEST(ClassOperationDialog, ActiveZFieldsAndModes)
{
    DockStage stage;
    EXPECT_FALSE(stage.dock->getActiveZUsage());
    stage.dock->setActiveZVal(200000000);
    // A value above the field's limit is clamped: 200000000 becomes 150000000.
    EXPECT_EQ(stage.dock->getActiveZVal(), 150000000);
    stage.dock->activeZOffsetField()->setValue(2.5);
    // Usage depends on the mode alone; the value and offset set before stay stored and count once
    // a mode is chosen.
    EXPECT_FALSE(stage.dock->getActiveZUsage()) << "None, whatever the value and offset";
    stage.dock->activeZModeCombo()->setCurrentIndex(1);
    EXPECT_TRUE(stage.dock->getActiveZUsage());
    EXPECT_EQ(stage.dock->getActiveZMode(), "Above");
    EXPECT_EQ(stage.dock->getActiveZOffset(), 2.5);
}

TEST(ClassOperationDialog, ContextMenusAndTheMethodSwitch)
{
    DockStage stage;
    stage.dock->buildActualClassesList({1, 2, 3});
    // Unchecks class 1 and leaves 2 and 3 on, so the inversion turns every item round: 1 on, 2 and
    // 3 off.
    stage.dock->onClassListItemClicked(stage.dock->classList()->item(0));
    trigger(stage.dock->classMenu(stage.dock->classList()), "Invert selection");
    EXPECT_EQ(stage.states(stage.dock->classList()), QStringList({"1=1", "2=0", "3=0"}));
    trigger(stage.dock->classMenu(stage.dock->activeZClassList()), "Select none");
    // Only the ActiveZ list is emptied; the other list keeps class 1 from the inversion.
    EXPECT_TRUE(stage.dock->getActiveZClasses().isEmpty());
    EXPECT_EQ(stage.dock->getInClasses(), QSet<quint16>{1}) << "each list has its own menu";
    trigger(stage.dock->classMenu(stage.dock->classList()), "Select all");
    EXPECT_EQ(stage.dock->getInClasses(), (QSet<quint16>{1, 2, 3}));

    QStringList entries;
    for (QAction* a : stage.dock->rangeMenu()->actions())
        entries << a->text();
    EXPECT_EQ(entries, QStringList({"Add", "Edit", "Delete", "Add from Rect", "Add from Shape"}));
    QList<bool> picks;
    // Both "from" entries share one callback: true means the rectangle, false the shape.
    stage.dock->setRangePick([&](bool rect) { picks << rect; });
    trigger(stage.dock->rangeMenu(), "Add from Shape");
    trigger(stage.dock->rangeMenu(), "Add from Rect");
    EXPECT_EQ(picks, QList<bool>({false, true}));

    EXPECT_FALSE(stage.dock->autoClassificationEnabled());
    EXPECT_FALSE(stage.dock->manualArea()->isHidden());
    EXPECT_TRUE(stage.dock->autoPanel()->isHidden());
    // Index 1 is the automatic method. The manual area and the automatic panel replace each other,
    // so exactly one of them is hidden.
    stage.dock->methodCombo()->setCurrentIndex(1);
    EXPECT_TRUE(stage.dock->autoClassificationEnabled());
    EXPECT_TRUE(stage.dock->manualArea()->isHidden());
    EXPECT_FALSE(stage.dock->autoPanel()->isHidden());
    EXPECT_EQ(stage.dock->getAutoParams().calcMode, ALL_CLASSES);
    stage.dock->methodCombo()->setCurrentIndex(0);
    EXPECT_FALSE(stage.dock->manualArea()->isHidden());
}

// What the user left comes back in the next dock: every field, the classes' states by id (a
// class not listed at the close keeps the state it had), a class never seen following the
// current layout; a kept value that is no number leaves the dock's own; a layout loaded
// since decides the classes instead.
TEST(ClassOperationDialog, TheNextDockTakesTheChoicesTheLastOneKept)
{
    // The user settings outlive a single test, so the group is removed before this one starts and
    // again at its end.
    ASSERT_TRUE(StartupFile::writeUserSettings([](QSettings& s) { s.remove("ClassificationSettings"); }));
    DockStage stage;
    stage.write("Two", "**Class\r\n 2 :: c2|0\r\n 3 :: c3|1\r\n**Intensity\r\n**ActiveZ\r\nNone|0.00\r\n**ResultClass\r\n 1 :: c1\r\n");
    stage.dock->refLayoutComboBox("Two");
    stage.dock->buildActualClassesList({2, 3, 5});
    // Changed on the items themselves and not through the click slot, so keepChoices has to read
    // the states the lists show.
    stage.dock->classList()->item(1)->setCheckState(Qt::Unchecked);      // 3
    stage.dock->activeZClassList()->item(2)->setCheckState(Qt::Checked); // 5
    stage.dock->resultCombo()->setCurrentIndex(11);
    ASSERT_TRUE(stage.dock->addRange("10", "200"));
    ASSERT_TRUE(stage.dock->addRange("0.5", "7"));
    stage.dock->activeZModeCombo()->setCurrentIndex(2);
    stage.dock->activeZOffsetField()->setValue(-2.25);
    stage.dock->methodCombo()->setCurrentIndex(1);
    auto* vegetation = stage.dock->autoPanel()->findChild<QCheckBox*>("vegeCB");
    auto* height = stage.dock->autoPanel()->findChild<QDoubleSpinBox*>("hIndexSpin");
    ASSERT_TRUE(vegetation && height);
    vegetation->setChecked(false);
    height->setValue(123.5);
    // Noted before the dock is destroyed, for comparison with the next dock's lists.
    const QStringList classes = stage.states(stage.dock->classList());
    const QStringList activeZ = stage.states(stage.dock->activeZClassList());
    stage.dock->keepChoices();

    // The new dock shares nothing with the old one but the stage and the settings, so what it
    // shows from here on was read back.
    stage.dock.reset();
    stage.make();
    stage.dock->restoreChoices();
    // The layout "Two" names result class 1. The kept choice 11 must win, so restoring the layout
    // may not overwrite it afterwards.
    EXPECT_EQ(stage.dock->getOutClass(), 11);
    EXPECT_EQ(stage.dock->getOutLayouts().value(stage.dock->getCurrentLayoutIndex()), "Two");
    // Stored and read back in the shown order, the newest first; adding them again one by one from
    // the top would reverse it.
    EXPECT_EQ(stage.dock->rangeModel()->getList(),
              (QList<QPair<QString, QString>>{{"0.5", "7"}, {"10", "200"}}));
    EXPECT_EQ(stage.dock->activeZModeCombo()->currentIndex(), 2);
    EXPECT_EQ(stage.dock->activeZOffsetField()->value(), -2.25);
    EXPECT_TRUE(stage.dock->autoClassificationEnabled());
    EXPECT_FALSE(stage.dock->autoPanel()->findChild<QCheckBox*>("vegeCB")->isChecked());
    EXPECT_EQ(stage.dock->autoPanel()->findChild<QDoubleSpinBox*>("hIndexSpin")->value(), 123.5);
    // Follows from the vegetation box kept unchecked; the mode is derived from the boxes again.
    EXPECT_EQ(stage.dock->getAutoParams().calcMode, GROUND_AND_BUILDINGS);
    // The restored check states wait by class number until the lists are built; before that there
    // are no items to carry them.
    stage.dock->buildActualClassesList({2, 3, 5});
    EXPECT_EQ(stage.states(stage.dock->classList()), classes);
    EXPECT_EQ(stage.states(stage.dock->activeZClassList()), activeZ);
    stage.dock->keepChoices(); // with class 7 never listed; 5 not listed in the next run

    stage.dock.reset();
    stage.make();
    stage.dock->restoreChoices();
    stage.dock->buildActualClassesList({3, 7});
    EXPECT_EQ(stage.states(stage.dock->classList()), QStringList({"3=0", "7=0"})) << "7 follows the layout Two";
    // Class 5 is not listed at this moment. Its state must be carried over from the earlier
    // settings, or it would be lost with this write.
    stage.dock->keepChoices();
    stage.dock.reset();
    stage.make();
    stage.dock->restoreChoices();
    stage.dock->buildActualClassesList({5});
    EXPECT_EQ(stage.states(stage.dock->activeZClassList()), QStringList({"5=1"})) << "5 was not listed last time";

    // A layout chosen decides the classes newly listed.
    stage.dock.reset();
    stage.make();
    stage.dock->restoreChoices();
    // Applied after the restore and before the lists are built, so the layout replaces the waiting
    // states: 3 was kept unchecked and comes up checked.
    stage.dock->layoutOverwrite("Default");
    stage.dock->buildActualClassesList({3});
    EXPECT_EQ(stage.states(stage.dock->classList()), QStringList({"3=1"}));

    // Garbled values leave the dock's own.
    ASSERT_TRUE(StartupFile::writeUserSettings([](QSettings& s) {
        s.setValue("ClassificationSettings/ResultClass", "eleven");
        s.setValue("ClassificationSettings/Method", 7);
        s.setValue("ClassificationSettings/ActiveZOffset", "1,5x");
        // Read in pairs, this gives 1 to 2 twice, then x to 3, and a 4 without a partner. One
        // range is left: the repeat, the limit that is no number and the odd entry are dropped.
        s.setValue("ClassificationSettings/Ranges", QStringList{"1", "2", "1", "2", "x", "3", "4"});
    }));
    stage.dock.reset();
    stage.make();
    stage.dock->restoreChoices();
    // Each unusable value falls back on its own: "eleven" to class 0, method 7 to the manual one,
    // "1,5x" to offset 0.
    EXPECT_EQ(stage.dock->getOutClass(), 0);
    EXPECT_FALSE(stage.dock->autoClassificationEnabled());
    EXPECT_EQ(stage.dock->activeZOffsetField()->value(), 0.0);
    EXPECT_EQ(stage.dock->rangeModel()->getList(), (QList<QPair<QString, QString>>{{"1", "2"}}));
    // A repeated range in the settings is skipped without the message that addRange gives for one.
    EXPECT_EQ(stage.dialogs.messages, QStringList()) << "a start asks nothing";
    ASSERT_TRUE(StartupFile::writeUserSettings([](QSettings& s) { s.remove("ClassificationSettings"); }));
}

} // namespace
