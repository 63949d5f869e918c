// Exports through the real converter program on a generated survey, the conversion
// project file, histogram requests through the histogram program, and the export dialogs.
#include "PanelFixture.h"

#include "HistogramBuilder.h"
#include "HistogramRequest.h"
#include "Histograms/Dialogs/HistogramWraper.h"
#include "Histograms/Dialogs/PointCloudPropertiesDialog.h"
#include "Histograms/Dialogs/PropertiesDialogRaster.h"
#include "ProjectManager/Dialogs/ExportProjectDialog.h"
#include "PointsInternal/cacheTools.h"
#include "support/ChildEnd.h"
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "las/LasReader.h"
#include "las/LasWriter.h"
#include "ProjectManager/CloudExportJob.h"
#include "viewer/Rasters/TestRasters.h"
#include "Widgets/UserMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A parse failure is recorded with EXPECT and the function still returns: the element is then
// null, its children and texts read as empty, and the caller's own checks fail beside this one.
QDomElement rootOf(const QByteArray& xml)
{
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(xml));
    return doc.documentElement();
}

// Walks the direct child elements in document order and skips text and comments. Comparing the
// result with a full list therefore checks three things at once: which elements are there, that no
// other is, and their order.
QStringList childNames(const QDomElement& e)
{
    QStringList names;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        names << c.tagName();
    return names;
}

// The folder of the built converter. The histogram program is started from the same folder, so a
// test that points the application elsewhere takes both programs away from the panel.
const QString kProgramDir = QFileInfo(QStringLiteral(CINDREL_PROGRAM)).path();

} // namespace

TEST(ConversionProjectFile, OutputFollowsInputsAndTheSuffixOnlyForOneFilePerInput)
{
    // The last argument is the name suffix. Given here, it becomes the first element,
    // files_name_extension; left out below, the element is missing altogether rather than empty.
    const QByteArray perInput = ProjectManagerWidget::conversionProjectXml({2, 6}, {"/d/a.las", "/d/b.las"},
                                                                           "/out/*.las", 2180, 2177, "_2177");
    const QDomElement root = rootOf(perInput);
    // An exact list, so that an element added, dropped or moved fails here. The two EPSG codes
    // stand after the output and before the options.
    EXPECT_EQ(childNames(root),
              (QStringList{"files_name_extension", "inputs", "output", "input_epsg", "output_epsg", "options"}));
    EXPECT_EQ(root.firstChildElement("files_name_extension").text(), "_2177");
    EXPECT_EQ(root.firstChildElement("output").text(), "/out/*.las");
    EXPECT_EQ(root.firstChildElement("inputs").elementsByTagName("input").at(1).toElement().attribute("file"), "/d/b.las");
    EXPECT_EQ(root.firstChildElement("options").elementsByTagName("class").size(), 2);
    EXPECT_FALSE(perInput.startsWith("<?xml"));

    // The merged form: no suffix argument, no classes and both EPSG codes 0. The codes are still
    // written, as "0", while the empty class set leaves an options element without children.
    const QDomElement merged = rootOf(ProjectManagerWidget::conversionProjectXml({}, {"/d/a.las"}, "/out/all.txt", 0, 0));
    EXPECT_EQ(childNames(merged), (QStringList{"inputs", "output", "input_epsg", "output_epsg", "options"}));
    EXPECT_EQ(merged.firstChildElement("input_epsg").text(), "0");
    EXPECT_FALSE(merged.firstChildElement("options").hasChildNodes());
}

TEST(ConversionProjectFile, IsUtf8AsTheConverterReadsIt)
{
    // Letters outside ASCII take more than one byte in UTF-8. Looking for the raw bytes shows that
    // they are neither turned into character references nor written in another encoding; parsing
    // the file back then shows that the path survives the round trip.
    const QString path = QString::fromUtf8("/dane/Łódź żółw.las");
    const QByteArray xml = ProjectManagerWidget::conversionProjectXml({}, {path}, "/out/x.las", 0, 0);
    EXPECT_TRUE(xml.contains(path.toUtf8()));
    EXPECT_EQ(rootOf(xml).firstChildElement("inputs").firstChildElement("input").attribute("file"), path);
}

