// The zoom-to-scale dialog offscreen: its form, the scale it shows and what OK asks for.
#include "FunctionStack/Dialogs/ZoomToScaleDialog.h"
#include "Widgets/NumberFieldMark.h"
#include "support/UsersQLocale.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

TEST(ZoomToScaleDialog, HasItsForm)
{
    ZoomToScaleDialog dialog;
    EXPECT_EQ(dialog.objectName(), "ZoomToScaleDialog");
    EXPECT_EQ(dialog.windowTitle(), "Zoom to scale");
    EXPECT_EQ(dialog.size(), QSize(290, 80));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    auto* label = dialog.findChild<QLabel*>("label");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Scale (meter per pixel):");
    ASSERT_TRUE(dialog.findChild<QLineEdit*>("editScale"));
    auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_TRUE(box);
    // Equality, not a flag test: a second standard button, such as Cancel, would fail here.
    EXPECT_EQ(box->standardButtons(), QDialogButtonBox::Ok);
}

TEST(ZoomToScaleDialog, ShowsTheToolsScaleWithThreeDecimals)
{
    ZoomToScaleDialog dialog;
    // 0.04999 rounds up to "0.050" at three decimals. The field also takes a scale of 0.0 from the
    // tool and shows it, although a typed zero is refused on OK.
    dialog.zoomToScaleOutput({{"scale", 0.04999}});
    EXPECT_EQ(dialog.scaleEdit()->text(), "0.050");
    dialog.zoomToScaleOutput({{"scale", 0.0}});
    EXPECT_EQ(dialog.scaleEdit()->text(), "0.000");
    dialog.zoomToScaleOutput({{"scale", 1234.5}});
    EXPECT_EQ(dialog.scaleEdit()->text(), "1 234.500");
}

// One row for the test of the OK button: what is typed and what must come of it. The 0 in emitted
// can mark a refusal because no accepted scale is 0 or less.
struct Typed {
    const char* name;
    const char* text;
    double emitted; // 0: refused
    // A part of the tooltip that names the reason. It stays empty in an accepted row, where the
    // test does not read it.
    const char* why;
};

// Takes its rows from kTyped, one test for each.
class ZoomToScaleAccept : public ::testing::TestWithParam<Typed> {};

// OK on a scale closes the dialog and asks for it; on anything else the dialog stays open, its
// field marked with the reason, and asks for nothing.
TEST_P(ZoomToScaleAccept, AsksOnlyForAPositiveScaleAndRefusesTheRestAtTheField)
{
    ZoomToScaleDialog dialog;
    // The dialog has to be visible first, or the checks that it closed or stayed open would prove
    // nothing.
    dialog.show();
    QSignalSpy zoom(&dialog, &ZoomToScaleDialog::zoomToScale);
    dialog.scaleEdit()->setText(GetParam().text);
    // click() runs the connected slots before it returns, so the result, the spy and the mark can
    // be read straight afterwards without an event loop.
    dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    if (GetParam().emitted > 0.0) {
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
        ASSERT_EQ(zoom.size(), 1);
        // The first index picks the emission, the second its argument, which the spy holds as a
        // QVariant.
        EXPECT_DOUBLE_EQ(zoom[0][0].toDouble(), GetParam().emitted);
        EXPECT_FALSE(NumberFieldMark::isRefused(dialog.scaleEdit()));
    } else {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(zoom.size(), 0);
        EXPECT_TRUE(NumberFieldMark::isRefused(dialog.scaleEdit()));
        EXPECT_TRUE(dialog.scaleEdit()->toolTip().contains(GetParam().why))
            << dialog.scaleEdit()->toolTip().toStdString();
    }
}

// Two kinds of refusal are told apart: text that gives no number, and a number that is not above
// 0. The first column becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
const Typed kTyped[] = {
    {"Scale", "0.050", 0.05, ""},
    {"Empty", "", 0.0, "is not a number"},
    {"Text", "abc", 0.0, "is not a number"},
    {"Zero", "0", 0.0, "above 0"},
    {"Negative", "-1", 0.0, "above 0"},
};

// Without the name generator the tests would be numbered; with it one reads All/ZoomToScaleAccept
// and ends in /Empty or /Zero.
INSTANTIATE_TEST_SUITE_P(All, ZoomToScaleAccept, ::testing::ValuesIn(kTyped),
                         [](const auto& i) { return std::string(i.param.name); });

// The field shows "0.050"; a Polish or German user types "0,5" or "1 000,5" and means a scale.
TEST(ZoomToScaleDialog, AScaleTypedInTheUsersOwnWayIsAScale)
{
    // Polish appears with both a comma and a dot, because the dialog itself shows a dot and the
    // user may keep it. " 2 " covers blanks around the number, and "1 000,5" a group space
    // together with a decimal comma, giving 1000.5.
    const struct {
        QLocale::Language language;
        const char* text;
        double scale;
    } cases[] = {{QLocale::Polish, "0,5", 0.5},   {QLocale::Polish, "0.5", 0.5}, {QLocale::German, "0,25", 0.25},
                 {QLocale::German, " 2 ", 2.0},   {QLocale::English, "0.5", 0.5},
                 {QLocale::Polish, "1 000,5", 1000.5}};
    for (const auto& c : cases) {
        // All the cases share one test, so a failure needs the typed text beside it to be told
        // from the others.
        SCOPED_TRACE(c.text);
        // Declared before the dialog, so it is in place both while the dialog is built and when OK
        // reads the text, and it is destroyed after the dialog at the end of each round.
        const vxtest::UsersQLocale users{QLocale(c.language)};
        ZoomToScaleDialog dialog;
        dialog.show();
        QSignalSpy zoom(&dialog, &ZoomToScaleDialog::zoomToScale);
        dialog.scaleEdit()->setText(c.text);
        dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        // The assertion guards the indexing below. When it fails it ends the whole test, so the
        // remaining cases are not run.
        ASSERT_EQ(zoom.size(), 1);
        EXPECT_DOUBLE_EQ(zoom[0][0].toDouble(), c.scale);
    }
}

} // namespace
