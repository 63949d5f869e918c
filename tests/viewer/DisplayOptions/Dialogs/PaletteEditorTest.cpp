// The palette editor: the density-mode reader's messages, the table read back (a colour
// cell of fewer than three numbers keeps its colour; a value cell as shown keeps its value,
// a typed one is read with "." or in the user's way), the scheme file after OK under a
// decimal comma, the colour dialog on the colour column only, and a scheme that cannot be
// written.
#include "DisplayOptions/Dialogs/PaletteEditor.h"
#include "DisplayDialogsFakes.h"

#include "Settings/ViewerState.h"
#include "support/NumberLocale.h"
#include "support/UsersQLocale.h"

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QString writeScheme(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

colorEntries twoEntries()
{
    colorEntries p;
    p.Add(colorEntry("low", rgba8(10, 20, 30, 255), true, 1.234567));
    p.Add(colorEntry("high", rgba8(200, 100, 0, 255), false, 98765.4321));
    return p;
}
} // namespace

TEST(PaletteEditor, DensityReaderTellsAnEmptyPaletteAndADecimalCommaOnce)
{
    QTemporaryDir dir;
    ScriptedDisplayDialogs dialogs;
    const QString comma = writeScheme(dir, "comma.cls", "a 0 1 2 3 V 1,5\nb 1 4 5 6 V 2,5\n");
    paletteeditor editor(dialogs, nullptr, comma);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Error...|Error while converting text to number inside of " + comma));
    EXPECT_EQ(appstate.config.densityColors.size(), 2);
    EXPECT_EQ(editor.table()->rowCount(), 2);

    dialogs.messages.clear();
    editor.ColorSchemeFromFile(dir.filePath("none.cls"));
    EXPECT_EQ(dialogs.messages, QStringList({"Error...|Unable to load density colors from " + dir.filePath("none.cls")}));
}

TEST(PaletteEditor, TableEditsApplyAndAShortColourCellKeepsItsColour)
{
    ScriptedDisplayDialogs dialogs;
    paletteeditor editor(dialogs);
    editor.showToDisplaySettings();
    editor.setColors(twoEntries());
    QSignalSpy applied(&editor, &paletteeditor::publishUpdatedColors_Apply);

    editor.table()->item(0, 1)->setText("7 8");
    ASSERT_EQ(applied.size(), 1);
    const colorEntries e = applied[0][0].value<colorEntries>();
    EXPECT_EQ(e.data()[0].getColor(), rgba8(10, 20, 30, 255));
    EXPECT_FALSE(e.data()[1].getVisible()) << "visibility carried through";
    EXPECT_DOUBLE_EQ(e.data()[1].getValue(), 98765.4321) << "not only the five digits the table shows";

    // Only the colour column opens the colour dialog; a cancelled one keeps the numbers.
    editor.cellDblClick(0, 0);
    EXPECT_TRUE(dialogs.asked.isEmpty());
    dialogs.colors << QColor(1, 2, 3);
    editor.cellDblClick(1, 1);
    EXPECT_EQ(editor.table()->item(1, 1)->text(), "1 2 3");
    EXPECT_EQ(editor.currentColors().data()[1].getColor(), rgba8(1, 2, 3, 255));
}

TEST(PaletteEditor, TypedValuesAreReadWithAPointOrInTheUsersWay)
{
    const vxtest::UsersQLocale polish(QLocale(QLocale::Polish, QLocale::Poland));
    ScriptedDisplayDialogs dialogs;
    paletteeditor editor(dialogs);
    editor.showToDisplaySettings();
    editor.setColors(twoEntries());
    const struct {
        const char* typed;
        double value;
    } cases[] = {{"0,5", 0.5}, {"2.5", 2.5}, {" 1e3 ", 1000.0}, {"abc", 1000.0}, {"", 1000.0}};
    for (const auto& c : cases) {
        editor.table()->item(0, 3)->setText(c.typed);
        EXPECT_DOUBLE_EQ(editor.currentColors().data()[0].getValue(), c.value)
            << "\"" << c.typed << "\" (text that is no number keeps the value)";
    }
    EXPECT_DOUBLE_EQ(editor.currentColors().data()[1].getValue(), 98765.4321);
}

// Tools > Create density map > Edit Palette > OK rewrites the scheme file from the table: on a
// Polish desktop (Qt sets the C library's numbers to a decimal comma) it once wrote
// 0.5 / 0.75 / 0.9 / 1.25 as 0 / 0 / 0 / 1, for good.
TEST(PaletteEditor, TheSchemeFileAfterOkHoldsItsValuesUnderADecimalComma)
{
    vxtest::DecimalCommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << comma.why();
    const vxtest::UsersQLocale polish(QLocale(QLocale::Polish, QLocale::Poland));
    QTemporaryDir dir;
    ScriptedDisplayDialogs dialogs;
    const QByteArray scheme = "Low 0 255 0 0 V 0.5\nBelow 1 255 128 0 V 0.75\nNear 2 255 255 0 V 0.9\n"
                              "Required 3 0 255 0 V 1.25\nDense 4 0 0 255 V 12.3457\n";
    const QString path = writeScheme(dir, "High.cls", scheme);
    paletteeditor editor(dialogs, nullptr, path);
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
    editor.findChild<QPushButton*>("btnOK")->click();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), scheme.toStdString());
    ASSERT_EQ(appstate.config.densityColors.size(), 5);
    EXPECT_DOUBLE_EQ(appstate.config.densityColors.data()[3].getValue(), 1.25);
}

TEST(PaletteEditor, ASchemeThatCannotBeWrittenIsToldAndNotAnnounced)
{
    QTemporaryDir dir;
    ScriptedDisplayDialogs dialogs;
    paletteeditor editor(dialogs);
    editor.showToDisplaySettings();
    editor.setColors(twoEntries());
    QSignalSpy announced(&editor, &paletteeditor::publishNewPaletteFile);

    const QString bad = dir.filePath("no/such/folder/x.cls");
    dialogs.files << bad;
    editor.saveColorScheme();
    EXPECT_EQ(announced.size(), 0);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(bad)) << dialogs.messages[0].toStdString();

    const QString good = dir.filePath("x.cls");
    dialogs.files << good;
    editor.saveColorScheme();
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0][0].toString(), good);
}