// Joins the panel's recorded surroundings to the real programs: clouds are real files on disk,
// exports run as real processes, and the tests read the result from the output files, the message
// list and the recorded boxes.
class ExportFixture : public PanelFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so that nothing it does to the application state can undo
        // the program folder set here. Tests that need a missing or false program replace the
        // folder again afterwards.
        PanelFixture::SetUp();
        appstate.setApplicationDirPath(kProgramDir);
    }
    // A generated survey of `points` points, listed as a ready cloud.
    velkorEntry* addSurvey(const QString& name, std::uint64_t points)
    {
        // The file has to be real because another process reads it. Its entry in cloudData goes in
        // under the same path before the panel hears of the cloud. A new cloud is the last row of
        // the group, hence childCount() - 1 for the row returned.
        const QString path = scratch.filePath(name);
        SampleSurveyOptions options;
        options.pointCount = points;
        writeSampleSurvey(path.toStdString(), options);
        files.cloudData.insert(path, cloud(points));
        panel->addLAS(path);
        panel->addLASConverted(path);
        return clouds()->child(clouds()->childCount() - 1);
    }
    // A LAS 1.4 cloud of format 6 whose points are all of class `cls`, listed as a ready cloud.
    velkorEntry* addClassCloud(const QString& name, int points, std::uint8_t cls)
    {
        // Format 6 keeps the class in a whole byte, so a class above 31 can be stored; the older
        // point formats have five bits for it. The points lie in a row along x, one unit apart, at
        // the same y and z.
        const QString path = scratch.filePath(name);
        std::vector<LasPoint> records(static_cast<std::size_t>(points));
        for (int i = 0; i < points; ++i) {
            records[std::size_t(i)].x = 500000 + i;
            records[std::size_t(i)].y = 5800000;
            records[std::size_t(i)].z = 100;
            records[std::size_t(i)].classification = cls;
        }
        LasWriter writer(path.toStdString(), LasWriter::newHeader(4, 6, LasScaling{}), {});
        writer.writePoints(records.data(), records.size());
        // The file is completed here, before the panel is told of it and before a converter may
        // open it.
        writer.close();
        files.cloudData.insert(path, cloud(std::uint64_t(points)));
        panel->addLAS(path);
        panel->addLASConverted(path);
        return clouds()->child(clouds()->childCount() - 1);
    }
    // The exports that follow write one file per cloud, its name followed by "_exp", into
    // the scratch folder `folder`, which is made; its path.
    QString exportEachInto(const QString& folder)
    {
        const QString out = scratch.filePath(folder);
        QDir().mkpath(out);
        // Called with the dialog in place of a user: it sets the controls and returns true for OK.
        // Tests that want a merged export return true without touching anything, since the dialog
        // starts with one output file ticked.
        dialogs.exportOptions = [](CloudExportDialog& d) {
            d.writeToOneFileCB->setChecked(false);
            d.extensionEdit->setText("_exp");
            return true;
        };
        // For one file per cloud the destination is a folder; a merged export is given the path of
        // the output file itself.
        dialogs.destination = out;
        return out;
    }
    // What the exports keep in the program's home: their work folders (the conversion
    // project files), and anything of a look-alike name.
    QStringList projectFilesInHome() const
    {
        // Work folders begin with a dot, so Hidden is needed to see them, and AllEntries takes
        // folders as well as files. The second pattern finds names without the dot. The list is
        // sorted so that two results can be compared with ==.
        QStringList names = QDir(appstate.userHomeDirPath)
                                .entryList({".CCproject*", "CCproject*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
    bool waitForMessage(const QString& prefix)
    {
        // Waiting runs the event loop, without which the end of a process would not reach the
        // panel. The wait ends at the first message holding the text, even one left from an
        // earlier export, so a test that waits twice for similar words must clear the messages in
        // between.
        return QTest::qWaitFor([&] { return !messages.filter(prefix).isEmpty(); }, 60000);
    }
};

TEST_F(ExportFixture, ExportsEachCloudThroughTheConverterProgram)
{
    velkorEntry* a = addSurvey("a.las", 5000);
    velkorEntry* b = addSurvey("b.las", 3000);
    const QString out = exportEachInto("out");
    select({a, b});
    panel->dispatchMenuEntry(a, "Export Selected");
    // The text waited for fits success and failure alike: a failed export ends the wait at once
    // and shows in the next check, instead of running into the time limit. The boxes shown so far
    // are printed if nothing comes.
    ASSERT_TRUE(waitForMessage("Export of 2 file(s)")) << notifier.messageTexts().join("\n").toStdString();
    EXPECT_EQ(messages.filter("Export of").last(), "Export of 2 file(s) finished");
    LasReader readA((out + "/a_exp.las").toStdString());
    LasReader readB((out + "/b_exp.las").toStdString());
    EXPECT_EQ(readA.pointCount(), 5000u);
    EXPECT_EQ(readB.pointCount(), 3000u);
    // The project file went with its process.
    EXPECT_TRUE(projectFilesInHome().isEmpty()) << projectFilesInHome().join(", ").toStdString();
}

TEST_F(ExportFixture, TwoQuickExportsKeepTheirOwnProjectFilesAndCounts)
{
    // The two clouds differ in size so that the outputs tell which inputs each process read: 4000
    // points for the first export, 4000 + 2000 = 6000 for the second. Sharing one project file
    // would give a wrong count in one of them.
    velkorEntry* a = addSurvey("a.las", 4000);
    velkorEntry* b = addSurvey("b.las", 2000);
    dialogs.exportOptions = [](CloudExportDialog&) { return true; }; // merged
    dialogs.destination = scratch.filePath("first.las");
    select({a});
    panel->convertClouds();
    dialogs.destination = scratch.filePath("second.las");
    select({a, b});
    panel->convertClouds();
    // No events are handled between the two exports and this check. Each running export must have
    // a work folder of its own, so the number of folders is compared with the number running.
    EXPECT_EQ(projectFilesInHome().size(), panel->exportsRunning());
    // Both exports have to end before the outputs are opened, as either may finish first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->exportsRunning() == 0; }, 60000));
    EXPECT_TRUE(messages.contains("Export of 1 file(s) finished"));
    EXPECT_TRUE(messages.contains("Export of 2 file(s) finished"));
    EXPECT_EQ(LasReader(scratch.filePath("first.las").toStdString()).pointCount(), 4000u);
    EXPECT_EQ(LasReader(scratch.filePath("second.las").toStdString()).pointCount(), 6000u);
}

TEST_F(ExportFixture, AFailedConversionIsReportedWithTheConvertersOwnWords)
{
    velkorEntry* a = addSurvey("a.las", 1000);
    QFile::remove(pathOf(a)); // the converter cannot read its input
    dialogs.destination = scratch.filePath("x.las");
    select({a});
    panel->convertClouds();
    ASSERT_TRUE(waitForMessage("Export of 1 file(s)"));
    // The list entry ends with the exit code. The box goes on from there with a colon, a new line
    // and the converter's own output.
    EXPECT_EQ(messages.filter("Export of").last(), "Export of 1 file(s) failed: Cindrel ended with exit code 3");
    // The box carries what Cindrel wrote on its standard error: the file it could not read.
    const QString box = notifier.messageTexts().last();
    // messageTexts() gives the title and the text of a box joined by a bar, hence the window title
    // in front.
    EXPECT_TRUE(box.startsWith("Vexal Viewer|Export of 1 file(s) failed: Cindrel ended with exit code 3:\n"))
        << box.toStdString();
    EXPECT_TRUE(box.contains(pathOf(a))) << box.toStdString();
}

// A converter that crashes, and one that cannot be started, each say so with the reason, in a
// box and whole in the message list (the panel's line is cut to its width).
TEST_F(ExportFixture, ACrashAndAFailedStartAreToldWithTheirReason)
{
    velkorEntry* a = addSurvey("a.las", 100);
    select({a});
    dialogs.destination = scratch.filePath("x.las");
    // An own program folder replaces the real one, so that the test decides what lies there under
    // the converter's name.
    const QString bin = scratch.filePath("bin");
    QDir().mkpath(bin);
    appstate.setApplicationDirPath(bin);
    const auto program = [&](const QByteArray& content) {
        QFile f(bin + "/Cindrel");
        f.remove();
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    };

    // The script writes its reason to standard error and then ends itself with SIGSEGV, so the
    // process ends by a signal and not with an exit code. This is what makes the panel speak of a
    // crash.
    program("#!/bin/sh\necho 'reading the input: out of memory' >&2\nkill -SEGV $$\n");
    panel->convertClouds();
    ASSERT_TRUE(waitForMessage("Export of 1 file(s) failed"));
    QString box = notifier.messageTexts().last();
    // The whole text is compared: the line break that echo adds after the reason must not appear
    // at the end of the box.
    EXPECT_EQ(box, "Vexal Viewer|Conversion Problem: Cindrel crashed:\nreading the input: out of memory");
    EXPECT_EQ(notifier.statusTexts().last(), "Conversion Problem: Cindrel crashed:\nreading the input: out of memory");

    // The failure message of the crash would satisfy the next wait at once, before the second
    // export has said anything.
    messages.clear();
    // The literal is written in two parts because the E of ELF is itself a hexadecimal digit and
    // would otherwise be taken into the \x escape.
    program(QByteArray("\x7f" "ELF not a program", 20));
    panel->convertClouds();
    ASSERT_TRUE(waitForMessage("Export of 1 file(s) failed"));
    box = notifier.messageTexts().last();
    // Just the beginning is compared, since the reason that follows comes from the system and its
    // wording may differ.
    EXPECT_TRUE(box.startsWith("Vexal Viewer|Cannot start Cindrel: ")) << box.toStdString();
    EXPECT_EQ("Vexal Viewer|" + notifier.statusTexts().last(), box);
    // A process that did not start must not stay counted, or the panel would seem to have an
    // export at work for good.
    EXPECT_EQ(panel->exportsRunning(), 0);
}

// Stopping the exports (the window does when it closes) ends the converter with SIGTERM:
// it removes its temporary, so nothing is left beside the output, and no output is made.
TEST_F(ExportFixture, StoppedExportsLeaveNoTemporaryBehind)
{
    // Text output: the slowest the converter writes, so that it is still at work when stopped.
    velkorEntry* a = addSurvey("a.las", 2000000);
    const QString out = scratch.filePath("out");
    QDir().mkpath(out);
    dialogs.chosenSuffix = "txt";
    dialogs.destination = out + "/big.txt";
    select({a});
    panel->convertClouds();
    ASSERT_EQ(panel->exportsRunning(), 1);
    // Wait until the converter writes its temporary beside the output.
    const auto inOut = [&] { return QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); };
    // Any file in the folder will do, hidden ones included, so the test need not know how the
    // converter names its temporary.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inOut().isEmpty(); }, 60000)) << "the converter never wrote";
    // The final name in the folder means that the converter was quicker than the test. That
    // depends on the machine and says nothing about stopping, so the test is skipped rather than
    // failed.
    if (inOut().contains("big.txt"))
        GTEST_SKIP() << "the export finished before it could be stopped";
    // The checks below follow directly, with no waiting in between: when this call returns, the
    // converter must already have ended and removed its files.
    panel->exitingPM();
    EXPECT_EQ(panel->exportsRunning(), 0);
    EXPECT_TRUE(messages.contains("Export of 1 file(s) stopped"));
    // The panel's field goes with the window: the stop is a notice, in a box and the list.
    const QString stopped = "Export of 1 file(s) stopped: its output was not written";
    EXPECT_EQ(notifier.messageTexts().last(), "Vexal Viewer|" + stopped);
    EXPECT_TRUE(notifier.hasStatus(stopped, mlWarning));
    EXPECT_TRUE(inOut().isEmpty()) << inOut().join(", ").toStdString();
    EXPECT_TRUE(projectFilesInHome().isEmpty()) << projectFilesInHome().join(", ").toStdString();
}

// A viewer killed outright during an export leaves the export's work folder in its home. It is
// ours by its exact name and mark: the next start and the next export clear it, and leave a
// live export's folder and a user's look-alikes as they are.
TEST_F(ExportFixture, AKilledViewersProjectFileIsClearedAtTheNextStartOrExportAndNothingElse)
{
    const QString home = appstate.userHomeDirPath;
    const QByteArray xml = ProjectManagerWidget::conversionProjectXml({}, {"/d/a.las"}, "/out/a.las", 0, 0);
    // SIGKILL once the project file is written: no cleanup of the job's runs.
    const auto killedExport = [&] {
        // The child works on a job of its own and then kills itself. SIGKILL lets no destructor
        // run, so the work folder stays behind as it would after a killed viewer.
        const pid_t child = ::fork();
        if (child == 0) {
            CloudExportJob job(1);
            QString error;
            if (job.writeProjectFile(home, xml, error))
                ::kill(::getpid(), SIGKILL);
            ::_exit(2);
        }
        const int status = vxtest::childEnd(child, "the export killed after its project file");
        // The child reaches _exit(2) when the project file could not be written, and then this
        // check fails. _exit also keeps the child from running the test program's own exit
        // handlers. A failure here leaves just the lambda; the count of folders checked after the
        // call fails then too.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    };
    // A user's files and folders of like names, which no rule of ours takes.
    QDir(home).mkpath(".CCproject.xml.tmp-Ab1cD2"); // the exact name, not marked
    // Something of the user's inside the folder, so that clearing it by name alone would lose real
    // data. The file is looked for again at the end of the test.
    QFile user(home + "/.CCproject.xml.tmp-Ab1cD2/notes.txt");
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.close();
    for (const QString& name : {QString("CCproject-x1Y2z3.xml"), QString(".CCproject.xml.tmp-backup"),
                                QString("CCproject.xml")}) {
        QFile f(home + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<root/>");
    }
    // The state that every round must come back to: the folder and the three files just made,
    // along with anything of such a name that was there before.
    const QStringList users = projectFilesInHome();

    // One occasion on which leftovers are cleared: its name for the failure trace and the action
    // that brings it about.
    struct Door {
        const char* what;
        std::function<void()> clear;
    };
    // The first action builds a new panel, as a start does; the old one is destroyed after the new
    // one has been constructed. The second writes a project file through a job that lives no
    // longer than the action, so its own folder is gone again before the check.
    const std::vector<Door> doors{
        {"the next start", [&] { panel = std::make_unique<ProjectManagerWidget>(services()); }},
        {"the next export", [&] {
             CloudExportJob next(1);
             QString error;
             ASSERT_TRUE(next.writeProjectFile(home, xml, error)) << error.toStdString();
         }},
    };
    for (const Door& door : doors) {
        SCOPED_TRACE(door.what);
        CloudExportJob live(1); // a running export's folder stays
        QString error;
        ASSERT_TRUE(live.writeProjectFile(home, xml, error)) << error.toStdString();
        killedExport();
        // Two more than the user's entries: the folder of the live job and the one the killed
        // child left. Without this check the round could pass with nothing to clear.
        ASSERT_EQ(projectFilesInHome().size(), users.size() + 2) << projectFilesInHome().join(", ").toStdString();
        door.clear();
        // What must remain is the user's entries and the live job's folder. The list is sorted
        // again after the addition because projectFilesInHome() returns a sorted one.
        QStringList expected = users;
        expected << QFileInfo(live.projectFile()).dir().dirName();
        expected.sort();
        EXPECT_EQ(projectFilesInHome(), expected) << projectFilesInHome().join(", ").toStdString();
        // The folder being there is not enough: the project file in it must also still hold what
        // the running export was given.
        QFile kept(live.projectFile());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), xml);
    }
    // The live job of the last round has gone out of scope by now, so its folder must be gone as
    // well.
    EXPECT_EQ(projectFilesInHome(), users) << "a job's folder goes with it: " << projectFilesInHome().join(", ").toStdString();
    EXPECT_TRUE(QFileInfo::exists(user.fileName()));
}

TEST_F(ExportFixture, NothingSelectedOrNoConverterIsToldAndNothingRuns)
{
    // With no cloud in the project the panel leaves a line in the message list.
    panel->convertClouds();
    EXPECT_EQ(messages.last(), "No point clouds to convert");

    velkorEntry* a = addSurvey("a.las", 100);
    // This folder is not created, so the converter is missing rather than broken. The box names
    // the full path that was tried.
    appstate.setApplicationDirPath(scratch.filePath("nowhere"));
    dialogs.destination = scratch.filePath("x.las");
    select({a});
    panel->convertClouds();
    EXPECT_EQ(notifier.messageTexts().last(), "Vexal Viewer|Cannot find Cindrel: " + scratch.filePath("nowhere") + "/Cindrel");
    EXPECT_EQ(panel->exportsRunning(), 0);
}

// A program of the panel that is missing, cannot be started or fails is told whole: in a box
// and, as the same text, in the message list (never only in the panel's cut field).
TEST_F(ExportFixture, AProgramThatCannotRunIsToldInABoxAndWholeInTheMessageList)
{
    velkorEntry* a = addSurvey("a.las", 100);
    const QString bin = scratch.filePath("bin");
    QDir().mkpath(bin);
    appstate.setApplicationDirPath(bin);
    const auto program = [&](const QString& name, const QByteArray& content) {
        QFile f(bin + "/" + name);
        f.remove();
        // Null and empty differ here: a Case written with {} has null content, and the old program
        // is removed without a new one taking its place.
        if (content.isNull())
            return;
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    };
    const QByteArray notAProgram("\x7f" "ELF not a program", 20);
    struct Case {
        const char* what;
        QString name;
        QByteArray content; // null: no such program
        std::function<void()> run;
        QString said;       // how the notice begins
    };
    // The selection is made anew for each run, so that a case does not depend on what the one
    // before left selected.
    const auto exportA = [&] {
        select({a});
        dialogs.destination = scratch.filePath("x.las");
        panel->convertClouds();
    };
    const auto histogramOfA = [&] {
        select({a});
        panel->generateHistograms();
    };
    const std::vector<Case> cases{
        {"no converter", "Cindrel", {}, exportA, "Cannot find Cindrel: " + bin + "/Cindrel"},
        {"a converter that cannot start", "Cindrel", notAProgram, exportA, "Cannot start Cindrel: "},
        {"no histogram program", "Olvenmark", {}, histogramOfA, "The histogram program is missing: " + bin + "/Olvenmark"},
        {"a histogram program that cannot start", "Olvenmark", notAProgram, histogramOfA,
         "Cannot start the histogram program " + bin + "/Olvenmark: "},
        {"a histogram program that fails", "Olvenmark", "#!/bin/sh\nexit 2\n", histogramOfA,
         "The histogram program ended with exit code 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for every case, so that the count of one box below means exactly one for this
        // failure.
        notifier.clear();
        program(c.name, c.content);
        c.run();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notifier.messages.isEmpty(); }, 30000));
        // After the box, the export must also have ended: a second box for the same failure would
        // then be caught by the count, and the next case starts with nothing running.
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->exportsRunning() == 0; }, 30000));
        ASSERT_EQ(notifier.messages.size(), 1) << notifier.messageTexts().join("\n").toStdString();
        const RecordingNotifier::Message box = notifier.messages.first();
        EXPECT_EQ(box.kind, MessageKind::Error);
        EXPECT_EQ(box.title, "Vexal Viewer");
        EXPECT_TRUE(box.text.startsWith(c.said)) << box.text.toStdString();
        // The same text, whole and marked as an error, has to be in the message list too.
        EXPECT_TRUE(notifier.hasStatus(box.text, mlError)) << notifier.statusTexts().join("\n").toStdString();
    }
}

