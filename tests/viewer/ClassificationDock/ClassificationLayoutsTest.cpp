// Classification layouts: the files' bytes, the selector's order and actions with their
// messages, the tolerant loader, and names and files that are refused.
#include "DockStage.h"

#include "ClassificationDock/ClassificationLayoutFile.h"
#include "PointsEdition/Dialogs/TableModelIntensity.h"
#include "Widgets/SaveComboBox.h"
#include "support/HostileFiles.h"

#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Builds the exact bytes a layout file should hold: CRLF between the lines and one more after the
// last. A final empty string in the list therefore gives an extra blank line, which the stage
// without classes relies on.
QByteArray crlf(QStringList lines)
{
    return (lines.join("\r\n") + "\r\n").toLocal8Bit();
}

// Opens for reading and writing because setFileTime needs an open file and this mode does not
// truncate it. A failed ASSERT here leaves just this helper; the calling test runs on.
void setAge(const QString& path, int secondsAgo)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
}

TEST(ClassificationLayouts, TheDefaultFileIsWrittenOnceWithEveryClassChecked)
{
    // The stage's constructor already builds a dock, and that first dock writes the Default file
    // compared next.
    DockStage stage(3);
    EXPECT_EQ(stage.read("Default"), crlf({"**Class", " 0 :: c0|1", " 1 :: c1|1", " 2 :: c2|1", "**Intensity", "**ActiveZ",
                                           "None|0.0", " 0 :: c0|1", " 1 :: c1|1", " 2 :: c2|1", "**ResultClass",
                                           " 0 :: c0"}));
    // Replaces the file with a text no dock would write, then builds a second dock over the same
    // folder with one class more. If the default were regenerated at start or on a changed class
    // list, "mine" would be gone.
    stage.write("Default", "mine");
    stage.names << "c3";
    stage.make();
    EXPECT_EQ(stage.read("Default"), "mine") << "never rewritten";
    EXPECT_EQ(stage.dock->getOutLayouts(), QStringList{"Default"});
    EXPECT_EQ(stage.dock->getCurrentLayoutIndex(), 0);

    // Without classes the three class sections are empty, yet the line after "**ResultClass" is
    // still written, as a blank one.
    DockStage empty(0);
    EXPECT_EQ(empty.read("Default"), crlf({"**Class", "**Intensity", "**ActiveZ", "None|0.0", "**ResultClass", ""}));
}

// A Qt message handler is a plain function pointer and cannot capture, so the test's list is
// reached through this global. It must point to a list for as long as recordMessage is installed.
QStringList* g_messages = nullptr;
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages->append(text);
}

// The dock is built as the window starts: a pipe, a 2 GB file or a link to a device in the
// place of the default layout is named in the log, never waited on nor read whole; the big
// file is moved aside and the default written afresh, a pipe or a device left as it is.
class ClassificationLayoutsInPlaceOf : public ::testing::TestWithParam<vxtest::Hostile> {};

