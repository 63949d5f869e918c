// The palette editor: the density-mode reader's messages, the table read back (a colour
// cell of fewer than three numbers keeps its colour; values keep five digits), the
// colour dialog on the colour column only, and a scheme that cannot be written.
#include "DisplayOptions/Dialogs/PaletteEditor.h"
#include "DisplayDialogsFakes.h"

#include "Settings/ViewerState.h"

#include <QFile>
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
    EXPECT_DOUBLE_EQ(e.data()[1].getValue(), 98765.0) << "five digits, as the table shows them";

    // Only the colour column opens the colour dialog; a cancelled one keeps the numbers.
    editor.cellDblClick(0, 0);
    EXPECT_TRUE(dialogs.asked.isEmpty());
    dialogs.colors << QColor(1, 2, 3);
    editor.cellDblClick(1, 1);
    EXPECT_EQ(editor.table()->item(1, 1)->text(), "1 2 3");
    EXPECT_EQ(editor.currentColors().data()[1].getColor(), rgba8(1, 2, 3, 255));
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