TEST_F(ExportFixture, OutputGetsTheChosenFilterSuffixUnlessItHasIt)
{
    velkorEntry* a = addSurvey("a.las", 100);
    select({a});
    dialogs.chosenSuffix = "txt";
    // With the filter "txt", "plain" becomes plain.txt and "done.txt" stays as it is. Both exports
    // are started before either is waited for.
    for (const QString& name : {QString("plain"), QString("done.txt")}) {
        dialogs.destination = scratch.filePath(name);
        panel->convertClouds();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->exportsRunning() == 0; }, 60000));
    EXPECT_TRUE(QFileInfo::exists(scratch.filePath("plain.txt")));
    EXPECT_TRUE(QFileInfo::exists(scratch.filePath("done.txt")));
    EXPECT_FALSE(QFileInfo::exists(scratch.filePath("done.txt.txt")));
}

// A cloud of upper-case name exports, to an upper-case output too; several clouds to one
// folder go on past one the converter refuses, and the user is told which were not written.
TEST_F(ExportFixture, UpperCaseNamesExportAndARefusedCloudCostsOnlyItsOwnFile)
{
    velkorEntry* a = addSurvey("SURVEY.LAS", 2000);
    dialogs.exportOptions = [](CloudExportDialog&) { return true; }; // merged
    dialogs.chosenSuffix = "las";
    // The chosen suffix is "las" and the name ends in ".LAS": the comparison must ignore case, or
    // the output would be named OUT.LAS.las.
    dialogs.destination = scratch.filePath("OUT.LAS");
    select({a});
    panel->convertClouds();
    ASSERT_TRUE(waitForMessage("Export of 1 file(s)")) << notifier.messageTexts().join("\n").toStdString();
    EXPECT_EQ(messages.filter("Export of").last(), "Export of 1 file(s) finished");
    EXPECT_EQ(LasReader(scratch.filePath("OUT.LAS").toStdString()).pointCount(), 2000u);
    EXPECT_FALSE(QFileInfo::exists(scratch.filePath("OUT.LAS.las")));

    messages.clear();
    velkorEntry* bad = addClassCloud("c40.las", 10, 40); // a class LAS point format 3 cannot hold
    velkorEntry* b = addSurvey("b.las", 1000);
    const QString out = exportEachInto("out");
    // The refused cloud stands between two good ones, so the file of the last one shows that the
    // converter went on after the refusal.
    select({a, bad, b});
    panel->convertClouds();
    ASSERT_TRUE(waitForMessage("Export of 3 file(s)")) << notifier.messageTexts().join("\n").toStdString();
    // The message counts the three clouds of the export, although just one was refused. How many
    // outputs are missing, and which, is told in the box.
    EXPECT_EQ(messages.filter("Export of").last(), "Export of 3 file(s) failed: Cindrel ended with exit code 3")
        << notifier.messageTexts().join("\n").toStdString();
    EXPECT_EQ(LasReader((out + "/SURVEY_exp.las").toStdString()).pointCount(), 2000u);
    EXPECT_EQ(LasReader((out + "/b_exp.las").toStdString()).pointCount(), 1000u);
    EXPECT_FALSE(QFileInfo::exists(out + "/c40_exp.las"));
    const QString box = notifier.messageTexts().last();
    EXPECT_TRUE(box.contains("1 of 3 output(s) not written: " + out + "/c40_exp.las (of " + pathOf(bad) + ")"))
        << box.toStdString();
}

