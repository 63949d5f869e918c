/*
 * Checks the range dialog, the points info dialog and the table model of intensity ranges through
 * their public calls and the object names of their fields. setValues fills the two spin boxes,
 * pressOk confirms the dialog and hands back the text of the box that refused it, and the tests
 * then read the dialog's result and its texts. Bounds travel as text, so several tests pin the
 * exact form of that text, also under locales that write numbers differently.
 */
#include "PointsEdition/Dialogs/IntensityAddDialog.h"
#include "PointsEdition/Dialogs/PointsInfoDialog.h"
#include "PointsEdition/Dialogs/TableModelIntensity.h"
#include "PointsEdition/PointsInfo.h"
#include "support/UsersQLocale.h"
#include "support/ModalWatch.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Presses OK on the dialog and answers the information box it may show; returns its text.
// The box runs its own event loop: a timer of this call looks for it there, and goes with the
// call (a dialog that accepts at once shows no box, and nothing is left to fire later).
QString pressOk(IntensityAddDialog& dialog)
{
    QString shown;
    // The watch has to be in place before accept(): the box blocks that call until it is closed,
    // so no later line could answer it. Title and text are joined with a bar so that one
    // comparison covers both.
    ModalWatch look(QStringLiteral("the dialog's information box"), [&](QWidget* front) {
        if (auto* box = qobject_cast<QMessageBox*>(front)) {
            shown = box->windowTitle() + "|" + box->text();
            look.stop();
            box->accept();
        }
    }, 60000, 10);
    dialog.accept();
    return shown;
}
void setValues(IntensityAddDialog& dialog, double from, double to)
{
    // Both fields are found by object name; findChild returns null for a name the dialog does not
    // have, and the call through it would crash.
    dialog.findChild<QDoubleSpinBox*>("fromSpinBox")->setValue(from);
    dialog.findChild<QDoubleSpinBox*>("toSpinBox")->setValue(to);
}
} // namespace

TEST(TableModelIntensity, KeepsTextsAndAnswersItsEdges)
{
    TableModelIntensity model;
    EXPECT_TRUE(model.insertRows(0, 2));
    ASSERT_EQ(model.getSize(), 2);
    // A new row is not empty: its cells hold one space each, which the last line of the test meets
    // again.
    EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(), " ");
    EXPECT_TRUE(model.setData(model.index(0, 0), "12.5"));
    EXPECT_TRUE(model.setData(model.index(0, 1), "abc"));
    // Column 0 is the pair's first member and column 1 its second; "abc" is stored as well, so the
    // model does not check that a text is a number.
    EXPECT_EQ(model.getList().first(), qMakePair(QString("12.5"), QString("abc")));
    // Writing takes the edit role, the default of setData, and reading takes the display role;
    // each turns the other's role down.
    EXPECT_FALSE(model.setData(model.index(0, 1), "x", Qt::DisplayRole));
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::EditRole).isValid());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "To");
    EXPECT_FALSE(model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(model.flags(QModelIndex()), Qt::ItemIsEnabled);
    EXPECT_TRUE(model.removeRows(5, 1)); // past the end: nothing
    EXPECT_EQ(model.getSize(), 2);
    EXPECT_TRUE(model.removeRows(0, 1));
    EXPECT_EQ(model.getList(), QList<TableModelIntensity::Range>({{" ", " "}}));
}

TEST(IntensityAddDialog, AcceptsOnlyARangeFromLowToHigh)
{
    struct Case {
        const char* name;
        double from, to;
        bool acceptedAtOnce;
    };
    // Equal bounds form a valid range, so the rule is To >= From: -5 passes after -10, while -20
    // after -10 is refused.
    const Case cases[] = {{"equal", 5, 5, true}, {"reversed", 5, 3, false}, {"negative", -10, -5, true},
                          {"negative reversed", -10, -20, false}};
    for (const Case& c : cases) {
        IntensityAddDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), "Add range");
        setValues(dialog, c.from, c.to);
        const QString box = pressOk(dialog);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.acceptedAtOnce) << c.name;
        if (c.acceptedAtOnce) {
            EXPECT_TRUE(box.isEmpty()) << c.name;
            continue;
        }
        EXPECT_EQ(box, "Wrong range|Value \"To\" has to be equal to or higher than \"From\".") << c.name;
        EXPECT_EQ(dialog.getTo(), "0") << c.name;
        // To is now 0: 5 > 0 asks again, -10 <= 0 is accepted.
        const QString again = pressOk(dialog);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.from <= 0) << c.name;
        EXPECT_EQ(again.isEmpty(), c.from <= 0) << c.name;
    }
}

