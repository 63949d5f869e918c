// The "Distance" and "Area" windows offscreen: their forms, the texts they make of the tools'
// outputs, closing, and the place they keep in the user's settings (a private home).
#include "FunctionStack/Dialogs/Area2dDialog.h"
#include "FunctionStack/Dialogs/Distance3dDialog.h"

#include "Common/BaseClass.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The twelve output keys of the distance tool, which are also the names that dialog.field() takes.
// The loops below use the list both to reach the fields and to build a full output, so a new field
// is only covered once its key stands here.
const QStringList kDistanceKeys = {"startPointX", "startPointY", "startPointZ", "endPointX",   "endPointY",
                                   "endPointZ",   "deltaX",      "deltaY",      "deltaZ",      "slopeDistance",
                                   "horizontalDistance", "verticalDistance"};

// QSettings::remove() also drops the subkeys, so the bare key takes its /X, /Y, /W and /H with it.
void clearGeometry(const QString& key)
{
    QSettings settings(PRODUCER_NAME, APP_NAME);
    settings.remove(key);
}

// Writes the four parts under the same subkeys that storedGeometry() reads. Each helper opens its
// own QSettings, and within one process such objects see each other's changes at once, so no sync
// is needed between a write and the next read.
void storeGeometry(const QString& key, int x, int y, int w, int h)
{
    QSettings settings(PRODUCER_NAME, APP_NAME);
    settings.setValue(key + "/X", x);
    settings.setValue(key + "/Y", y);
    settings.setValue(key + "/W", w);
    settings.setValue(key + "/H", h);
}

// A missing part reads as 0, because toInt() on an invalid QVariant gives 0. A key with nothing
// stored therefore comes back as QRect(0, 0, 0, 0), which is what checkGeometryKept() compares
// with.
QRect storedGeometry(const QString& key)
{
    QSettings settings(PRODUCER_NAME, APP_NAME);
    return QRect(settings.value(key + "/X").toInt(), settings.value(key + "/Y").toInt(),
                 settings.value(key + "/W").toInt(), settings.value(key + "/H").toInt());
}

} // namespace