// ---- histograms ----

TEST_F(ExportFixture, HistogramRequestRunsThroughTheHistogramProgram)
{
    // A survey and a GeoTIFF, as the properties dialogs then show them.
    velkorEntry* a = addSurvey("a.las", 2000);
    const QString raster = scratch.filePath("photo.tif");
    ASSERT_TRUE(testrasters::writeGeoTiff(raster, testrasters::Spec{}));
    model().ImgEntries->addChild(new ListEntry(raster));
    // With the origin at zero, coordinates relative to it are the same as absolute ones.
    appstate.coordInfo.SetOrigin(0, 0, 0);
    // The group row is selected on purpose along with the cloud and the raster: it has no file of
    // its own and must not add an entry to the request.
    select({a, clouds(), model().ImgEntries->child(0)});
    panel->dispatchMenuEntry(a, "Generate Histograms");
    // Requests are numbered from 0. Once this one is written, the next free number is 1.
    const QString request = appstate.userHomeDirPath + "/Olvenmark0.xml";
    ASSERT_TRUE(QFileInfo::exists(request));
    EXPECT_EQ(panel->nextHistogramRequestId(), 1);
    const QList<SHistogramRequestFile> entries = HistogramRequest::read(request);
    ASSERT_EQ(entries.size(), 2); // the group row requests nothing
    const QString h = cacheTools::getEncryptedFileName(pathOf(a));
    // Results are spread over subfolders named by the first four characters of the file name: a
    // name beginning "ab12cd" goes to ab12/ab12cd….hist under the cache folder.
    EXPECT_EQ(entries.first().outputFile, appstate.app_cache_dir + "/" + h.left(4) + "/" + h + ".hist");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo::exists(entries.at(0).outputFile) && QFileInfo::exists(entries.at(1).outputFile); },
        60000)); // each is written whole, then renamed into place
    const Histograms histograms = HistogramBuilder::read(entries.first().outputFile);
    EXPECT_EQ(histograms.keys(), (QStringList{"Blue", "Classification", "Green", "Intensity", "Red", "X", "Y", "Z"}));

    // The cloud's properties: its Z histogram holds every point.
    UserMessages::install(&notifier);
    PointCloudPropertiesDialog cloudDialog(entries.first().outputFile, panel.get());
    ASSERT_TRUE(cloudDialog.histograms()->hasDrawing());
    // Iterating over the map gives the counts of its bins. Their sum must be the number of points:
    // a point left out or counted twice would show here, however the bins are cut.
    quint64 total = 0;
    for (int count : cloudDialog.histograms()->histograms()->value("Z"))
        total += quint64(count);
    EXPECT_EQ(total, 2000u);
    // The raster's: its colour bands, counted by the same program.
    PropertiesDialogRaster rasterDialog(raster, panel.get());
    ASSERT_NE(rasterDialog.histograms(), nullptr);
    QStringList bands;
    for (int i = 0; i < rasterDialog.histograms()->chooser()->count(); ++i)
        bands << rasterDialog.histograms()->chooser()->itemText(i);
    EXPECT_EQ(bands, (QStringList{"Blue", "Green", "Red"}));
    // Takes the fixture's notifier out again, as it does not outlive this test.
    UserMessages::install(nullptr);
}

