// What the VexalViewer program writes to the terminal for one start, conversion and exit of a
// generated survey (and a cloud missing beside it, said once and nothing more from Qt): no
// debug line there, and every debug line in the log file when it is asked for one (-l). A
// log file that cannot be written is said once on standard error,
// which then takes the log. Runs on the test command's virtual display; skips without one.
#include "GeneratedSurvey.h"
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "ViewerRun.h"
#include "NeedsDisplay.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The texts of the debug lines of a log file (after the time stamp and the level), but for
// the shortest.
QStringList debugTexts(const QByteArray& log)
{
    QStringList texts;
    for (const QByteArray& line : log.split('\n')) {
        const qsizetype at = line.indexOf(" : Debug:    ");
        const QString text = at >= 0 ? QString::fromLocal8Bit(line.mid(at + 13)).trimmed() : QString();
        if (text.size() > 8) // short ones ("0", "true") could be part of any other line
            texts << text;
    }
    return texts;
}

class QuietTerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        VX_SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(dir.isValid());
        survey = writeGeneratedSurvey(dir, generatedSurveyOptions(60000));
    }
    ViewerRun run(const QString& home, const QStringList& extra)
    {
        ViewerRun r = runViewer(dir.filePath(home), QStringList{"--screenshot", dir.filePath(home + ".png")} + extra
                                                        + QStringList{survey});
        EXPECT_TRUE(r.started) << r.startError.toStdString();
        EXPECT_TRUE(r.finished) << "the viewer did not finish";
        EXPECT_EQ(r.exitCode, 0) << r.err.right(4000).toStdString();
        return r;
    }

    QTemporaryDir dir;
    QString survey;
};

} // namespace

TEST_F(QuietTerminal, DebugLinesGoToTheLogFileAndNeverToTheTerminal)
{
    const QString log = dir.filePath("viewer.log");
    const ViewerRun logged = run("logged", {"-l", log});
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no log file was written";
    const QStringList texts = debugTexts(file.readAll());
    // The cache, the conversion and the window's start-up all say what they do.
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.join('\n').contains("memory use = ")) << texts.join('\n').left(4000).toStdString();
    EXPECT_TRUE(texts.join('\n').contains("temp file pool")) << texts.join('\n').left(4000).toStdString();
    for (const QString& text : texts)
        EXPECT_FALSE(logged.err.contains(text)) << "on the terminal with a log file: " << text.toStdString();

    // Without a log file the same run prints none of them.
    const ViewerRun quiet = run("quiet", {});
    int onTerminal = 0;
    QString first;
    for (const QString& text : texts)
        if (quiet.err.contains(text) && onTerminal++ == 0)
            first = text;
    EXPECT_EQ(onTerminal, 0) << "first debug line on the terminal: " << first.toStdString() << "\nstandard error:\n"
                             << quiet.err.left(4000).toStdString();
}

TEST_F(QuietTerminal, UnwritableLogFileIsSaidOnceAndStandardErrorTakesTheLog)
{
    const QString log = dir.filePath("no such folder/viewer.log");
    const ViewerRun r = run("unwritable", {"-l", log});
    const QString said = QStringLiteral("The log file \"%1\" cannot be written").arg(log);
    EXPECT_EQ(r.err.count(said), 1) << r.err.left(4000).toStdString();
    EXPECT_TRUE(r.err.contains("; the log goes to standard error. Tools > Settings turns the log off or names "
                               "another file."))
        << r.err.left(4000).toStdString();
    EXPECT_TRUE(r.err.contains(" : Debug:    ")) << r.err.left(4000).toStdString();
    EXPECT_FALSE(QFile::exists(log));
    // The settings saved at the end do not keep the path for later starts.
    QFile settings(dir.filePath("unwritable/.local/share/Velkor Software/Vexal Viewer/viewer.cfg"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly)) << "the run saves the user's settings";
    EXPECT_FALSE(settings.readAll().contains("no such folder"));
}

// A cloud missing beside a survey (its row stays, with no cache to read classes from): the
// run says which one, once, and Qt says nothing of files opened without a name.
TEST_F(QuietTerminal, AMissingCloudIsSaidAndNothingMore)
{
    const QString missing = dir.filePath("gone.las");
    const ViewerRun r = runViewer(dir.filePath("missing"), {"--screenshot", dir.filePath("missing.png"), survey, missing});
    ASSERT_TRUE(r.finished) << r.report();
    EXPECT_EQ(r.err.count("VexalViewer: could not open " + missing + ": no such file"), 1) << r.report();
    EXPECT_FALSE(r.err.contains("QFSFileEngine")) << r.report();
    EXPECT_FALSE(r.err.contains("No file name specified")) << r.report();
}