// The stage's first dock starts normally; the obstacle is then put at the path of Default, and the
// second dock, built by make(), has to cope with it. Each kind runs as a case of its own.
TEST_P(ClassificationLayoutsInPlaceOf, ADefaultLayoutThatCannotBeUsedIsNamedAndSetAside)
{
    const vxtest::Hostile kind = GetParam();
    DockStage stage(3);
    const QString file = stage.file("Default");
    VXTEST_MAKE_HOSTILE_OR_SKIP(kind, file);
    const vxtest::PipeWatchdog watchdog({file});
    QStringList messages;
    // The list is set before the handler is installed and cleared after the old handler is back,
    // so no message can meet a null pointer or a list that has gone out of scope.
    g_messages = &messages;
    const QtMessageHandler before = qInstallMessageHandler(recordMessage);
    stage.make();
    qInstallMessageHandler(before);
    g_messages = nullptr;
    EXPECT_FALSE(watchdog.fired()) << "the dock waited in the open of the pipe";
    const QString said = messages.join('\n');
    // The path is compared in its native form, up to the opening bracket; the reason that follows
    // may differ by kind and platform.
    EXPECT_TRUE(said.contains(QDir::toNativeSeparators(file) + " cannot be used (")) << said.toStdString();
    QString what;
    EXPECT_TRUE(vxtest::keptAsMade(kind, file, &what)) << what.toStdString();
    // The trouble belongs in the log alone: no message box may come up while the dock is being
    // built.
    EXPECT_TRUE(stage.dialogs.messages.isEmpty()) << stage.dialogs.messages.join('\n').toStdString();
    // The new default is checked for the big file alone. A pipe or device stays in place, and
    // reading a pipe here through stage.read could block the test.
    if (kind == vxtest::Hostile::HugeSparse) {
        EXPECT_TRUE(stage.read("Default").startsWith("**Class\r\n")) << "written afresh";
        EXPECT_EQ(stage.dock->getOutLayouts(), QStringList{"Default"});
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClassificationLayoutsInPlaceOf, ::testing::Values(vxtest::Hostile::Pipe, vxtest::Hostile::HugeSparse, vxtest::Hostile::DeviceLink),
                         vxtest::hostileCaseName);

TEST(ClassificationLayouts, SaveAsWritesTheManualSettingsAndRefusesBadNames)
{
    DockStage stage(13);
    // Two of the thirteen classes are in the dock, so item 0 of both class lists is class 2 and
    // item 1 is class 12. Switching off 12 in the first list and 2 in the ActiveZ list makes the
    // two saved sections differ, which would expose a mix-up.
    stage.dock->buildActualClassesList({2, 12});
    stage.dock->onClassListItemClicked(stage.dock->classList()->item(1)); // 12 off
    // Added as 5 to 7, then 1.5 to 2; the file is expected to hold the later one first.
    stage.dock->addRange("5", "7");
    stage.dock->addRange("1.5", "2");
    stage.dock->activeZModeCombo()->setCurrentIndex(2);
    stage.dock->activeZOffsetField()->setValue(-1.25);
    stage.dock->onClassListItemClicked(stage.dock->activeZClassList()->item(0)); // ActiveZ 2 off
    stage.dock->resultCombo()->setCurrentIndex(6);
    stage.dialogs.names = {"Roofs"};
    stage.dock->saveAsSlot();
    EXPECT_EQ(stage.dialogs.questions, QStringList{"Add layout|Layout name:"});
    QStringList expected{"**Class"};
    // The file lists all thirteen classes of the scheme, not just the two in the dock. Those
    // absent from the dock are written as 0, like the one switched off, so only class 2 ends in
    // "|1".
    for (int i = 0; i < 13; ++i)
        expected << ClassificationLayoutFile::classLabel(i, stage.names) + (i == 2 ? "|1" : "|0");
    expected << "**Intensity" << "1.5|2" << "5|7" << "**ActiveZ" << "Below|-1.25";
    for (int i = 0; i < 13; ++i)
        expected << ClassificationLayoutFile::classLabel(i, stage.names) + (i == 12 ? "|1" : "|0");
    expected << "**ResultClass" << " 6 :: c6";
    EXPECT_EQ(stage.read("Roofs"), crlf(expected));
    EXPECT_EQ(stage.dock->getOutLayouts().value(stage.dock->getCurrentLayoutIndex()), "Roofs");

    struct Name {
        const char* name;
        const char* message;
    };
    // The cases cover the reserved names in differing case, the selector's own "Save as.." entry,
    // a space, an empty name, and path parts. "Save as.." also holds "..", so its expected message
    // shows that the reserved names are checked before the path parts.
    const Name refused[] = {
        {"default", "Cannot use this name|Name is forbidden or already in use."},
        {"DEFAULT", "Cannot use this name|Name is forbidden or already in use."},
        {"Save as..", "Cannot use this name|Name is forbidden or already in use."},
        {"two words", "Cannot use this name|Layout name cannot be empty or contain white spaces."},
        {"", "Cannot use this name|Layout name cannot be empty or contain white spaces."},
        {"../x", "Cannot use this name|Layout name cannot contain \"/\", \"\\\" or \"..\"."},
        {"a\\b", "Cannot use this name|Layout name cannot contain \"/\", \"\\\" or \"..\"."},
        {"x..y", "Cannot use this name|Layout name cannot contain \"/\", \"\\\" or \"..\"."},
    };
    for (const Name& n : refused) {
        // Cleared for each name, so the comparison proves that exactly one message came from this
        // attempt.
        stage.dialogs.messages.clear();
        EXPECT_FALSE(stage.dock->layoutSaveAs(n.name)) << n.name;
        EXPECT_EQ(stage.dialogs.messages, QStringList{n.message}) << n.name;
    }
    // A "../x" taken as a path would have put its file one level above the layouts folder.
    EXPECT_FALSE(QFile::exists(QDir(stage.folder()).filePath("../x.dat")));
    // The reserved name is matched as a whole: one that merely begins with "Default" is accepted.
    EXPECT_TRUE(stage.dock->layoutSaveAs("Default2"));
    EXPECT_TRUE(stage.dock->layoutSaveAs("tab\there"));

    // A name refused during "Save as.." still refreshes the list: Default is shown.
    stage.dialogs.names = {"DEFAULT"};
    stage.dock->saveAsSlot();
    EXPECT_EQ(stage.dock->getCurrentLayoutIndex(), 0);
    EXPECT_EQ(stage.dock->layoutSelector()->currentText(), "Default");
}

TEST(ClassificationLayouts, AFileThatCannotBeWrittenIsReportedByName)
{
    DockStage stage(3);
    // A folder at the file's path makes the open for writing fail whatever rights the test runs
    // with, which a read-only file would not ensure.
    QDir(stage.folder()).mkdir("Blocked.dat"); // a folder where the file would go
    EXPECT_FALSE(stage.dock->layoutSaveAs("Blocked"));
    // ASSERT rather than EXPECT, because first() on an empty list is not allowed.
    ASSERT_EQ(stage.dialogs.messages.size(), 1);
    EXPECT_TRUE(stage.dialogs.messages.first().startsWith("Unable to save|Cannot write the layout file "
                                                          + QDir::toNativeSeparators(stage.file("Blocked"))));
}

// By age the files run A, B, Default, C, Upper. Default then changes places with the newest, A,
// rather than pushing the others down, which gives Default, B, A, C, Upper. A, asked for by name,
// is therefore selected at index 2.
TEST(ClassificationLayouts, TheListHasDefaultFirstAndTheNewestInItsPlace)
{
    DockStage stage(3);
    for (const char* name : {"A", "B", "C"})
        stage.write(name, "**Intensity\r\n");
    stage.write("D", "");
    // The stage's write() adds ".dat" in small letters, so the capital suffix has to come from a
    // rename.
    QFile::rename(stage.file("D"), QDir(stage.folder()).filePath("Upper.DAT"));
    // The ages are set by hand because files written in quick succession may carry equal times,
    // which would leave the order open.
    setAge(stage.file("A"), 10);
    setAge(stage.file("B"), 20);
    setAge(stage.file("Default"), 30);
    setAge(stage.file("C"), 40);
    setAge(QDir(stage.folder()).filePath("Upper.DAT"), 50);
    // Attached after the stage is built, so it counts the signal of the one refresh below and none
    // from the start.
    QSignalSpy updates(stage.dock.get(), &ClassOperationDialog::signalUpdateTemplates);
    stage.dock->refLayoutComboBox("A");
    EXPECT_EQ(stage.dock->getOutLayouts(), QStringList({"Default", "B", "A", "C", "Upper"}));
    EXPECT_EQ(stage.dock->getCurrentLayoutIndex(), 2);
    EXPECT_EQ(stage.dock->getSelectionModeLastIndex(), 2);
    EXPECT_EQ(updates.size(), 1);
}

// A layout copied in from Windows with its suffix in capitals is loaded, saved and deleted as
// the file that is listed.
TEST(ClassificationLayouts, AnUpperCaseSuffixIsTheLayoutsOwnFile)
{
    DockStage stage(3);
    const QString upper = QDir(stage.folder()).filePath("Upper.DAT");
    {
        QFile f(upper);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(crlf({"**Class", "**Intensity", "5|7", "**ActiveZ"}));
    }
    // The file was put in the folder behind the dock's back; a refresh is needed before the
    // selector can list it.
    stage.dock->refLayoutComboBox(QString());
    ASSERT_TRUE(stage.dock->getOutLayouts().contains("Upper"));
    stage.dock->itemSlot("Upper");
    EXPECT_EQ(stage.dock->rangeModel()->getList(), (QList<QPair<QString, QString>>{{"5", "7"}}));
    EXPECT_EQ(stage.dock->getOutLayouts().value(stage.dock->getCurrentLayoutIndex()), "Upper");

    stage.dock->addRange("8", "9");
    stage.dock->saveSlot();
    // Opened by its exact name: on a case-sensitive file system a save into a new "Upper.dat"
    // would leave this file without the added range. The listing below would then show two files.
    QFile saved(upper);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("8|9\r\n")) << "saved into the listed file";
    // Closed before the deletion, since Windows does not remove a file that is still open.
    saved.close();
    EXPECT_EQ(QDir(stage.folder()).entryList({"Upper.*"}, QDir::Files), QStringList{"Upper.DAT"});

    stage.dock->deleteSlot();
    EXPECT_FALSE(QFile::exists(upper));
    EXPECT_FALSE(stage.dock->getOutLayouts().contains("Upper"));
    EXPECT_EQ(stage.dock->getOutLayouts().value(stage.dock->getCurrentLayoutIndex()), "Default");
    EXPECT_TRUE(stage.dialogs.messages.isEmpty()) << stage.dialogs.messages.join("\n").toStdString();
}

