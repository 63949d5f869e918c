// The marker placement dialogs offscreen: their name proposals and counters, fixed names,
// group lists, the values the tools publish, the precision of relative heights, the rename
// question and the geometry they remember.
#include "../MarkersTestSupport.h"

#include "Markers/Dialogs/MarkerPlacementDialogs.h"
#include "Markers/Dialogs/RenameMarkerDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Groups and saved settings are set up in the constructor, so a test body can build a dialog at
// once. The dialogs are locals of the test bodies and so are gone before the stage whose groups
// they were given.
class MarkerDialogs : public ::testing::Test {
protected:
    MarkerDialogs()
    {
        // QSettings outlives a test and the process. Without this, a geometry saved earlier would
        // break the last test, which expects no PointMarkerDialogPos entry and the plain form
        // size.
        QSettings(PRODUCER_NAME, APP_NAME).clear();
        // The order counts: the group list test expects Default, Roads, Poles in this order, and
        // the first entry selected on show.
        stage.groups.addMarkerGroup("Default");
        stage.groups.addMarkerGroup("Roads", QColor(0, 0, 255));
        stage.groups.addMarkerGroup("Poles", QColor(0, 255, 0));
    }
    MarkersStage stage;
};

// One step of the name proposal: the text put in the field, and the text expected after a single
// increment.
struct Proposal {
    const char* shown;
    const char* next;
};

} // namespace

TEST_F(MarkerDialogs, PointDialogContinuesTheNumberAtTheEndOfTheName)
{
    PointMarkerDialog dialog(stage.groups);
    EXPECT_EQ(dialog.getMarkerName(), "Marker1");
    EXPECT_EQ(dialog.windowTitle(), "Place point marker");
    // Only plain digits at the very end count as the number. "Tree7a" ends in a letter and gets a
    // 1 appended, as does the Arabic-Indic digit; zeros keep the width, so 007 gives 008 and 0099
    // gives 0100. 18446744073709551615 is the largest unsigned 64-bit value, so the step to ...616
    // cannot be done in such an integer.
    const Proposal cases[] = {{"Marker1", "Marker2"}, {"Pole12", "Pole13"}, {"Tree7a", "Tree7a1"},
                              {"99", "100"},         {"", "1"},            {"Pole007", "Pole008"},
                              {"Pole0099", "Pole0100"}, {"Big99999999999", "Big100000000000"},
                              {"X18446744073709551615", "X18446744073709551616"}, {"Pole٣", "Pole٣1"}};
    for (const Proposal& c : cases) {
        dialog.nameEdit()->setText(c.shown);
        dialog.IncrementMarkerName();
        EXPECT_EQ(dialog.getMarkerName(), c.next) << c.shown;
    }
    // Ten markers placed: the next start of the tool proposes the counted name.
    dialog.setFixedName(false, QString());
    // The counter starts at 1 and moved with each of the ten cases, whatever text stood in the
    // field: 1 + 10 = 11, although the field last showed a Pole name.
    EXPECT_EQ(dialog.getMarkerName(), "Marker11");

    dialog.setFixedName(true, "Hydrant");
    dialog.IncrementMarkerName();
    dialog.IncrementMarkerName();
    EXPECT_EQ(dialog.getMarkerName(), "Hydrant");

    // The reset comes before the fixed name is lifted, because lifting it is what writes the
    // counted proposal into the field.
    dialog.resetMarkerCounter();
    dialog.setFixedName(false, QString());
    EXPECT_EQ(dialog.getMarkerName(), "Marker1");
}

TEST_F(MarkerDialogs, ShapeAndCircleDialogsCountEachKindOnItsOwn)
{
    ShapeMarkerDialog shapes(stage.groups);
    EXPECT_EQ(shapes.windowTitle(), "Place shape marker");
    shapes.setLineMarker();
    EXPECT_EQ(shapes.windowTitle(), "Place line marker");
    EXPECT_EQ(shapes.getMarkerName(), "LineMarker1");
    shapes.IncrementMarkerName();
    EXPECT_EQ(shapes.getMarkerName(), "LineMarker2");
    shapes.setShapeMarker();
    EXPECT_EQ(shapes.windowTitle(), "Place shape marker");
    // A counter shared by both kinds would already stand at 2 here, after the line increment
    // above.
    EXPECT_EQ(shapes.getMarkerName(), "ShapeMarker1");
    shapes.IncrementMarkerName();
    shapes.setLineMarker();
    // The shape increment just before must leave the line count at 2.
    EXPECT_EQ(shapes.getMarkerName(), "LineMarker2");
    shapes.setFixedName(true, "Fence");
    shapes.IncrementMarkerName();
    EXPECT_EQ(shapes.getMarkerName(), "Fence");
    shapes.resetMarkerCounter();
    shapes.setFixedName(false, QString());
    EXPECT_EQ(shapes.getMarkerName(), "LineMarker1");

    CircleMarkerDialog circles(stage.groups);
    EXPECT_EQ(circles.getMarkerName(), "CircleMarker1");
    circles.IncrementMarkerName();
    EXPECT_EQ(circles.getMarkerName(), "CircleMarker2");
    circles.resetMarkerCounter();
    circles.setFixedName(false, QString());
    EXPECT_EQ(circles.getMarkerName(), "CircleMarker1");
}