TEST_F(ExportFixture, HistogramExtentsAreWrittenWithSixDigitsAndOnlyWhenKnown)
{
    // The box is relative to the origin set on the next line: 5580000 + 1234.5 = 5581234.5, which
    // with six significant digits is written as 5.58123e+06.
    velkorEntry* a = addCloud("a.las", cloud(10, makeBox(1234.5, 0, 0, 2000, 10, 10)));
    appstate.coordInfo.SetOrigin(5580000, 0, 0);
    // With no histogram program to start, the request is written and then left alone, so its text
    // can be read here.
    appstate.setApplicationDirPath(scratch.filePath("nowhere"));
    model().ImgEntries->addChild(new ListEntry(scratch.filePath("r.tif")));
    select({a, model().ImgEntries->child(0)});
    panel->generateHistograms();
    EXPECT_EQ(notifier.messageTexts().last(),
              "Vexal Viewer|The histogram program is missing: " + scratch.filePath("nowhere") + "/Olvenmark");
    QFile f(appstate.userHomeDirPath + "/Olvenmark0.xml");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_TRUE(xml.startsWith("<!DOCTYPE Olvenmark>"));
    const QDomElement root = rootOf(xml);
    const QDomElement cloudFile = root.firstChildElement("File");
    EXPECT_EQ(cloudFile.firstChildElement("MinX").text(), "5.58123e+06");
    // The raster file does not exist, so its extents are unknown. Its entry then has just the two
    // paths, with no empty or zero limits.
    const QDomElement raster = cloudFile.nextSiblingElement("File");
    EXPECT_EQ(childNames(raster), (QStringList{"FilePath", "OutputFile"}));
}