TEST(ClassificationLayouts, LoadingChangesOnlyWhatTheFileSupplies)
{
    DockStage stage(13);
    stage.dock->buildActualClassesList({1, 2, 3});
    // Every setting gets a value other than the start value first, so that one kept by the load
    // can be told from one reset by it.
    stage.dock->addRange("0", "9");
    stage.dock->activeZModeCombo()->setCurrentIndex(1);
    stage.dock->activeZOffsetField()->setValue(4);
    stage.dock->setActiveZVal(12);
    stage.dock->resultCombo()->setCurrentIndex(5);

    // Ends with "**ActiveZ": classes and ranges change; mode, value, offset and result stay
    // (the last line is the marker: class 0).
    stage.write("Partial", crlf({"**Class", " 1 :: c1|0", " 2 :: c2|junk", "99 :: gone|1", "**Intensity", "1|2", "3|4|x",
                                 "1|2", "lonely", "abc|5", "1,5|2", "inf|3", "**ActiveZ"}));
    stage.dock->refLayoutComboBox(QString());
    stage.dock->layoutOverwrite("Partial");
    // Class 1 is off as the file says, and class 2 is off because its state "junk" is not "1".
    // Class 3 is not named in the file and keeps its tick; 99 is not in the list and is passed
    // over.
    EXPECT_EQ(stage.states(stage.dock->classList()), QStringList({"1=0", "2=0", "3=1"}));
    // The earlier range 0 to 9 is gone: a file with an intensity section replaces the ranges.
    // "3|4|x" counts as 3 to 4 with the rest ignored, and "lonely", having no second bound, is
    // dropped without a message.
    EXPECT_EQ(stage.dock->rangeModel()->getList(), (QList<QPair<QString, QString>>{{"3", "4"}, {"1", "2"}}))
        << "in the reverse of the file's order, the repeat refused";
    EXPECT_EQ(stage.dialogs.messages,
              (QStringList{"Duplicate record|Intensity from \"1\" to \"2\" already exists.",
                           "Intensity ranges left out|The layout \"Partial\" holds intensity ranges that are no numbers; "
                           "they are left out: abc|5, 1,5|2, inf|3"}))
        << "a bound that is no number is no range from 0";
    EXPECT_EQ(stage.dock->getActiveZMode(), "Above");
    EXPECT_EQ(stage.dock->getActiveZVal(), 12);
    EXPECT_EQ(stage.dock->getActiveZOffset(), 4);
    EXPECT_EQ(stage.dock->getOutClass(), 0);
    EXPECT_EQ(stage.dock->getOutLayouts().value(stage.dock->getCurrentLayoutIndex()), "Partial");

    // ActiveZ with an unknown mode and an offset out of range; the ActiveZ states; a result
    // class outside the list.
    stage.write("Odd", crlf({"**Intensity", "**ActiveZ", "Sideways|99999999", " 2 :: c2|0", "**ResultClass", "300 :: x"}));
    stage.dock->refLayoutComboBox(QString());
    stage.dock->layoutOverwrite("Odd");
    EXPECT_EQ(stage.dock->getActiveZMode(), "");
    EXPECT_TRUE(stage.dock->getActiveZUsage());
    EXPECT_EQ(stage.dock->getActiveZVal(), 0) << "a load sets the value to 0";
    // 99999999 is brought down to the upper limit, not refused.
    EXPECT_EQ(stage.dock->getActiveZOffset(), 15000000);
    // Class 2 alone is named under ActiveZ, so 1 and 3 keep their ticks.
    EXPECT_EQ(stage.states(stage.dock->activeZClassList()), QStringList({"1=1", "2=0", "3=1"}));
    EXPECT_EQ(stage.dock->getOutClass(), 0);
    // An intensity section without lines clears the ranges, unlike a section that is absent.
    EXPECT_TRUE(stage.dock->rangeModel()->getList().isEmpty());

    // No such file: the selector ends with nothing chosen. The class states are still those from
    // "Partial", as "Odd" had no "**Class" section.
    stage.dock->layoutOverwrite("Missing");
    EXPECT_EQ(stage.dock->getCurrentLayoutIndex(), -1);
    EXPECT_EQ(stage.states(stage.dock->classList()), QStringList({"1=0", "2=0", "3=1"})) << "nothing changes";
}

