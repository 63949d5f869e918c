/*
 * Drives the text edit dialog without showing it: child widgets are looked up by object name,
 * clicked or typed into, and the signals that follow are compared with the input. Reports collects
 * settingsChanged and has to be connected before the clicks it is meant to count. Colours and
 * fonts come from functions handed to setPickers, so no modal window holds up a test.
 */
#include "Documents/Dialogs/PageTextEditDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// What settingsChanged reported, in order.
struct Reports {
    // The lambda captures this, so a connected Reports must stay at its address: a copy would
    // receive nothing.
    explicit Reports(PageTextEditDialog& dialog)
    {
        QObject::connect(&dialog, &PageTextEditDialog::settingsChanged, [this](bool custom, ItemsSettings& s) {
            flags << custom;
            // The list stores a copy, so a later change to the dialog's settings leaves earlier
            // entries as they were.
            settings << s;
        });
    }
    int size() const { return int(flags.size()); }
    QList<bool> flags;
    QList<ItemsSettings> settings;
};
} // namespace

TEST(PageTextEditDialog, CustomPropertiesShowOnlyWhileCheckedAndReportAtOnce)
{
    ItemsSettings settings;
    PageTextEditDialog dialog(false, settings, "Old");
    EXPECT_EQ(dialog.windowTitle(), QString("Text edit"));
    EXPECT_EQ(dialog.getPageText(), QString("Old"));
    auto* box = dialog.findChild<QGroupBox*>("customBox");
    auto* check = dialog.findChild<QCheckBox*>("customParamsCB");
    ASSERT_TRUE(box && check);
    // The dialog is never shown, so isVisible() would be false in either state; isVisibleTo asks
    // whether the box would appear with the dialog.
    EXPECT_FALSE(box->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.height(), dialog.minDialogHeight);
    EXPECT_EQ(dialog.dialogHeight - dialog.minDialogHeight, 198);

    Reports changed(dialog);
    check->click();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_TRUE(changed.flags[0]);
    EXPECT_TRUE(box->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.height(), dialog.dialogHeight);
    check->click();
    EXPECT_FALSE(changed.flags[1]);
    EXPECT_EQ(dialog.height(), dialog.minDialogHeight);
}

TEST(PageTextEditDialog, EveryKeystrokeIsReportedButNotTheInitialText)
{
    PageTextEditDialog dialog(true, ItemsSettings(), "x");
    QSignalSpy texts(&dialog, &PageTextEditDialog::textChanged);
    auto* edit = dialog.findChild<QLineEdit*>("textEdit");
    ASSERT_TRUE(edit);
    // Two characters give two signals, and the second carries the whole text, not just the new
    // letter.
    QTest::keyClicks(edit, "ab");
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1][0].toString(), QString("xab"));
    EXPECT_EQ(dialog.height(), dialog.dialogHeight);
}

TEST(PageTextEditDialog, ColoursFontAndMaskGoIntoTheDialogsCopy)
{
    ItemsSettings settings;
    settings.textMask = true;
    PageTextEditDialog dialog(true, settings);
    QColor next(255, 0, 0);
    QFont chosenFont("DejaVu Serif", 14);
    bool fontAccepted = true;
    // Both pickers capture by reference, so assigning next or fontAccepted later decides what the
    // following click gets.
    dialog.setPickers([&](const QColor&, QWidget*) { return next; },
                      [&](const QFont&, QWidget*, QFont& chosen) {
                          chosen = chosenFont;
                          return fontAccepted;
                      });
    Reports changed(dialog);
    auto* textColor = dialog.findChild<QPushButton*>("textColorButton");
    textColor->click();
    EXPECT_EQ(textColor->styleSheet(), QString("* { background-color: rgb(255,0,0) } "));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.settings[0].textColor, next);
    textColor->click(); // the same colour again
    // An invalid colour means cancelled; neither this nor the repeated red adds a report, so the
    // count stays at 1.
    next = QColor(); // a cancelled dialog
    dialog.findChild<QPushButton*>("bckgColorButton")->click();
    EXPECT_EQ(changed.size(), 1);

    auto* font = dialog.findChild<QPushButton*>("fontButton");
    font->click();
    EXPECT_EQ(font->text(), chosenFont.family() + ",14");
    EXPECT_EQ(changed.size(), 2);
    // The picker still fills in chosen but returns false, and the return value decides: no third
    // report.
    fontAccepted = false;
    font->click();
    EXPECT_EQ(changed.size(), 2);

    auto* mask = dialog.findChild<QCheckBox*>("maskEnabledCB");
    // The mask started as true, so one click turns it off.
    mask->click();
    ASSERT_EQ(changed.size(), 3);
    EXPECT_FALSE(changed.settings[2].textMask);
}