TEST_F(ExportFixture, AnUnwritableRequestNamesItsFileAndUsesNoNumber)
{
    velkorEntry* a = addCloud("a.las", cloud(10));
    // A plain file where the home folder should be makes the write fail whatever rights the user
    // of the test has; taking away write permission would not stop an administrator.
    QFile blocker(scratch.filePath("file"));
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    appstate.userHomeDirPath = scratch.filePath("file"); // a file, not a directory
    select({a});
    panel->generateHistograms();
    EXPECT_TRUE(notifier.messageTexts().last().startsWith(
        "Vexal Viewer|Cannot write the histogram request " + scratch.filePath("file") + "/Olvenmark0.xml"));
    // The number is not used up by the failed attempt: the next request tries Olvenmark0.xml
    // again.
    EXPECT_EQ(panel->nextHistogramRequestId(), 0);
}

TEST(HistogramProgram, LeavesAnExistingResultAndTakesUpTheNextRequest)
{
    QTemporaryDir dir;
    const QString cloudPath = dir.filePath("c.txt");
    QFile c(cloudPath);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    // Columns are x, y, z and intensity. The intensities 10, 20, 20 give the bins 10 with one
    // point and 20 with two, and the three different x values give three bins.
    c.write("1 2 3 10\n4 5 6 20\n7 8 9 20\n");
    c.close();
    const auto request = [&](int n, const QString& out) {
        QFile r(dir.filePath(QString("Olvenmark%1.xml").arg(n)));
        r.open(QIODevice::WriteOnly);
        r.write(QString("<!DOCTYPE Olvenmark>\n<Olvenmark><File><FilePath>%1</FilePath><OutputFile>%2</OutputFile>"
                        "</File></Olvenmark>").arg(cloudPath, out).toUtf8());
    };
    // The content is no histogram at all, so any rewriting of the file would be noticed.
    QFile existing(dir.filePath("old.hist"));
    existing.open(QIODevice::WriteOnly);
    existing.write("keep");
    existing.close();
    request(4, dir.filePath("old.hist"));
    request(5, dir.filePath("new.hist"));
    QProcess program;
    // Just request 4 is named on the command line. Request 5 is found by the program itself, going
    // on from the number in the name, even though the result of request 4 was already there.
    program.start(kProgramDir + "/Olvenmark", {dir.filePath("Olvenmark4.xml")});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    QFile kept(dir.filePath("old.hist"));
    kept.open(QIODevice::ReadOnly);
    EXPECT_EQ(kept.readAll(), "keep");
    const Histograms h = HistogramBuilder::read(dir.filePath("new.hist"));
    EXPECT_EQ(h.value("Intensity"), (QMap<double, int>{{10, 1}, {20, 2}}));
    EXPECT_EQ(h.value("X").size(), 3);
    // The text cloud has no colour columns, so there is no colour histogram, not even an empty
    // one.
    EXPECT_FALSE(h.contains("Red"));
}