TEST(ClassificationLayouts, SaveDeleteExportAndImport)
{
    DockStage stage(3);
    QSignalSpy current(stage.dock.get(), &ClassOperationDialog::signalUpdateCurrentTemplate);
    // "Save" on Default asks for a name; cancelled, nothing is written.
    stage.dock->saveSlot();
    EXPECT_EQ(stage.dock->getOutLayouts(), QStringList{"Default"});
    stage.dialogs.names = {"Mine"};
    stage.dock->saveSlot();
    EXPECT_TRUE(QFile::exists(stage.file("Mine")));
    EXPECT_EQ(stage.dock->getOutLayouts().value(stage.dock->getCurrentLayoutIndex()), "Mine");
    stage.dock->addRange("1", "2");
    // Earlier steps have already sent this signal, so the save is measured against the count just
    // before it.
    const int before = current.size();
    stage.dock->saveSlot();
    EXPECT_TRUE(stage.read("Mine").contains("1|2\r\n")) << "saved under the current name";
    EXPECT_EQ(current.size(), before + 1);

    // Export: Default refused; a copy never overwrites.
    const QString target = stage.dir.filePath("out.dat");
    // This answer stays in force for later exports too, so the second export meets the file made
    // by the first.
    stage.dialogs.saveAnswer = target;
    stage.dock->exportSlot();
    EXPECT_EQ(stage.dialogs.questions.last(),
              "Export Mine|" + QDir::home().filePath("Mine.dat") + "|Layouts (*.dat)");
    EXPECT_EQ(QFile(target).size(), QFile(stage.file("Mine")).size());
    stage.dock->exportSlot();
    EXPECT_EQ(stage.dialogs.messages.last(),
              "Unable to export|Unable to export selected layout settings. Wrong path or file already exists.");

    // Import starts in the home folder; a name that exists is refused and left alone.
    stage.write("Clash", "original");
    // The same content under the name of an existing layout. It is picked ahead of "out.dat", so
    // the import has to go on after a refusal for "out" to be listed.
    QFile::copy(target, stage.dir.filePath("Clash.dat"));
    stage.dialogs.openAnswer = {stage.dir.filePath("Clash.dat"), target};
    stage.dock->importSlot();
    EXPECT_EQ(stage.dialogs.questions.last(),
              "Select one or more files to import|" + QDir::homePath() + "|Layouts (*.dat)");
    EXPECT_EQ(stage.read("Clash"), "original");
    EXPECT_EQ(stage.dialogs.messages.last(),
              "Unable to import|Unable to import Clash.dat layout settings. Wrong path or file already exists.");
    EXPECT_TRUE(stage.dock->getOutLayouts().contains("out"));

    // Delete: Default refused; another deleted at once and Default loaded.
    stage.dock->layoutOverwrite("Default");
    stage.dock->deleteSlot();
    EXPECT_EQ(stage.dialogs.messages.last(), "Information|Cannot delete default layout.");
    stage.dock->exportSlot();
    EXPECT_EQ(stage.dialogs.messages.last(),
              "Choose correct layout settings|Choose correct layout settings to export, different than Default.");
    stage.dock->layoutOverwrite("Mine");
    // "Mine" holds one range and Default none, so the count falling to 0 after the deletion shows
    // a real load, not just a changed selection.
    EXPECT_EQ(stage.dock->rangeModel()->getSize(), 1);
    stage.dock->deleteSlot();
    EXPECT_FALSE(QFile::exists(stage.file("Mine")));
    EXPECT_EQ(stage.dock->getOutLayouts().value(stage.dock->getCurrentLayoutIndex()), "Default");
    EXPECT_EQ(stage.dock->rangeModel()->getSize(), 0) << "Default was loaded";
}

} // namespace