TEST(IntensityAddDialog, TextsAreClampedAndKeptToTheFieldsDecimals)
{
    IntensityAddDialog dialog;
    dialog.setFrom("1000000");
    // The field's upper limit takes over: 1000000 is cut to 999999.99, not refused.
    EXPECT_DOUBLE_EQ(dialog.findChild<QDoubleSpinBox*>("fromSpinBox")->value(), 999999.99);
    EXPECT_EQ(dialog.getFrom(), "999999.99") << "six significant digits made it 1e+06";
    dialog.setTo("12.5");
    EXPECT_EQ(dialog.getTo(), "12.5");
    // Text that is no number sets 0; the 12.5 set before is not kept.
    dialog.setTo("no number");
    EXPECT_EQ(dialog.getTo(), "0");
}

TEST(PointsInfoDialog, ShowsCountAndIntensities)
{
    PointsInfoDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Points Info");
    dialog.setInfo(PointsInfo());
    // setInfo only fills the fields; showing the dialog is left to its caller.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.findChild<QLineEdit*>("pointsCount")->text(), "0");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("minIntensity")->text(), "0");
    EXPECT_FALSE(dialog.findChild<QLineEdit*>("maxIntensity")->isEnabled());
}

// A bound typed in the desktop's form is kept as typed, to the field's two decimals: six
// significant digits made 12345.67 "12345.7", and the ranges table showed and read that.
TEST(IntensityAddDialog, TypedBoundsAreKeptAsTyped)
{
    struct Typed {
        const char* name;
        QLocale locale;
        const char* from;
        const char* to;
        const char* kept[2];
    };
    // The kept texts are the same in form for every locale: a dot for the decimals, no group
    // separators and no trailing zeros. Polish "12 345,67" becomes "12345.67", and "5" stays "5",
    // not "5.00".
    const Typed cases[] = {
        {"Polish", QLocale(QLocale::Polish, QLocale::Poland), "12 345,67", "999 999,99", {"12345.67", "999999.99"}},
        {"English", QLocale(QLocale::English, QLocale::UnitedStates), "12,345.67", "123456.78", {"12345.67", "123456.78"}},
        {"SwissGerman", QLocale(QLocale::German, QLocale::Switzerland), "-0.5", "5", {"-0.5", "5"}},
    };
    for (const Typed& c : cases) {
        // Declared before the dialogs because a widget takes the default locale when it is
        // constructed; it lasts to the end of the pass, so the second dialog below has the same
        // one.
        const vxtest::UsersQLocale users(c.locale);
        IntensityAddDialog dialog;
        dialog.show();
        dialog.activateWindow();
        // Keyboard focus needs an active window; without it the field would not get the focus, and
        // Tab could not take it away.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        const char* typed[2] = {c.from, c.to};
        const char* names[2] = {"fromSpinBox", "toSpinBox"};
        for (int i = 0; i < 2; ++i) {
            auto* field = dialog.findChild<QDoubleSpinBox*>(names[i]);
            field->setFocus(Qt::OtherFocusReason);
            // Selects the text already in the field, so that the typed text replaces it.
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, QString::fromUtf8(typed[i]));
            QTest::keyClick(field, Qt::Key_Tab); // the field left: its text is taken
            ASSERT_TRUE(QTest::qWaitFor([&] { return !field->hasFocus(); }, 10000)) << c.name;
        }
        EXPECT_EQ(dialog.getFrom(), c.kept[0]) << c.name;
        EXPECT_EQ(dialog.getTo(), c.kept[1]) << c.name;
        // What the ranges table keeps reads back to the same field value.
        IntensityAddDialog again;
        // The setters must read the dotted form whatever the locale: under Polish, where a comma
        // marks the decimals, "12345.67" still has to come back as 12345.67.
        again.setFrom(dialog.getFrom());
        again.setTo(dialog.getTo());
        EXPECT_EQ(again.getFrom(), c.kept[0]) << c.name;
        EXPECT_EQ(again.getTo(), c.kept[1]) << c.name;
    }
}