TEST(HistogramProgram, RefusesADocumentTypeThatDeclaresEntities)
{
    QTemporaryDir dir;
    QFile r(dir.filePath("Olvenmark0.xml"));
    r.open(QIODevice::WriteOnly);
    r.write("<!DOCTYPE Olvenmark [<!ENTITY x \"y\">]><Olvenmark/>");
    r.close();
    // The document is well-formed XML with the right root, so what is refused is the entity
    // declaration inside the document type.
    EXPECT_THROW(HistogramRequest::read(r.fileName()), std::runtime_error);
    // The number in the name is raised as a number, 9 to 10, and not as its last character. The
    // path is worked out from the name: neither file exists here.
    EXPECT_EQ(HistogramRequest::nextRequestPath(dir.filePath("Olvenmark9.xml")), dir.filePath("Olvenmark10.xml"));
}

// ---- the export dialogs ----

TEST_F(PanelFixture, CloudExportDialogWithoutActiveSystemExportsUnprocessed)
{
    CloudExportDialog dialog(nullptr, false);
    EXPECT_EQ(dialog.windowTitle(), "Cloud Export");
    EXPECT_EQ(dialog.getTargetEpsg(), 0);
    EXPECT_EQ(dialog.getFilesNameExtension(), "_0");
    EXPECT_TRUE(dialog.CoordsLabel->text().startsWith("There is no active coordinates system."));
    EXPECT_TRUE(dialog.writeToOneFile());
    // The suffix becomes part of a file name, so characters that cannot stand in one are dropped:
    // "a/b*c" gives "abc".
    dialog.extensionEdit->setText("a/b*c");
    EXPECT_EQ(dialog.getFilesNameExtension(), "abc");
}

TEST_F(PanelFixture, CloudExportDialogListsTheLoadedClassesInTheTable)
{
    FakeCloudData d = cloud(10);
    // Deliberately out of order, and with 40 beyond the table: resized to 32 entries, it covers
    // the classes 0 to 31. The list then has three rows, in the order 1, 2, 31.
    d.classes = {31, 2, 1, 40};
    addCloud("a.las", d);
    appstate.config.classColors.data().resize(32);
    appstate.config.classColors.data()[2].setName("Ground");
    CloudExportDialog dialog(nullptr, false);
    ASSERT_EQ(dialog.inputClasses->count(), 3);
    // Class numbers are padded to two characters, so that the names line up in the list.
    EXPECT_EQ(dialog.inputClasses->item(0)->text().left(6), " 1 :: ");
    EXPECT_EQ(dialog.inputClasses->item(1)->text(), " 2 :: Ground");
    EXPECT_TRUE(dialog.inputClasses->item(2)->text().startsWith("31 :: "));
    EXPECT_EQ(dialog.getInClasses(), (QSet<quint16>{1, 2, 31}));
    // Unticking class 1 leaves 2 and 31; inverting that leaves just class 1.
    dialog.inputClasses->item(0)->setCheckState(Qt::Unchecked);
    dialog.applyClassListAction(0); // invert
    EXPECT_EQ(dialog.getInClasses(), QSet<quint16>{1});
    dialog.applyClassListAction(1);
    EXPECT_TRUE(dialog.getInClasses().isEmpty());
}

