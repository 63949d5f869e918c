// The hot-keys dialog over a temporary data directory: start-up from last.info, the layout
// files' bytes, key presses reaching their commands, and the row and layout flows.
#include "../Commands/FakeCommandTargets.h"
#include "Commands/CommandCatalogue.h"
#include "ScriptedShortcutPrompts.h"
#include "Shortcuts/CmdShortcut.h"
#include "Shortcuts/ShortcutEditMenu.h"
#include "Shortcuts/ShortcutMainMenu.h"
#include "Shortcuts/TableModelShortcuts.h"
#include "Widgets/SaveComboBox.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A missing file gives a marker instead of an empty array, so a comparison can tell it from a file
// that exists and is empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces the whole content. The file is closed when the helper returns, so the code under test
// sees all the bytes. A failed ASSERT_TRUE leaves only this helper, and the calling test runs on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A menu is a local of the test body, so it is destroyed before the window and the prompts it was
// given. targets is not passed to the menu, yet the calls its commands make are recorded there, so
// the fixture has to hold one while shortcuts fire.
class ShortcutMainMenuTest : public ::testing::Test {
protected:
    // Ends in a slash, so that file names can be appended directly.
    QString layoutsDir() const { return home.path() + "/Layouts/HotKeys/"; }
    // Each call builds a new menu over the same home directory, so files written before it, or
    // left by an earlier menu, decide what it loads.
    std::unique_ptr<ShortcutMainMenu> start()
    {
        return std::make_unique<ShortcutMainMenu>(&window, home.path(), prompts, makeCommandCatalogue());
    }
    // Lists the rows from the top as "key=command". A parameter follows after a bar, as in
    // "Ctrl+1=Markers.Point|Pole;Poles"; without one there is no bar, as in "F5=Tools.Help".
    QStringList rows(const ShortcutMainMenu& menu) const
    {
        QStringList texts;
        for (const auto& pair : menu.getCurrentHotKeys())
            texts << pair.first + "=" + pair.second;
        return texts;
    }
    QShortcut* shortcutAt(const ShortcutMainMenu& menu, int row) const
    {
        return menu.model()->dataShortcut(menu.model()->index(row, 0));
    }
    // viewRow counts rows in the view's own model, not in menu.model(). Any earlier selection is
    // replaced, so exactly one row is the target of a following edit.
    void select(ShortcutMainMenu& menu, int viewRow)
    {
        menu.view()->selectionModel()->select(menu.view()->model()->index(viewRow, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QTemporaryDir home;
    QWidget window;
    FakeCommandTargets targets;
    ScriptedShortcutPrompts prompts;
};

} // namespace

TEST_F(ShortcutMainMenuTest, RegistersTheCatalogueInItsFixedOrder)
{
    const auto menu = start();
    const QList<CmdShortcut*> functions = menu->getFunctions();
    // This stops the test when the size is wrong, because the loop below indexes functions up to
    // kCommandCatalogueSize.
    ASSERT_EQ(functions.size(), kCommandCatalogueSize);
    // The position in this list is the number stored in layout files: "F5|24|" means Tools.Help
    // and "Ctrl+1|35|..." means Markers.Point. Inserting or reordering commands would make saved
    // layouts run other commands, so the order is checked entry by entry.
    const QStringList expected = {
        "Edit.SelectLayout", "Section.Move", "View.ClippingBox", "Section.Line", "Edit.SettingsDialog",
        "Edit.OverLine", "Edit.UnderLine", "Edit.Rectangle2P", "Edit.Shape", "Edit.Undo", "Edit.Redo",
        "Project.New", "Project.Open", "Project.Save", "Project.SaveAs", "Project.Export", "Data.OpenPointCloud",
        "Data.OpenRaster", "Data.OpenWMS", "Tools.CoordinateSystemDialog", "Measure.Distance", "Measure.Area2D",
        "Section.Poly", "Tools.Exit", "Tools.Help", "View.SplitHz", "View.SplitV", "View.Camera",
        "Tools.CreateDensityMapDialog", "Tools.ClearCache", "Tools.SettingsDialog", "Project.ManagerDialog",
        "Tools.DisplayOptionsDialog", "Tools.PropertyInspector", "Markers.Line", "Markers.Point",
        "Markers.RelativeZ", "Markers.Shape", "Markers.Rename", "Markers.DeleteMarker", "Markers.DeleteAll",
        "Markers.Sort", "Markers.Open", "Markers.SaveAll", "Data.PointsFromServer", "View.CenterActiveOnClick",
        "Snap.Toggle", "Document.AltitudePoint", "Document.DistanceV", "Document.DistanceHz", "Document.Distance",
        "Document.LineSolid", "Document.LineDotted", "Document.Angle3Points", "Document.AngleToVPlane",
        "Document.AngleToHzPlane", "Document.Angle2Vectors", "Document.Text", "Document.EditText",
        "Document.MoveText", "Document.DeleteItem", "Document.Clear", "Document.MovePage", "Document.ResetPage",
        "Document.Export", "View.ClassOff", "View.ClassOn", "View.ClassToggle", "View.Move", "Markers.Circle",
        "Tools.RebuildModel", "Edit.Corridor", "Section.Manager", "Tools.DisplayModeDialog", "Tools.HotKeysDialog",
        "Tools.RectInfo", "Tools.ShapeInfo", "Tools.ToggleDocks", "Data.SaveAllPointClouds", "View.AutoSplitView",
        "Mission.ShowDataOnTrajectoryPoint", "Mission.SendCoords"};
    for (int i = 0; i < kCommandCatalogueSize; ++i)
        EXPECT_EQ(functions[i]->getName(), expected[i]) << "index " << i;
    EXPECT_EQ(menu->getCategoriesMap().keys(),
              QList<CmdCategory>({Cmd_All, Cmd_Measure, Cmd_Section, Cmd_Markers, Cmd_Document, Cmd_Data, Cmd_Edit,
                                  Cmd_Project, Cmd_Mission, Cmd_View, Cmd_Snap, Cmd_Tools}));
}

TEST_F(ShortcutMainMenuTest, FirstStartMakesTheDirectoriesAndStartsEmpty)
{
    const auto menu = start();
    EXPECT_TRUE(QDir(layoutsDir()).exists());
    // No layout file stands behind "Default", so the file name is just the directory.
    EXPECT_EQ(menu->getFileName(), layoutsDir());
    EXPECT_EQ(menu->layouts()->getItems(), QStringList({"Default"}));
    EXPECT_EQ(menu->currentLayout(), "Default");
    EXPECT_EQ(menu->model()->getSize(), 0);
    // isHidden() is asked because the window is never shown: isVisible() would be false for the
    // label whether or not it had been hidden.
    EXPECT_TRUE(menu->unsavedLabel()->isHidden());
    EXPECT_FALSE(menu->editButton()->isEnabled());
}

TEST_F(ShortcutMainMenuTest, StartLoadsTheLayoutNamedInLastInfoAndKeepsIt)
{
    QDir().mkpath(layoutsDir());
    // Only the first two lines are usable. The third has no key, the fourth names command 99 while
    // the catalogue ends at 81, and the last lacks its second bar. Each bad line is skipped by
    // itself and the good ones still load.
    writeAll(layoutsDir() + "Survey.dat", "F5|24|\r\nCtrl+1|35|Pole;Poles\r\n|3|\r\nF8|99|\r\nF9|2\r\n");
    writeAll(layoutsDir() + "last.info", "Survey");
    {
        // The inner scope ends this menu before last.info is read back, so the check also covers
        // whatever its destruction does to the file.
        const auto menu = start();
        EXPECT_EQ(menu->currentLayout(), "Survey");
        // Each line goes to the top: the model holds the file's lines reversed.
        EXPECT_EQ(rows(*menu), QStringList({"Ctrl+1=Markers.Point|Pole;Poles", "F5=Tools.Help"}));
        EXPECT_TRUE(menu->unsavedLabel()->isHidden());
    }
    // last.info stays, so the next start loads the layout again.
    EXPECT_EQ(readAll(layoutsDir() + "last.info"), QByteArray("Survey"));
    const auto again = start();
    EXPECT_EQ(again->model()->getSize(), 2);
}

TEST_F(ShortcutMainMenuTest, LastInfoNamingNoLayoutSelectsNothing)
{
    QDir().mkpath(layoutsDir());
    writeAll(layoutsDir() + "last.info", "Gone");
    const auto menu = start();
    // The name is not in the list, so no entry is selected, not even "Default"; -1 is the index
    // for that.
    EXPECT_EQ(menu->layouts()->getLastItemIndex(), -1);
    EXPECT_EQ(menu->model()->getSize(), 0);
}

TEST_F(ShortcutMainMenuTest, LayoutsAreListedNewestFirstAfterDefault)
{
    QDir().mkpath(layoutsDir());
    writeAll(layoutsDir() + "Old.dat", "");
    {
        // setFileTime() needs an open file, and ReadWrite opens it without emptying it. Setting
        // the time two days back keeps the two files apart even where file times are coarse.
        QFile old(layoutsDir() + "Old.dat");
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        old.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime);
    }
    writeAll(layoutsDir() + "New.dat", "");
    const auto menu = start();
    EXPECT_EQ(menu->layouts()->getItems(), QStringList({"Default", "New", "Old"}));
}

TEST_F(ShortcutMainMenuTest, SavingWritesTheRowsFromTheTopAndAReadAndSaveReversesThem)
{
    QDir().mkpath(layoutsDir());
    writeAll(layoutsDir() + "Survey.dat", "F5|24|\r\nCtrl+1|35|Pole;Poles\r\n");
    writeAll(layoutsDir() + "last.info", "Survey");
    const auto menu = start();
    // Reading puts F5 in first and then Ctrl+1 above it; writing goes from the top, so Ctrl+1
    // comes out first. A second read and save would restore the old order. A layout that has a
    // name is saved without a question.
    menu->saveSlot();
    EXPECT_EQ(readAll(layoutsDir() + "Survey.dat"), QByteArray("Ctrl+1|35|Pole;Poles\r\nF5|24|\r\n"));
    EXPECT_TRUE(prompts.questions.isEmpty());
}

TEST_F(ShortcutMainMenuTest, KeyRunsItsCommandWithItsOwnParameter)
{
    const auto menu = start();
    // Both class parameters below begin with 1, so the entry with that key is made before any
    // shortcut fires.
    targets.views[1] = {};
    menu->addEntry("F5", "View.ClassOff", "1;C;2");
    menu->addEntry("F6", "View.ClassOn", "1;C;7");
    menu->addEntry("F7", "Tools.Help", "");
    EXPECT_FALSE(menu->unsavedLabel()->isHidden());
    // Every addEntry() here puts its row on top, so F5, added first, has moved down to row 2.
    // Emitting activated() directly runs the command without a focused window or a real key press.
    emit shortcutAt(*menu, 2)->activated();  // F5
    emit shortcutAt(*menu, 1)->activated();  // F6
    emit shortcutAt(*menu, 0)->activated();  // F7
    // The recorded calls show that each key used its own parameter: switching 2 off leaves nothing
    // after "cloudClasses 1 ", and switching 7 on leaves 7.
    EXPECT_EQ(targets.calls, QStringList({"cloudClasses 1 ", "cloudClasses 1 7", "op HelpIndex"}));
    // Removed rows run nothing any more.
    menu->clearHotKeys();
    EXPECT_EQ(menu->model()->getSize(), 0);
    // The QShortcut objects live below the window, so clearing the rows alone would leave the keys
    // active. They must be gone at once: an object waiting for deleteLater() would still be found
    // here.
    EXPECT_TRUE(window.findChildren<QShortcut*>().isEmpty());
}

TEST_F(ShortcutMainMenuTest, SaveOfDefaultAsksForANameAndSaveAsRefusesPaths)
{
    const auto menu = start();
    menu->addEntry("F7", "Tools.Help", "");
    // Answers are queued before the call, because the question is asked and answered inside
    // saveSlot().
    prompts.texts.enqueue(QString("../escape"));
    menu->saveSlot();
    EXPECT_EQ(prompts.questions, QStringList({"Add layout"}));
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(menu->currentLayout(), "Default");
    // Appended to the layouts directory, "../escape" would lead one level up, to this path. The
    // refused name gives one message and leaves "Default" current.
    EXPECT_FALSE(QFile::exists(home.path() + "/Layouts/escape.dat"));

    // The same menu is used again, so this also shows that the refused name cost no rows: F7 is
    // still there to be written.
    prompts.texts.enqueue(QString("Mine"));
    menu->saveSlot();
    EXPECT_EQ(menu->currentLayout(), "Mine");
    EXPECT_EQ(readAll(layoutsDir() + "Mine.dat"), QByteArray("F7|24|\r\n"));
    EXPECT_TRUE(menu->unsavedLabel()->isHidden());

    prompts.texts.enqueue(std::nullopt);  // cancelled: nothing changes
    menu->saveAsSlot();
    EXPECT_EQ(menu->currentLayout(), "Mine");
}

TEST_F(ShortcutMainMenuTest, DeleteRemovesTheLayoutFileAndItsRows)
{
    QDir().mkpath(layoutsDir());
    writeAll(layoutsDir() + "Survey.dat", "F5|24|\r\n");
    writeAll(layoutsDir() + "last.info", "Survey");
    const auto menu = start();
    // The file, the rows and the list entry go together, and "Default" becomes current again.
    menu->deleteSlot();
    EXPECT_FALSE(QFile::exists(layoutsDir() + "Survey.dat"));
    EXPECT_EQ(menu->model()->getSize(), 0);
    EXPECT_EQ(menu->layouts()->getItems(), QStringList({"Default"}));
    EXPECT_EQ(menu->currentLayout(), "Default");
    // With "Default" current nothing is deleted and the rows stay.
    menu->addEntry("F7", "Tools.Help", "");
    menu->deleteSlot();
    EXPECT_EQ(menu->model()->getSize(), 1);
}

TEST_F(ShortcutMainMenuTest, AFailedDeleteLeavesTheLayoutWhole)
{
    QDir().mkpath(layoutsDir());
    writeAll(layoutsDir() + "Survey.dat", "F5|24|\r\n");
    writeAll(layoutsDir() + "last.info", "Survey");
    const auto menu = start();
    // On Unix, removing a file takes write permission on its directory, not on the file. Read and
    // execute stay, so the layout can still be found and read.
    QFile::setPermissions(layoutsDir(), QFile::ReadOwner | QFile::ExeOwner);
    menu->deleteSlot();
    // Permissions come back before any check can leave the test, since QTemporaryDir has to be
    // able to remove the directory at the end.
    QFile::setPermissions(layoutsDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // No message means the deletion went through, so there is no failure to check.
    if (prompts.messages.isEmpty())
        GTEST_SKIP() << "the directory's permissions do not bind this user (root)";
    EXPECT_EQ(readAll(layoutsDir() + "Survey.dat"), QByteArray("F5|24|\r\n"));
    EXPECT_EQ(menu->model()->getSize(), 1);
}

TEST_F(ShortcutMainMenuTest, OkRecordsTheCurrentLayout)
{
    const auto menu = start();
    menu->on_pushOk_clicked();
    // The name is stored bare, without the ".dat" ending or a line end, and "Default" is recorded
    // like any other layout.
    EXPECT_EQ(readAll(layoutsDir() + "last.info"), QByteArray("Default"));
}

TEST_F(ShortcutMainMenuTest, ChoosingALayoutDropsUnsavedRows)
{
    QDir().mkpath(layoutsDir());
    writeAll(layoutsDir() + "Survey.dat", "F5|24|\r\n");
    const auto menu = start();
    menu->addEntry("F7", "Tools.Help", "");
    // The chosen file replaces the rows instead of adding to them: F7 was never saved and is gone,
    // and only F5 remains.
    menu->itemSlot("Survey");
    EXPECT_EQ(rows(*menu), QStringList({"F5=Tools.Help"}));
    EXPECT_EQ(menu->currentLayout(), "Survey");
    EXPECT_TRUE(menu->unsavedLabel()->isHidden());
    menu->itemSlot("Default");
    EXPECT_EQ(menu->model()->getSize(), 0);
}

TEST_F(ShortcutMainMenuTest, ExportAndImportNeverOverwrite)
{
    QTemporaryDir elsewhere;
    const auto menu = start();
    // "Default" is current, so the export ends with a message before a file name is asked for.
    menu->exportSlot();
    EXPECT_EQ(prompts.messages, QStringList({"Choose layout settings|First choose layout settings to export."}));
    EXPECT_TRUE(prompts.questions.isEmpty());

    menu->addEntry("F7", "Tools.Help", "");
    prompts.texts.enqueue(QString("Mine"));
    menu->saveAsSlot();
    prompts.messages.clear();
    prompts.saveName = elsewhere.filePath("Mine.dat");
    menu->exportSlot();
    EXPECT_EQ(readAll(elsewhere.filePath("Mine.dat")), QByteArray("F7|24|\r\n"));
    // An existing target is left alone even though the name was chosen in the prompt: one message
    // appears and the "x" stays.
    writeAll(elsewhere.filePath("Other.dat"), "x");
    prompts.saveName = elsewhere.filePath("Other.dat");
    menu->exportSlot();
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(readAll(elsewhere.filePath("Other.dat")), QByteArray("x"));

    prompts.messages.clear();
    writeAll(elsewhere.filePath("Second.dat"), "F2|20|\r\n");
    // The content differs from the layout "Mine" (F3 instead of F7), so an overwrite would show in
    // the check below.
    writeAll(elsewhere.filePath("Mine.dat"), "F3|21|\r\n");
    // The name that clashes comes first, which shows that a refused file does not stop the import
    // of those after it.
    prompts.openNames = {elsewhere.filePath("Mine.dat"), elsewhere.filePath("Second.dat")};
    menu->importSlot();
    EXPECT_EQ(prompts.messages,
              QStringList({"Unable to import|Unable to import Mine.dat layout settings. Wrong path or file already exists."}));
    EXPECT_EQ(readAll(layoutsDir() + "Mine.dat"), QByteArray("F7|24|\r\n"));
    EXPECT_TRUE(menu->layouts()->getItems().contains("Second"));
    // Importing only extends the list; the current layout and its rows stay as they were.
    EXPECT_EQ(menu->currentLayout(), "Mine");
    EXPECT_EQ(rows(*menu), QStringList({"F7=Tools.Help"}));
}

TEST_F(ShortcutMainMenuTest, AddEditCopyAndDeleteRowsThroughTheEditDialog)
{
    const auto menu = start();
    // The queued function plays the user: it runs on the edit dialog when the menu opens it, and
    // done() closes the dialog with the given result.
    prompts.edits.enqueue([](ShortcutEditMenu& d) {
        d.setShortcut("F5");
        d.setCategory("View");
        d.setFunction("View.Camera");
        d.setParameter("Manager");
        d.done(QDialog::Accepted);
    });
    menu->addEntry();
    EXPECT_EQ(rows(*menu), QStringList({"F5=View.Camera|Manager"}));

    select(*menu, 0);
    EXPECT_TRUE(menu->editButton()->isEnabled());
    // Edit keeping key and command: no duplicate of itself.
    prompts.edits.enqueue([](ShortcutEditMenu& d) {
        EXPECT_EQ(d.getFunction(), "View.Camera");
        EXPECT_EQ(d.getParameter(), "Manager");
        d.done(QDialog::Accepted);
    });
    menu->editEntry(false);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("\n").toStdString();
    EXPECT_EQ(rows(*menu), QStringList({"F5=View.Camera|Manager"}));
    EXPECT_EQ(prompts.editTitles.last(), "Edit hot key");

    // Copy keeps the row; the copy needs a key and parameter of its own.
    select(*menu, 0);
    prompts.edits.enqueue([](ShortcutEditMenu& d) {
        d.setShortcut("F6");
        d.setParameter("Define camera");
        d.done(QDialog::Accepted);
    });
    // With true the selected row is copied and not changed. The function sets only the key and
    // parameter, so View.Camera comes from the selected row, and the copy lands on top.
    menu->editEntry(true);
    EXPECT_EQ(rows(*menu), QStringList({"F6=View.Camera|Define camera", "F5=View.Camera|Manager"}));

    // Cancelled edit: unchanged, but marked as not saved.
    menu->itemSlot("Default");
    menu->addEntry("F7", "Tools.Help", "");
    // addEntry() has just shown the label. Hiding it by hand lets the check below see that the
    // cancelled edit shows it again.
    menu->unsavedLabel()->hide();
    select(*menu, 0);
    // No function is queued for this dialog, which is how the test plays a cancelled edit.
    menu->editEntry(false);
    EXPECT_EQ(rows(*menu), QStringList({"F7=Tools.Help"}));
    EXPECT_FALSE(menu->unsavedLabel()->isHidden());

    menu->removeEntry();
    EXPECT_EQ(menu->model()->getSize(), 0);
}