TEST_F(MarkerDialogs, GroupListsFollowTheGroupsFileAndPickExactNames)
{
    PointMarkerDialog dialog(stage.groups);
    QStringList shown;
    for (int i = 0; i < dialog.groupList()->count(); ++i)
        shown << dialog.groupList()->itemText(i);
    EXPECT_EQ(shown, (QStringList{"Default", "Roads", "Poles"}));
    dialog.setGroup("Poles");
    EXPECT_EQ(dialog.getGroupName(), "Poles");
    // A failed match clears the selection: the name becomes empty instead of staying at the
    // "Poles" chosen before.
    dialog.setGroup("poles");
    EXPECT_EQ(dialog.getGroupName(), "") << "names are matched exactly";

    stage.groups.addMarkerGroup("Trees");
    // Selecting the third group first gives the later check its meaning: "Default" can then only
    // come from the show itself.
    dialog.setGroup("Poles");
    dialog.show();
    EXPECT_EQ(dialog.groupList()->count(), 4) << "refilled on show";
    EXPECT_EQ(dialog.getGroupName(), "Default") << "each show selects the first group";
}

TEST_F(MarkerDialogs, PointDialogShowsThePublishedCoordinates)
{
    PointMarkerDialog dialog(stage.groups);
    auto* x = dialog.findChild<QLineEdit*>("markerX");
    auto* z = dialog.findChild<QLineEdit*>("markerZ");
    // Both fields are looked up by object name; the assertion stops the test before a null pointer
    // is used.
    ASSERT_TRUE(x && z);
    EXPECT_TRUE(x->isReadOnly());
    EXPECT_TRUE(x->text().isEmpty() && z->text().isEmpty()) << "no value is shown before a point is picked";
    // markerZ is left out on purpose. The x value is cut to three decimals and grouped by
    // thousands with blanks: 1234567.3214 shows as 1 234 567.321.
    dialog.pointMarkerOutput({{"markerX", 1234567.3214}, {"markerY", 2.0}});
    EXPECT_EQ(x->text(), "1 234 567.321");
    EXPECT_EQ(z->text(), "") << "a missing value shows nothing";
}

TEST_F(MarkerDialogs, PrecisionOfRelativeHeightsRepaintsAtOnce)
{
    // The dialog writes its precision straight into this variable and calls back into the counter,
    // so both are declared before it and outlive it.
    int precision = 1;
    int repaints = 0;
    DzMarkerDialog dialog(stage.groups, precision, [&] { ++repaints; });
    EXPECT_EQ(dialog.windowTitle(), "Relative z marker");
    EXPECT_EQ(dialog.precisionBox()->value(), 1);
    EXPECT_EQ(dialog.relativeLengthEdit()->text(), "0");
    // Calls made while the dialog was being built are not counted; the next check is about one
    // change giving one repaint.
    repaints = 0;
    dialog.precisionBox()->setValue(3);
    EXPECT_EQ(precision, 3);
    EXPECT_EQ(repaints, 1);
    dialog.precisionBox()->setValue(12);
    EXPECT_EQ(precision, 10) << "at most ten decimals";
    // The height arrives as finished text and is shown unchanged, trailing zeros included.
    dialog.setRelativeLenght({{"Dz", "-1.500"}});
    EXPECT_EQ(dialog.relativeLengthEdit()->text(), "-1.500");
    dialog.setGroup("Roads");
    EXPECT_EQ(dialog.getGroupName(), "Roads");
}

TEST_F(MarkerDialogs, RenameIsOkOnlyThroughTheOkButtonAndTakesAtMost64Characters)
{
    RenameMarkerDialog dialog;
    EXPECT_EQ(dialog.getOperationResult(), RenameMarkerDialog::Cancel);
    dialog.setMarkerName("Pole");
    EXPECT_EQ(dialog.getMarkerName(), "Pole");
    dialog.nameEdit()->clear();
    // 70 typed characters against a limit of 64: the last six are refused.
    QTest::keyClicks(dialog.nameEdit(), QString(70, QLatin1Char('a')));
    EXPECT_EQ(dialog.getMarkerName().size(), 64);

    // exec() blocks in its own event loop, so the click is queued beforehand and runs once that
    // loop turns.
    QTimer::singleShot(0, &dialog, [&] { dialog.buttons()->button(QDialogButtonBox::Cancel)->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(dialog.getOperationResult(), RenameMarkerDialog::Cancel);

    QTimer::singleShot(0, &dialog, [&] { dialog.reject(); }); // closed by its frame
    dialog.exec();
    EXPECT_EQ(dialog.getOperationResult(), RenameMarkerDialog::Cancel);

    // Ok comes last, so the two Cancel results above cannot be hidden by an earlier acceptance.
    QTimer::singleShot(0, &dialog, [&] { dialog.buttons()->button(QDialogButtonBox::Ok)->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.getOperationResult(), RenameMarkerDialog::Ok);
}

TEST_F(MarkerDialogs, ADialogMovedComesBackWhereItWas)
{
    {
        // The inner block destroys the dialog before the settings are read. Events are processed
        // while it still lives, so that the pending move and resize reach it.
        CircleMarkerDialog dialog(stage.groups);
        dialog.show();
        dialog.setGeometry(140, 160, 300, 120);
        QCoreApplication::processEvents();
    }
    QSettings settings(PRODUCER_NAME, APP_NAME);
    EXPECT_EQ(settings.value("CircleMarkerDialogPos/X").toInt(), 140);
    EXPECT_EQ(settings.value("CircleMarkerDialogPos/W").toInt(), 300);
    EXPECT_FALSE(settings.contains("PointMarkerDialogPos/X")) << "each dialog under its own key";

    // A second object of the same class has only the saved settings to learn the place from.
    CircleMarkerDialog again(stage.groups);
    again.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again.geometry(), QRect(140, 160, 300, 120));
    PointMarkerDialog never(stage.groups);
    EXPECT_EQ(never.size(), QSize(230, 200)) << "a dialog never moved keeps its form size";
}