TEST(Distance3dDialog, HasItsFormWithTwelveReadOnlyFields)
{
    Distance3dDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Distance");
    // Equal minimum and maximum sizes make the window fixed, so a stored width or height cannot
    // change it.
    EXPECT_EQ(dialog.minimumSize(), QSize(430, 205));
    EXPECT_EQ(dialog.maximumSize(), QSize(430, 205));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    for (const QString& key : kDistanceKeys) {
        QLineEdit* field = dialog.field(key);
        // The assertion ends the test on an unknown key, before the null pointer is used in the
        // next lines.
        ASSERT_TRUE(field) << key.toStdString();
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_EQ(field->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        EXPECT_TRUE(field->text().isEmpty()) << "no value is shown before a point is picked";
    }
    EXPECT_EQ(dialog.field("startPointX")->minimumWidth(), 95);
    EXPECT_EQ(dialog.field("deltaX")->minimumWidth(), 95);
    QStringList labels;
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        labels << l->text();
    for (const char* text : {"Start point:", "End point:", "Delta:", "X:", "Y:", "Z:", "Slope distance:",
                             "Horizontal distance:", "Vertical distance:"})
        EXPECT_TRUE(labels.contains(text)) << text;
}

TEST(Distance3dDialog, ShowsThreeDecimalsWithDigitGroupsAndMetresAndEmptiesWhatIsMissing)
{
    Distance3dDialog dialog;
    // Three keys out of twelve: 1234567.3214 loses its fourth decimal, -12.5 is padded to three,
    // and a present 0.0 shows as "0.000". Zero and missing are thus told apart, since the keys
    // left out must give empty fields.
    dialog.distance3dOutput({{"startPointX", 1234567.3214}, {"startPointY", -12.5}, {"startPointZ", 0.0}});
    EXPECT_EQ(dialog.field("startPointX")->text(), "1 234 567.321");
    EXPECT_EQ(dialog.field("startPointY")->text(), "-12.500");
    EXPECT_EQ(dialog.field("startPointZ")->text(), "0.000");
    for (const char* key : {"endPointX", "deltaZ", "slopeDistance", "verticalDistance"})
        EXPECT_TRUE(dialog.field(key)->text().isEmpty()) << key;

    FunctionOutputValues all;
    // One value under all the keys shows where the unit goes: the three distances end in " m",
    // while a coordinate or a delta such as deltaY is the bare number.
    for (const QString& key : kDistanceKeys)
        all.insert(key, 2500.25);
    dialog.distance3dOutput(all);
    EXPECT_EQ(dialog.field("deltaY")->text(), "2 500.250");
    EXPECT_EQ(dialog.field("slopeDistance")->text(), "2 500.250 m");
    EXPECT_EQ(dialog.field("horizontalDistance")->text(), "2 500.250 m");
    EXPECT_EQ(dialog.field("verticalDistance")->text(), "2 500.250 m");

    // A restart publishes nothing: every field empties.
    dialog.distance3dOutput({});
    for (const QString& key : kDistanceKeys)
        EXPECT_TRUE(dialog.field(key)->text().isEmpty()) << key.toStdString();
}

TEST(Area2dDialog, HasItsFormAndShowsZeroFromTheStart)
{
    Area2dDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Area");
    EXPECT_EQ(dialog.minimumSize(), QSize(234, 56));
    EXPECT_EQ(dialog.maximumSize(), QSize(234, 56));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    ASSERT_TRUE(dialog.findChild<QLabel*>("label"));
    EXPECT_EQ(dialog.findChild<QLabel*>("label")->text(), "Area:");
    EXPECT_TRUE(dialog.areaField()->isReadOnly());
    // Before any output the field already reads zero, unlike the distance fields, which start
    // empty. The superscript two is given by its code point, so the expected text does not depend
    // on the encoding of this source.
    EXPECT_EQ(dialog.areaField()->text(), QString("0.00 m") + QChar(0x00B2));
}

TEST(Area2dDialog, ShowsTwoDecimalsWithDigitGroupsAndZeroWhenClosed)
{
    Area2dDialog dialog;
    dialog.area2dOutput({{"area", 1234567.0}});
    EXPECT_EQ(dialog.areaField()->text(), QString("1 234 567.00 m") + QChar(0x00B2));
    // 0.004 is less than half of the last shown decimal, so it rounds to "0.00" with its unit. An
    // output without the key, as in the next step, gives an empty field instead.
    dialog.area2dOutput({{"area", 0.004}});
    EXPECT_EQ(dialog.areaField()->text(), QString("0.00 m") + QChar(0x00B2));
    dialog.area2dOutput({});
    EXPECT_TRUE(dialog.areaField()->text().isEmpty());

    // A value other than zero goes in first, so that the "0.00" read after reject() can come only
    // from the closing.
    dialog.area2dOutput({{"area", 12.0}});
    dialog.show();
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.reject();
    EXPECT_EQ(rejected.size(), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.areaField()->text(), QString("0.00 m") + QChar(0x00B2));
}

// The counterpart of the area window: closing it through the same reject() leaves the last text in
// place instead of resetting it.
TEST(MeasureDialogs, DistanceWindowClosedKeepsItsFields)
{
    Distance3dDialog dialog;
    dialog.distance3dOutput({{"slopeDistance", 3.0}});
    dialog.show();
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.reject();
    EXPECT_EQ(rejected.size(), 1);
    EXPECT_EQ(dialog.field("slopeDistance")->text(), "3.000 m");
}

// Runs one dialog type through its stored place: nothing kept, a kept place partly off the screen,
// a move that is kept, and a garbled entry. The key must be the one the dialog itself uses,
// otherwise the comparison after hide() fails. The settings are cleared at the start and at the
// end, so one run leaves nothing for the next.
template <class Dialog>
void checkGeometryKept(const QString& key)
{
    {
        clearGeometry(key);
        Dialog dialog;
        EXPECT_EQ(storedGeometry(key), QRect(0, 0, 0, 0)) << "nothing written before it shows";
    }
    // Kept partly off the screen, larger than the window's fixed size: it opens whole on the
    // screen, at its own size.
    storeGeometry(key, -40, 120, 500, 300);
    // The available area leaves out panels and docks, so its left edge need not be 0. The checks
    // compare with it rather than with a fixed number.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        Dialog dialog;
        dialog.show();
        // Showing and moving a window posts events. They are handled here so that the geometry
        // read next is the settled one.
        QCoreApplication::processEvents();
        // The stored X of -40 lies off the screen and is corrected to its left edge, whereas the Y
        // of 120 already fits and is kept. The left edge is checked on the frame, the top on the
        // area inside it.
        EXPECT_EQ(dialog.frameGeometry().left(), screen.left()) << "brought onto the screen";
        EXPECT_EQ(dialog.geometry().top(), 120);
        EXPECT_TRUE(screen.contains(dialog.frameGeometry()));
        // move() places the frame, while the rectangle expected in the settings is geometry(), the
        // area without the frame. Hence the comparison with dialog.geometry() and not with the
        // numbers 300 and 200.
        dialog.move(300, 200);
        QCoreApplication::processEvents();
        dialog.hide();
        EXPECT_EQ(storedGeometry(key), dialog.geometry()) << "kept as it was hidden";
    }
    // A new object, so the position can reach it only through the settings.
    Dialog again;
    again.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again.geometry().topLeft(), storedGeometry(key).topLeft()) << "back where it was moved";
    again.hide();

    // A kept place with a part that is no number (a garbled settings file) is no place: the
    // window opens as with nothing kept, never at 0 or at the other parts.
    clearGeometry(key);
    // The place where the window opens with nothing kept, taken as the reference for the garbled
    // entry below.
    QRect fresh;
    {
        Dialog dialog;
        dialog.show();
        QCoreApplication::processEvents();
        fresh = dialog.geometry();
    }
    storeGeometry(key, 300, 400, 500, 300);
    // Only X is spoilt; Y, W and H stay valid. Since "abc" converts to 0, a reader that skipped
    // the conversion check would open the window at 0, 400, which the comparison with the
    // reference place catches.
    QSettings(PRODUCER_NAME, APP_NAME).setValue(key + "/X", "abc");
    {
        Dialog dialog;
        dialog.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.geometry(), fresh);
    }
    clearGeometry(key);
}

TEST(MeasureDialogs, KeepTheirGeometryInTheUsersSettings)
{
    // Each window has its own key, so moving one does not move the other.
    checkGeometryKept<Distance3dDialog>("Distance3dDialogPos");
    checkGeometryKept<Area2dDialog>("Area2dDialogPos");
}