// Without a class table in the display configuration the names come from the class scheme
// file; OK is refused while no class is ticked (an empty choice would export them all).
TEST_F(PanelFixture, CloudExportDialogNamesClassesFromTheSchemeAndNeedsOneTicked)
{
    FakeCloudData d = cloud(10);
    d.classes = {2, 1, 9};
    addCloud("a.las", d);
    // An empty table is what sends the dialog to the scheme file for its names.
    appstate.config.classColors.Clear();
    const QString scheme = scratch.filePath("classes.cls");
    QFile f(scheme);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Never_classified 0 180 180 180 V 0\nUnclassified 1 200 200 200 V 0\nGround 2 166 112 60 V 0\n");
    f.close();
    const QString savedScheme = appstate.config.colorSchemeFile;
    appstate.config.colorSchemeFile = scheme;
    CloudExportDialog dialog(nullptr, false);
    // The scheme is needed while the dialog is constructed. It is put back right after that,
    // before any ASSERT could end the test and leave the changed setting behind.
    appstate.config.colorSchemeFile = savedScheme;
    ASSERT_EQ(dialog.inputClasses->count(), 2) << "class 9 is not in the scheme";
    EXPECT_EQ(dialog.inputClasses->item(0)->text(), " 1 :: Unclassified");
    EXPECT_EQ(dialog.inputClasses->item(1)->text(), " 2 :: Ground");
    EXPECT_TRUE(dialog.okButton->isEnabled());

    dialog.applyClassListAction(1); // none
    EXPECT_FALSE(dialog.okButton->isEnabled());
    EXPECT_FALSE(dialog.noClassLabel->isHidden());
    // Calls accept() directly, past the disabled button, as the Return key may do: the refusal
    // must be in accept() itself.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Ticking a single class, here class 2 in the second row, is enough to allow OK again.
    dialog.inputClasses->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(dialog.okButton->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.getInClasses(), QSet<quint16>{2});
}

TEST_F(PanelFixture, CloudExportDialogKeysAndMergeSwitch)
{
    CloudExportDialog dialog(nullptr, false);
    dialog.show();
    // A plain QDialog closes on Escape; this one must stay open, so that a stray key does not
    // throw away the settings.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    // One output file is ticked at first, so this click turns to one file per cloud, and the field
    // for the name suffix appears.
    dialog.writeToOneFileCB->click();
    EXPECT_FALSE(dialog.extensionEdit->isHidden());
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(ExportProjectDialogTest, ExplainsTheExportAndNeverCopiesTheCache)
{
    ExportProjectDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Export project");
    EXPECT_FALSE(dialog.saveCache());
    EXPECT_TRUE(dialog.explanation()->font().bold());
    EXPECT_EQ(dialog.explanation()->parentWidget(), &dialog);
}

// A merged export onto a cloud it reads is refused by name before anything runs; onto another
// cloud of the project it asks the project's question naming what that file is, and No keeps
// the file as it was.
TEST_F(ExportFixture, AMergedExportOntoACloudOfTheProjectIsRefusedOrAsked)
{
    velkorEntry* a = addSurvey("a.las", 1000);
    velkorEntry* b = addSurvey("b.las", 500);
    dialogs.exportOptions = [](CloudExportDialog&) { return true; }; // merged
    dialogs.chosenSuffix = "las";
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray beforeA = bytes(pathOf(a)), beforeB = bytes(pathOf(b));
    // The answer to any question asked from here on is No.
    shell.mayDiscard = false;

    // The destination is one of the two clouds being read. Here the user gets no choice, as the
    // export would write over its own input.
    dialogs.destination = pathOf(a);
    select({a, b});
    panel->convertClouds();
    EXPECT_EQ(panel->exportsRunning(), 0);
    ASSERT_FALSE(notifier.messageTexts().isEmpty());
    EXPECT_TRUE(notifier.messageTexts().last().contains(pathOf(a) + " is one of the point clouds exported"))
        << notifier.messageTexts().last().toStdString();
    EXPECT_TRUE(shell.questions.isEmpty()) << "refused, not asked";

    // Now b is not among the clouds exported, so replacing it is possible and the user is asked.
    // Just one question may come for it.
    dialogs.destination = pathOf(b);
    select({a});
    panel->convertClouds();
    EXPECT_EQ(panel->exportsRunning(), 0);
    ASSERT_EQ(shell.questions.size(), 1);
    EXPECT_TRUE(shell.questions[0].contains(pathOf(b) + " is a point cloud of this project: saving replaces its data."))
        << shell.questions[0].toStdString();
    // Both files are compared byte by byte with their state before the two attempts: neither the
    // refusal nor the No may have touched them.
    EXPECT_EQ(bytes(pathOf(a)), beforeA);
    EXPECT_EQ(bytes(pathOf(b)), beforeB);
}
