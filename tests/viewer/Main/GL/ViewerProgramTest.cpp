// The VexalViewer program end to end on the test command's virtual display (Mesa's software
// OpenGL): started on a generated survey with our screenshot option, it converts and draws
// the survey, saves a picture of its window, closes with no worker thread left and exits 0.
// The user's directories are a temporary folder. Skips without a display.
#include "CodeNames.h"
#include "GeneratedSurvey.h"
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "TerrainSurvey.h"
#include "ViewerRun.h"
#include "NeedsDisplay.h"
#include "support/MadeLocale.h"
#include "support/ShellBytes.h"

#include "las/LasWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLibraryInfo>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <vector>

namespace {

// Pixels of the survey's colours: the window's own colours are greys.
int surveyPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int hi = std::max({qRed(p), qGreen(p), qBlue(p)});
            const int lo = std::min({qRed(p), qGreen(p), qBlue(p)});
            n += hi - lo > 25 ? 1 : 0;
        }
    return n;
}

} // namespace

TEST(ViewerProgram, DrawsAGeneratedSurveySavesItsWindowAndClosesCleanly)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = writeGeneratedSurvey(dir, generatedSurveyOptions(60000));

    const QString picture = dir.filePath("window.png");
    const ViewerRun run = runViewer(dir.filePath("home"), {"--screenshot", picture, survey});
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << "the viewer did not finish" << run.report();
    const QString& out = run.out;
    const QString& err = run.err;
    ASSERT_EQ(run.status, QProcess::NormalExit) << err.right(4000).toStdString();
    EXPECT_EQ(run.exitCode, 0) << out.toStdString() << err.right(4000).toStdString();
    EXPECT_TRUE(out.contains("saved a picture of the window to " + picture)) << out.toStdString();
    EXPECT_TRUE(out.contains("0 worker threads running after the window closed")) << out.toStdString();
    EXPECT_FALSE(err.contains("ERROR:")) << err.right(4000).toStdString();
    EXPECT_FALSE(err.contains("QThread: Destroyed while thread is still running"));

    const QImage window(picture);
    ASSERT_FALSE(window.isNull());
    // The survey's points cover the middle of the window, between the docks (60,000 points
    // over the view leave most pixels to the background); the menu bar holds none.
    const QRect middle(window.width() / 3, window.height() / 3, window.width() / 3, window.height() / 3);
    EXPECT_GT(surveyPixels(window, middle), middle.width() * middle.height() / 40);
    EXPECT_EQ(surveyPixels(window, QRect(0, 0, window.width(), 20)), 0) << "the menu bar";
}

// A cloud named relative to the directory the program starts in, in a folder of non-Latin
// name, is converted and drawn, and the program knows it by its full name.
TEST(ViewerProgram, DrawsACloudNamedRelativeToTheDirectoryItStartsIn)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString start = QFileInfo(dir.path()).canonicalFilePath() + "/start";
    ASSERT_TRUE(QDir().mkpath(start + QString::fromUtf8("/práce")));
    const QString survey = writeGeneratedSurvey(dir, generatedSurveyOptions(60000),
                                                QString::fromUtf8("start/práce/měření.las"));
    const QString picture = dir.filePath("window.png");
    const QString log = dir.filePath("run.log");

    const ViewerRun run = runViewer(dir.filePath("home"),
                                    {"-l", log, "--screenshot", picture, QString::fromUtf8("./práce/měření.las")},
                                    180000, start);
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << "the viewer did not finish" << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    const QImage window(picture);
    ASSERT_FALSE(window.isNull()) << run.report();
    const QRect middle(window.width() / 3, window.height() / 3, window.width() / 3, window.height() / 3);
    EXPECT_GT(surveyPixels(window, middle), middle.width() * middle.height() / 40);
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(logFile.readAll());
    EXPECT_TRUE(logged.contains("Added point cloud file " + QDir::cleanPath(survey))) << logged.right(4000).toStdString();
}

// A survey named in the desktop's own 8-bit encoding, as its programs name it, is opened and
// drawn (it was "could not open ...: no such file").
TEST(ViewerProgram, DrawsASurveyNamedInTheDesktopsEightBitEncoding)
{
    VX_SKIP_WITHOUT_DISPLAY();
    struct Desktop {
        const char* locale;
        QByteArray folder; // as the system holds the names
        QByteArray file;
    };
    const Desktop desktops[] = {
        {"de_DE.ISO-8859-1", "\xd6l\xe7\xfcm", "ma\xdf.las"},  // Ölçüm/maß.las
        {"ja_JP.EUC-JP", "\xc2\xac\xce\xcc", "\xc5\xc0.las"}, // 測量/点.las
    };
    for (const Desktop& d : desktops) {
        SCOPED_TRACE(d.locale);
        std::string why;
        if (!vxtest::madeLocale(d.locale, &why)) {
            std::printf("skipped %s: %s\n", d.locale, why.c_str());
            continue;
        }
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString plain = writeGeneratedSurvey(dir, generatedSurveyOptions(20000));
        const QByteArray root = QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath()) + '/';
        ASSERT_EQ(::mkdir((root + d.folder).constData(), 0700), 0);
        const QByteArray survey = root + d.folder + '/' + d.file;
        ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), survey.constData()), 0);
        const QString picture = dir.filePath("window.png");
        // The shell gives the name's bytes as the desktop's session would.
        const QStringList launcher{"/bin/sh", "-c",
                                   QStringLiteral("p=$1; shift; exec env LC_ALL=%1 \"$p\" \"$@\" \"$(printf '%b' '%2')\"")
                                       .arg(QString::fromLatin1(d.locale), vxtest::shellEscaped(survey)),
                                   "sh"};
        const ViewerRun run =
            runViewer(dir.filePath("home"), {"--screenshot", picture}, 180000, QString(), launcher);
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << "the viewer did not finish" << run.report();
        EXPECT_EQ(run.exitCode, 0) << run.report();
        EXPECT_FALSE(run.err.contains("could not open")) << run.report();
        const QImage window(picture);
        ASSERT_FALSE(window.isNull()) << run.report();
        const QRect middle(window.width() / 3, window.height() / 3, window.width() / 3, window.height() / 3);
        EXPECT_GT(surveyPixels(window, middle), middle.width() * middle.height() / 40);
    }
}

// A LAS file of `count` points 1 m apart in a row, orange, written by our writer (LAS 1.2 format 3,
// or 1.4 format 7 with an extended record after the points).
QByteArray surveyBytes(const QTemporaryDir& dir, int versionMinor, int count)
{
    const QString path = dir.filePath(QStringLiteral("written%1_%2.las").arg(versionMinor).arg(count));
    std::vector<LasPoint> points(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        points[std::size_t(i)].x = 512000.0 + i;
        points[std::size_t(i)].y = 5412000.0;
        points[std::size_t(i)].z = 300.0;
        points[std::size_t(i)].red = 65535;
        points[std::size_t(i)].green = 20000;
        points[std::size_t(i)].blue = 10000;
        points[std::size_t(i)].classification = 2;
        points[std::size_t(i)].returnNumber = points[std::size_t(i)].numberOfReturns = 1;
    }
    LasScaling scaling;
    scaling.scale[0] = scaling.scale[1] = scaling.scale[2] = 0.01;
    std::vector<LasVlr> evlrs;
    if (versionMinor >= 4)
        evlrs.push_back(LasVlr::make("surveyor", 7, "site notes", std::vector<std::uint8_t>(400, 'n')));
    {
        LasWriter writer(QFile::encodeName(path).toStdString(),
                         LasWriter::newHeader(versionMinor, versionMinor >= 4 ? 7 : 3, scaling), {}, std::move(evlrs));
        writer.writePoints(points.data(), points.size());
        writer.close();
    }
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// A cloud that cannot be loaded ends the screenshot run at once with a failure, rather than
// after the whole time limit, naming the cloud and why: bytes no reader can use, a file cut
// inside its points, a count that runs into the extended records after them, a pipe and a
// folder of a cloud's name (named once, the reason set apart).
TEST(ViewerProgram, ScreenshotRunEndsWithAFailureAsSoonAsACloudFailsToLoad)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray cut = surveyBytes(dir, 2, 1000);
    cut.chop(500 * 34 + 17);
    QByteArray intoEvlrs = surveyBytes(dir, 4, 1000);
    const std::uint64_t claimed = 1002;
    std::memcpy(intoEvlrs.data() + 247, &claimed, sizeof claimed);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"garbage", "LASF but nothing a reader can use\n"},
        {"cut", cut},
        {"count into the extended records", intoEvlrs},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString broken = dir.filePath(QStringLiteral("broken%1.las").arg(index));
        {
            QFile f(broken);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        // Far below the run's own limit of 300 s.
        const ViewerRun run = runViewer(dir.filePath(QStringLiteral("home%1").arg(index++)),
                                        {"--screenshot", dir.filePath("window.png"), broken}, 120000);
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << "the viewer waited for a cloud that had failed" << run.report();
        const QString& err = run.err;
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(err.contains("loading ended with 0 of 1 point clouds ready")) << err.right(4000).toStdString();
        // The line names the cloud, then the reason after ": ".
        const QString line = "VexalViewer: point cloud not loaded: " + broken + ": ";
        const qsizetype at = err.indexOf(line);
        ASSERT_GE(at, 0) << err.right(4000).toStdString();
        EXPECT_GT(err.mid(at + line.size()).section('\n', 0, 0).trimmed().size(), 10) << err.right(4000).toStdString();
    }

    // What is no regular file is refused, named once, the reason set apart from what failed.
    const QString pipe = dir.filePath("pipe.las"), folder = dir.filePath("folder.las");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString& refused : {pipe, folder}) {
        SCOPED_TRACE(refused.toStdString());
        const ViewerRun run = runViewer(dir.filePath(QStringLiteral("home%1").arg(index++)),
                                        {"--screenshot", dir.filePath("window.png"), refused}, 120000);
        ASSERT_TRUE(run.finished) << run.report();
        const QString line = "VexalViewer: point cloud not loaded: " + refused + ": ";
        const qsizetype at = run.err.indexOf(line);
        ASSERT_GE(at, 0) << run.report();
        const QString reason = run.err.mid(at + line.size()).section('\n', 0, 0);
        EXPECT_TRUE(reason.startsWith("Unable to open file: It is not a regular file (a pipe, a device or a folder)"))
            << reason.toStdString();
        EXPECT_FALSE(reason.contains(refused)) << reason.toStdString();
    }
}

// A survey of one point is drawn: the picture shows it where the view is.
TEST(ViewerProgram, ASurveyOfOnePointIsDrawn)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = dir.filePath("one.las");
    {
        QFile f(survey);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(surveyBytes(dir, 2, 1));
    }
    const QString picture = dir.filePath("window.png");
    const ViewerRun run = runViewer(dir.filePath("home"), {"--screenshot", picture, survey}, 180000);
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    const QImage window(picture);
    ASSERT_FALSE(window.isNull()) << run.report();
    const QRect view = viewInPicture(run, 1);
    ASSERT_FALSE(view.isEmpty()) << run.report();
    EXPECT_GT(surveyPixels(window, view), 0) << "the point is drawn\n" << run.report();
}

// A survey wider than any view can hold to a metre, whose first point lies beyond what the global
// origin may be (2e9 m out, a span of 4.3e9 m in the text): drawn, as a LAS file and as a text,
// with no other item opened to decide the origin.
TEST(ViewerProgram, ASurveyWhoseFirstPointNoOriginHoldsIsDrawn)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        LasScaling scaling;
        scaling.scale[0] = scaling.scale[1] = scaling.scale[2] = 1.0;
        std::vector<LasPoint> points(2);
        const double at[2][3] = {{2e9, 0, 0}, {0, 10, 10}};
        for (int i = 0; i < 2; ++i) {
            LasPoint& p = points[std::size_t(i)];
            p.x = p.rawX = std::int32_t(at[i][0]);
            p.y = p.rawY = std::int32_t(at[i][1]);
            p.z = p.rawZ = std::int32_t(at[i][2]);
            p.red = 65535; // red on the views' black
            p.classification = 2;
            p.returnNumber = p.numberOfReturns = 1;
        }
        LasWriter writer(QFile::encodeName(dir.filePath("wide.las")).toStdString(), LasWriter::newHeader(2, 3, scaling));
        writer.writePoints(points.data(), points.size());
        writer.close();
        QFile text(dir.filePath("wide.txt"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("2000000000.00 0.00 0.00 255 0 0\n0.00 10.00 10.00 255 0 0\n-2300000000.00 5.00 5.00 255 0 0\n");
    }
    int index = 0;
    for (const char* name : {"wide.las", "wide.txt"}) {
        SCOPED_TRACE(name);
        const QString picture = dir.filePath(QStringLiteral("window%1.png").arg(index));
        const ViewerRun run = runViewer(dir.filePath(QStringLiteral("home%1").arg(index++)),
                                        {"--screenshot", picture, dir.filePath(name)}, 180000);
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << run.report();
        EXPECT_EQ(run.exitCode, 0) << run.report();
        EXPECT_FALSE(run.err.contains("point cloud not loaded")) << run.report();
        const QImage window(picture);
        ASSERT_FALSE(window.isNull()) << run.report();
        const QRect view = viewInPicture(run, 1);
        ASSERT_FALSE(view.isEmpty()) << run.report();
        EXPECT_GT(surveyPixels(window, view), 0) << "its points are drawn\n" << run.report();
    }
}

// A pure red survey (green and blue 0 on every point) is drawn red in the colours of its
// points, as the converter caches it, not grey as a survey without colours.
TEST(ViewerProgram, APureRedSurveyIsDrawnRed)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = dir.filePath("red.las");
    std::vector<LasPoint> points;
    for (int i = 0; i < 1600; ++i) {
        LasPoint p;
        p.x = 512000.0 + i % 40;
        p.y = 5412000.0 + i / 40;
        p.z = 300.0 + (i % 7) * 0.1;
        p.red = 65535;
        p.classification = 2;
        p.returnNumber = p.numberOfReturns = 1;
        points.push_back(p);
    }
    LasScaling scaling;
    scaling.scale[0] = scaling.scale[1] = scaling.scale[2] = 0.01;
    {
        LasWriter writer(QFile::encodeName(survey).toStdString(), LasWriter::newHeader(2, 3, scaling));
        writer.writePoints(points.data(), points.size());
        writer.close();
    }
    const QString picture = dir.filePath("window.png");
    const ViewerRun run = runViewer(dir.filePath("home"), {"--screenshot", picture, survey}, 180000);
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    const QImage window(picture);
    ASSERT_FALSE(window.isNull()) << run.report();
    const QRect view = viewInPicture(run, 1);
    ASSERT_FALSE(view.isEmpty()) << run.report();
    int red = 0, grey = 0;
    for (int y = view.top(); y <= view.bottom(); ++y)
        for (int x = view.left(); x <= view.right(); ++x) {
            const QRgb p = window.pixel(x, y);
            red += qRed(p) > 180 && qGreen(p) < 70 && qBlue(p) < 70 ? 1 : 0;
            grey += std::abs(qRed(p) - 126) < 8 && std::abs(qGreen(p) - 126) < 8 && std::abs(qBlue(p) - 126) < 8;
        }
    EXPECT_GT(red, 200) << "grey pixels: " << grey << "\n" << run.report();
}

// With nothing to wait for the screenshot run ends within seconds: an empty window is
// pictured and the run succeeds; a file that is not there or a project that cannot be read
// ends it with a failure that names the file and the reason.
TEST(ViewerProgram, ScreenshotRunWithNothingToDrawEndsWithinSeconds)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString unreadable = dir.filePath("survey.qvp");
    {
        QFile f(unreadable);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("LASF\0\x01\x02\xff\xfe", 9) + QByteArray(400, '\0'));
    }
    struct Case {
        const char* name;
        QStringList files;
        bool succeeds;
        QString reason; // on standard error
    };
    const QString missingProject = dir.filePath("nowhere.qvp");
    const QString missingCloud = dir.filePath("nowhere.las");
    const Case cases[] = {
        {"no file", {}, true, {}},
        {"a project that is not there", {missingProject}, false, missingProject + ": no such file"},
        {"a project that cannot be read", {unreadable}, false, unreadable + ": the project could not be loaded"},
        {"a cloud that is not there", {missingCloud}, false, missingCloud + ": no such file"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString picture = dir.filePath(QStringLiteral("window%1.png").arg(index));
        // Far below the run's own limit of 300 s (the program's start under load included).
        const ViewerRun run = runViewer(dir.filePath(QStringLiteral("home%1").arg(index++)),
                                        QStringList{"--screenshot", picture} + c.files, 90000);
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << "the screenshot run waited for nothing" << run.report();
        EXPECT_EQ(run.status, QProcess::NormalExit) << run.report();
        EXPECT_TRUE(run.out.contains("saved a picture of the window to " + picture)) << run.report();
        if (c.succeeds) {
            EXPECT_EQ(run.exitCode, 0) << run.report();
            EXPECT_FALSE(QImage(picture).isNull());
        } else {
            EXPECT_NE(run.exitCode, 0) << run.report();
            EXPECT_TRUE(run.err.contains("VexalViewer: could not open " + c.reason)) << run.report();
        }
    }
}

// A project given to the screenshot run names clouds that cannot be opened: one that is not
// there, a folder, one of two not there. The run ends with a failure that names each cloud
// not loaded, as it does when the same cloud is given on the command line; a project whose
// cloud opens succeeds.
TEST(ViewerProgram, AProjectsCloudThatCannotBeOpenedFailsTheScreenshotRunNamingIt)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = writeGeneratedSurvey(dir, generatedSurveyOptions(20000), QString::fromUtf8("pomiar łąka.las"));
    const QString missing = dir.filePath("nowhere.las");
    const QString folder = dir.filePath("folder.las");
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char* name;
        QStringList clouds;   // the project's
        QStringList notLoaded; // named by the run; none: it succeeds
    };
    const Case cases[] = {
        {"its cloud opens", {survey}, {}},
        {"a cloud that is not there", {missing}, {missing}},
        {"a folder", {folder}, {folder}},
        {"one of two not there", {survey, missing}, {missing}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString project = dir.filePath(QStringLiteral("project%1.qvp").arg(index));
        {
            QSettings qs(project, QSettings::IniFormat);
            qs.beginWriteArray("Clouds", int(c.clouds.size()));
            for (int i = 0; i < c.clouds.size(); ++i) {
                qs.setArrayIndex(i);
                qs.setValue("cloud", c.clouds.at(i));
            }
            qs.endArray();
        }
        const QString picture = dir.filePath(QStringLiteral("window%1.png").arg(index));
        const ViewerRun run =
            runViewer(dir.filePath(QStringLiteral("home%1").arg(index++)), {"--screenshot", picture, project}, 180000);
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << run.report();
        EXPECT_EQ(run.status, QProcess::NormalExit) << run.report();
        EXPECT_TRUE(run.out.contains("saved a picture of the window to " + picture)) << run.report();
        if (c.notLoaded.isEmpty()) {
            EXPECT_EQ(run.exitCode, 0) << run.report();
            EXPECT_FALSE(run.err.contains("point cloud not loaded")) << run.report();
            continue;
        }
        EXPECT_NE(run.exitCode, 0) << run.report();
        for (const QString& cloud : c.notLoaded)
            EXPECT_TRUE(run.err.contains("VexalViewer: point cloud not loaded: " + cloud)) << run.report();
        EXPECT_FALSE(run.err.contains("not loaded: " + survey)) << run.report();
    }
}

// An option the viewer does not have ("--version"), or one without its value, ends the run
// with exit code 1 and the reason on standard error, and no window is started: with a display
// at hand a run that went on would show its window until someone closed it.
TEST(ViewerProgram, AnOptionTheViewerDoesNotHaveEndsTheRunWithExitCode1)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        QStringList arguments;
        const char* reason;
    } cases[] = {
        {{"--version"}, "Unknown option 'version'."},
        {{"-x", "a.las"}, "Unknown option 'x'."},
        {{"a.las", "--log"}, "Missing value after '--log'."},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ViewerRun run = runViewer(dir.filePath(QStringLiteral("home%1").arg(index++)), c.arguments, 30000);
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << "the viewer started its window" << run.report();
        EXPECT_EQ(run.status, QProcess::NormalExit) << run.report();
        EXPECT_EQ(run.exitCode, 1) << run.report();
        EXPECT_EQ(run.err, QStringLiteral("VexalViewer: %1\nVexalViewer --help lists the options.\n").arg(c.reason))
            << run.report();
        EXPECT_TRUE(run.out.isEmpty()) << run.report();
    }
}

// "--help" is answered before the application object exists: without any display, and
// without the user's folders, settings or caches being made. An option the viewer does not
// have is judged once Qt has taken its own: with Qt's "-platform offscreen" it is refused
// without a display too, and nothing is made either.
TEST(ViewerProgram, HelpAndArgumentErrorsAnswerWithoutADisplayAndTouchNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath("home");
    ASSERT_TRUE(QDir().mkpath(home));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                             "XDG_CACHE_HOME"})
        env.remove(name);

    QProcess help;
    help.setProcessEnvironment(env);
    help.start(QCoreApplication::applicationDirPath() + "/VexalViewer", {"--help"});
    ASSERT_TRUE(help.waitForFinished(30000));
    EXPECT_EQ(help.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(help.exitCode(), 0) << help.readAllStandardError().toStdString();
    const QString text = QString::fromLocal8Bit(help.readAllStandardOutput());
    EXPECT_TRUE(text.startsWith("Usage: VexalViewer [options] [files...]")) << text.toStdString();
    EXPECT_TRUE(text.contains("--epsg <code>")) << text.toStdString();
    EXPECT_TRUE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "nothing is made in the user's home";

    QProcess wrong;
    wrong.setProcessEnvironment(env);
    wrong.start(QCoreApplication::applicationDirPath() + "/VexalViewer", {"-platform", "offscreen", "-x"});
    ASSERT_TRUE(wrong.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(wrong.readAllStandardError());
    EXPECT_TRUE(err.contains("VexalViewer: Unknown option 'x'.\nVexalViewer --help lists the options.\n"))
        << err.toStdString();
    EXPECT_EQ(wrong.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(wrong.exitCode(), 1);
    EXPECT_TRUE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "nothing is made in the user's home";
}

// A platform that cannot show the views' OpenGL widgets ("-platform offscreen", with a
// display or without, "minimal", "vnc", "vkkhrdisplay"), one without a screen ("linuxfb"
// without a framebuffer device), one Qt gives up on ("eglfs" without a display device,
// "minimalegl" on an X display, "wayland" without its plug-in, a platform that does not
// exist), or no display at all (none named, or one that is not there), ends the run with exit
// code 1 and one line saying that the viewer needs OpenGL and a display, never with a crash
// or Qt's abort (the splash screen asked a missing screen where to go); a driver without
// OpenGL 2.1 ends it with -1 (255), a code no other failure of the start gives. The line
// gives the platform's own reason, never a plug-in's remark or another warning said before
// it (a runtime folder of the wrong permissions makes Qt remark on it first).
TEST(ViewerProgram, WithoutOpenGLViewsOrADisplayTheRunEndsWithOneLineAndExitCode1)
{
    struct Case {
        const char* name;
        QStringList arguments;
        bool display;
        int exitCode = 1;
        const char* saying = "";
        QStringList environment = {};
        QStringList notSaying = {};
        bool remarkFirst = false; // the runtime folder open to others: Qt remarks on it first
    };
    const QStringList remarks = {"QStandardPaths", "runtime directory"};
    const Case cases[] = {
        {"offscreen platform with a display", {"-platform", "offscreen"}, true, 1, "cannot show OpenGL views"},
        {"offscreen platform without a display", {"-platform", "offscreen"}, false, 1, "cannot show OpenGL views"},
        {"no display", {}, false, 1, "could not connect to display"},
        {"a display that is not there", {}, false, 1, "could not connect to display :31999", {"DISPLAY=:31999"}},
        {"minimal platform", {"-platform", "minimal"}, false, 1, "the platform \"minimal\" cannot show OpenGL views"},
        {"minimal platform after a remark", {"-platform", "minimal"}, false, 1,
         "the platform \"minimal\" cannot show OpenGL views", {}, remarks, true},
        {"vnc platform", {"-platform", "vnc:size=640x480:port=0"}, false, 1, "cannot show OpenGL views"},
        {"vkkhrdisplay platform", {"-platform", "vkkhrdisplay"}, false, 1, "cannot show OpenGL views"},
        {"eglfs platform without a display device", {"-platform", "eglfs"}, false},
        {"eglfs platform after a remark", {"-platform", "eglfs"}, false, 1, "", {}, remarks, true},
        {"minimalegl platform on a display", {"-platform", "minimalegl"}, true, 1, "",
         {}, {"Opened display", "Initialized display"}},
        {"wayland platform without its plug-in", {"-platform", "wayland"}, false, 1,
         "Could not find the Qt platform plugin \"wayland\""},
        {"a platform that does not exist", {"-platform", "no-such-platform"}, true, 1,
         "Could not find the Qt platform plugin \"no-such-platform\""},
        {"linuxfb platform without a framebuffer", {"-platform", "linuxfb:fb=/dev/no-such-fb"}, true, 1,
         "the platform \"linuxfb\" has no screen (Failed to open framebuffer /dev/no-such-fb"},
        {"linuxfb platform on a machine without a framebuffer device", {"-platform", "linuxfb"}, true, 1,
         "the platform \"linuxfb\" has no screen (Unable to figure out framebuffer device"},
        {"a driver without OpenGL 2.1", {"--screenshot", "never.png"}, true, 255, "no OpenGL 2.1 context",
         {"MESA_GL_VERSION_OVERRIDE=2.0", "MESA_GLSL_VERSION_OVERRIDE=110"}},
    };
    const QString platforms = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.display && qEnvironmentVariableIsEmpty("DISPLAY"))
            continue; // run without a display: the other cases still tell
        if (c.arguments.contains("wayland") && !QDir(platforms).entryList({"*wayland*"}).isEmpty())
            continue; // the plug-in is there: no longer the case
        if (c.arguments.contains("linuxfb") && (QFile::exists("/dev/fb0") || QFile::exists("/dev/graphics/fb0")))
            continue; // a framebuffer device: no longer the case
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.filePath("home"));
        env.insert("XDG_RUNTIME_DIR", dir.path());
        if (c.remarkFirst) {
            const QString runtime = dir.filePath("runtime");
            ASSERT_TRUE(QDir().mkpath(runtime));
            ASSERT_TRUE(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                           | QFileDevice::ExeOther));
            env.insert("XDG_RUNTIME_DIR", runtime);
        }
        env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        for (const char* name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                 "XDG_CACHE_HOME", "QT_LOGGING_RULES"})
            env.remove(name);
        if (!c.display)
            env.remove("DISPLAY");
        for (const QString& setting : c.environment)
            env.insert(setting.section('=', 0, 0), setting.section('=', 1));
        QProcess viewer;
        viewer.setProcessEnvironment(env);
        viewer.setWorkingDirectory(dir.path());
        viewer.start(QCoreApplication::applicationDirPath() + "/VexalViewer", c.arguments);
        ASSERT_TRUE(viewer.waitForFinished(60000)) << "the run did not end";
        const QString err = QString::fromLocal8Bit(viewer.readAllStandardError());
        EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(viewer.exitCode(), c.exitCode) << err.toStdString();
        const QStringList said = err.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(said.size(), 1) << err.toStdString();
        EXPECT_TRUE(said.first().startsWith("VexalViewer needs OpenGL and a display: ")) << err.toStdString();
        EXPECT_FALSE(said.first().trimmed().endsWith(':')) << "a reason is given";
        EXPECT_TRUE(said.first().contains(QLatin1String(c.saying))) << err.toStdString();
        for (const QString& remark : c.notSaying)
            EXPECT_FALSE(said.first().contains(remark)) << err.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath("never.png")));
    }
}

// The program is started once, and the OpenMP runtime (which Qt Core loads) reads the user's
// settings as given: it prints them once when it starts (OMP_DISPLAY_ENV), its own spin where
// the user set none, and the program still answers its arguments.
struct RuntimeSettingCase {
    const char* name;
    const char* setting; // the user's; nullptr: none
    const char* spinCount;
};

class ViewerRuntimeSettings : public ::testing::TestWithParam<RuntimeSettingCase> {};

TEST_P(ViewerRuntimeSettings, TheProgramStartsOnceWithTheUsersSettings)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys())
        if (name.startsWith("OMP_") || name.startsWith("GOMP_"))
            env.remove(name);
    env.insert("OMP_DISPLAY_ENV", "verbose");
    if (const char* setting = GetParam().setting) {
        const QStringList pair = QString::fromLatin1(setting).split('=');
        env.insert(pair[0], pair[1]);
    }
    QProcess help;
    help.setProcessEnvironment(env);
    help.start(QCoreApplication::applicationDirPath() + "/VexalViewer", {"--help"});
    ASSERT_TRUE(help.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(help.readAllStandardError());
    EXPECT_EQ(help.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(help.readAllStandardOutput()).startsWith("Usage: VexalViewer"));
    EXPECT_TRUE(err.contains(QStringLiteral("GOMP_SPINCOUNT = '%1'").arg(GetParam().spinCount))) << err.toStdString();
    EXPECT_EQ(err.count("OPENMP DISPLAY ENVIRONMENT BEGIN"), 1) << "the runtime starts once: " << err.toStdString();
}

const RuntimeSettingCase kRuntimeSettings[] = {
    {"NoneSet", nullptr, "300000"},
    {"UserPassive", "OMP_WAIT_POLICY=passive", "0"},
    {"UserSpinCount", "GOMP_SPINCOUNT=123456", "123456"},
};
INSTANTIATE_TEST_SUITE_P(All, ViewerRuntimeSettings, ::testing::ValuesIn(kRuntimeSettings),
                         [](const auto& i) { return std::string(i.param.name); });

// Qt's own options pass as in every Qt program, a session manager's "-session" among them:
// the window starts, draws, and opens the file given after them (not there: the run names
// it); an option neither Qt nor the viewer has still ends the run with exit code 1.
TEST(ViewerProgram, QtsOwnOptionsPassAndTheFilesGivenAreOpened)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath("nowhere.las");
    const struct {
        const char* name;
        QStringList options;
    } cases[] = {
        {"platform", {"-platform", "xcb"}},
        {"style", {"-style", "Fusion"}},
        {"reverse", {"-reverse"}},
        {"window geometry", {"-qwindowgeometry", "800x600"}},
        {"session", {"-session", "1015a3c2e4f5d6000172836498100000001230004"}},
        {"two at once, between the viewer's", {"-style", "Fusion", "-e", "2180", "-reverse"}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString picture = dir.filePath(QStringLiteral("window%1.png").arg(index));
        const ViewerRun run = runViewer(dir.filePath(QStringLiteral("home%1").arg(index++)),
                                        c.options + QStringList{"--screenshot", picture, missing}, 90000);
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << run.report();
        EXPECT_EQ(run.status, QProcess::NormalExit) << run.report();
        EXPECT_FALSE(run.err.contains("Unknown option")) << run.report();
        EXPECT_TRUE(run.out.contains("saved a picture of the window to " + picture)) << run.report();
        EXPECT_TRUE(run.err.contains("VexalViewer: could not open " + missing + ": no such file")) << run.report();
    }

    // The offscreen platform is taken too, never refused as an option: it cannot show the
    // views, and the run ends saying so.
    const ViewerRun offscreen = runViewer(dir.filePath("home-offscreen"),
                                          {"-platform", "offscreen", "--screenshot", dir.filePath("off.png")}, 90000);
    ASSERT_TRUE(offscreen.finished) << offscreen.report();
    EXPECT_TRUE(offscreen.err.contains("VexalViewer needs OpenGL and a display: ")) << offscreen.report();
    EXPECT_FALSE(offscreen.err.contains("Unknown option")) << offscreen.report();

    const ViewerRun refused = runViewer(dir.filePath("home-refused"), {"-style", "Fusion", "--bogus", missing}, 30000);
    ASSERT_TRUE(refused.finished) << refused.report();
    EXPECT_EQ(refused.exitCode, 1) << refused.report();
    EXPECT_EQ(refused.err, "VexalViewer: Unknown option 'bogus'.\nVexalViewer --help lists the options.\n")
        << refused.report();
}

// Rasters the command line does not open (a GDAL virtual dataset, an .xml) are said in the
// status line, naming the file and why; the run goes on and the virtual dataset's source is
// never asked for.
TEST(ViewerProgram, CommandLineRastersNotOpenedAreSaidInTheStatusLine)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString vrt = dir.filePath("ortho.vrt");
    const QString xml = dir.filePath("ortho.tif.aux.xml");
    for (const QString& path : {vrt, xml}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<VRTDataset rasterXSize=\"1\" rasterYSize=\"1\"></VRTDataset>\n");
    }
    const QString log = dir.filePath("run.log");
    const QString picture = dir.filePath("window.png");
    const ViewerRun run = runViewer(dir.filePath("home"), {"-l", log, "--screenshot", picture, vrt, xml}, 90000);
    ASSERT_TRUE(run.finished) << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(logFile.readAll());
    for (const QString& line :
         {vrt + " is not opened: a GDAL virtual dataset reads the files and addresses it names",
          xml + " is not opened: an .xml file is no raster image (a raster's .aux.xml is read with the raster)"})
        EXPECT_TRUE(said.contains("StatusInfo: 2 " + line)) << line.toStdString() << "\n" << said.right(4000).toStdString();
}

// A picture-only run of a project that holds a cloud and no camera shows the cloud whole;
// one whose view shows no cloud (mode None) is drawn all the same, at once; a window place
// saved larger than the screen is fitted to it, so the picture shows the whole window drawn.
// Each run leaves the project file as it was.
TEST(ViewerProgram, ScreenshotOfAProjectEndsDrawnAndLeavesTheProjectAsItWas)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = writeGeneratedSurvey(dir, generatedSurveyOptions(20000));
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    QByteArray tooLarge;
    {
        QWidget window;
        window.setGeometry(0, 0, screen.width() + 318, screen.height() + 496);
        tooLarge = window.saveGeometry();
    }
    struct Case {
        const char* name;
        int cloudMode;       // -1: not stored
        QByteArray geometry; // empty: not stored
        bool surveyShown;
    };
    const Case cases[] = {
        {"no camera", -1, {}, true},
        {"cloud mode None", 0, {}, false},
        {"a window larger than the screen", -1, tooLarge, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString project = dir.filePath(QStringLiteral("project%1.qvp").arg(index));
        {
            QSettings qs(project, QSettings::IniFormat);
            qs.beginWriteArray("Clouds", 1);
            qs.setArrayIndex(0);
            qs.setValue("cloud", survey);
            qs.endArray();
            if (c.cloudMode >= 0) {
                qs.beginWriteArray("DisplayModes", 1);
                qs.setArrayIndex(0);
                qs.setValue("ViewDisplayOptions/cloudDisplayMode", c.cloudMode);
                qs.endArray();
            }
            if (!c.geometry.isEmpty())
                qs.setValue("MW/geometry", c.geometry);
        }
        // The run's own set-up gives the project the test's free-space threshold first: the
        // bytes compared are those the program is handed.
        turnOffDiskSpaceCheckInProject(project);
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        const QString picture = dir.filePath(QStringLiteral("window%1.png").arg(index));
        // Far below the run's own limit of 300 s: a view left waiting would reach it.
        const ViewerRun run =
            runViewer(dir.filePath(QStringLiteral("home%1").arg(index++)), {"--screenshot", picture, project}, 180000);
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << run.report();
        EXPECT_EQ(run.exitCode, 0) << run.report();
        EXPECT_FALSE(run.err.contains("still waiting for")) << run.report();
        const QImage window(picture);
        ASSERT_FALSE(window.isNull()) << run.report();
        EXPECT_LE(window.width(), screen.width());
        EXPECT_LE(window.height(), screen.height());
        // The survey fills the view's height: its lower part is drawn too.
        const QRect lower(window.width() / 3, window.height() * 55 / 100, window.width() / 3, window.height() / 4);
        if (c.surveyShown)
            EXPECT_GT(surveyPixels(window, lower), lower.width() * lower.height() / 100);
        else
            EXPECT_EQ(surveyPixels(window, lower), 0);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before) << "the project is not written";
        file.close();
    }
}

// A project saved after a ground classification, view 1 showing the Elevation model of the
// ground class (2) over terrain at 300 to 2000 m and no points: the picture-only run waits
// for the model of the view's area to be made and drawn, so the picture holds the model all
// over the survey, as the window does once settled. Saved with the model off, the same view
// is empty there: each part of the survey differs between the two pictures.
TEST(ViewerProgram, ScreenshotOfAProjectWithASurfaceModelShowsTheModel)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 2 km square, 1.5 million points: its model takes longer to make than the view to say
    // that it shows no points, as a survey's does.
    const QString terrain = writeTerrain(dir, QStringLiteral("terrain.las"), 512000.0, 5403000.0, 2000);
    struct Shot {
        QImage picture;
        QRect view;
    };
    const auto shoot = [&](int modelMode) -> Shot {
        const QString name = QStringLiteral("model%1").arg(modelMode);
        const QString project = dir.filePath(name + ".qvp");
        {
            QSettings qs(project, QSettings::IniFormat);
            qs.beginWriteArray("Clouds", 1);
            qs.setArrayIndex(0);
            qs.setValue("cloud", terrain);
            qs.endArray();
            qs.beginWriteArray("DisplayModes", 1);
            qs.setArrayIndex(0);
            qs.beginGroup("ViewDisplayOptions");
            qs.setValue("cloudDisplayMode", 0);
            qs.setValue("modelDisplayMode", modelMode);
            qs.beginWriteArray("modelVisibleClasses", 1);
            qs.setArrayIndex(0);
            qs.setValue("cl", 2);
            qs.endArray();
            qs.endGroup();
            qs.endArray();
        }
        const QString picture = dir.filePath(name + ".png");
        const ViewerRun run = runViewer(dir.filePath("home" + name), {"--screenshot", picture, project}, 180000);
        EXPECT_TRUE(run.started) << run.startError.toStdString();
        EXPECT_TRUE(run.finished) << run.report();
        EXPECT_EQ(run.exitCode, 0) << run.report();
        EXPECT_FALSE(run.err.contains("could not be made")) << run.report();
        const Shot shot{QImage(picture), viewInPicture(run, 1)};
        EXPECT_FALSE(shot.picture.isNull() || shot.view.isEmpty()) << run.report();
        return shot;
    };
    const Shot none = shoot(0);
    const Shot model = shoot(3); // Elevation
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(model.picture.size(), none.picture.size());
    ASSERT_EQ(model.view, none.view);

    // The square survey fills the view's shorter side about its middle; each cell of a 4 x 4
    // grid inside it is empty without the model and mostly the model's with it.
    const QRect& view = model.view;
    const int side = std::min(view.width(), view.height()) * 8 / 10;
    const QRect survey(view.center().x() - side / 2, view.center().y() - side / 2, side, side);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const QRect cell(survey.left() + i * side / 4, survey.top() + j * side / 4, side / 4, side / 4);
            EXPECT_EQ(surveyPixels(none.picture, cell), 0) << "cell " << i << "," << j;
            int differing = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    const QRgb a = model.picture.pixel(x, y), b = none.picture.pixel(x, y);
                    differing += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                           std::abs(qBlue(a) - qBlue(b))}) > 24 ? 1 : 0;
                }
            EXPECT_GT(differing, cell.width() * cell.height() / 2) << "cell " << i << "," << j;
        }
}

// The picture run of a project naming a survey and a cloud of a type the viewer cannot read
// (an E57 scan): the scan keeps its row, the run names it with its reason and exits 1, as the
// README says of a cloud that cannot be opened.
TEST(ViewerProgram, APictureRunOfAProjectWithACloudTheViewerCannotReadExits1NamingIt)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString las = dir.filePath("a.las");
    writeSampleSurvey(QFile::encodeName(las).toStdString(), generatedSurveyOptions(20000));
    const QString scan = dir.filePath("scan.e57");
    {
        QFile f(scan);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("ASTM-E57") + QByteArray(2040, '\0'));
    }
    const QString project = dir.filePath("site.qvp");
    {
        QSettings qs(project, QSettings::IniFormat);
        qs.beginWriteArray("Clouds", 2);
        qs.setArrayIndex(0);
        qs.setValue("cloud", las);
        qs.setArrayIndex(1);
        qs.setValue("cloud", scan);
        qs.endArray();
    }
    turnOffDiskSpaceCheckInProject(project);
    const ViewerRun run = runViewer(dir.filePath("home"), {"--screenshot", dir.filePath("window.png"), project}, 180000);
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << run.report();
    EXPECT_EQ(run.exitCode, 1) << run.report();
    EXPECT_TRUE(run.err.contains(scan)) << run.report();
}

namespace {

// A launcher that starts the viewer with the memory a session allows it (the address-space
// limit, as `ulimit -v` sets it) at `megabytes`.
QStringList withMemoryLimit(int megabytes)
{
    return QStringList{"bash", "-c", QStringLiteral("ulimit -v %1 && exec \"$@\"").arg(megabytes * 1024), "bash"};
}

} // namespace

// Memory this session allows the program (the address-space limit, set in the child as
// `ulimit -v` does): too little to start is said naming memory, with exit code 1 and never an
// abort or a crash; under 1 and 2 GiB the window starts, and a survey is drawn or said to be
// short of memory, never taken for a file that cannot be read.
TEST(ViewerProgram, MemoryShortIsSaidAsMemoryNeverAsACrashOrAnUnreadableFile)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString las = dir.filePath("survey.las");
    writeSampleSurvey(QFile::encodeName(las).toStdString(), generatedSurveyOptions(200000));
    const ViewerRun shortRun = runViewer(dir.filePath("home-short"), {"--screenshot", dir.filePath("short.png"), las},
                                         120000, {}, withMemoryLimit(512));
    ASSERT_TRUE(shortRun.finished) << shortRun.report();
    EXPECT_EQ(shortRun.status, QProcess::NormalExit) << shortRun.report();
    EXPECT_EQ(shortRun.exitCode, 1) << shortRun.report();
    EXPECT_TRUE(shortRun.err.contains("VexalViewer: Not enough memory to start Vexal Viewer: this session allows the "
                                      "program 512 MB of memory (ulimit -v), and it needs at least 1024 MB."))
        << shortRun.report();
    EXPECT_FALSE(shortRun.err.contains("bad_alloc")) << shortRun.report();

    // At 1 GiB the window starts; the survey is drawn, or, where its conversion's threads find
    // no room, said to be short of memory, never taken for a file that cannot be read. At 2 GiB
    // it is drawn.
    for (const int megabytes : {1024, 2048}) {
        SCOPED_TRACE(megabytes);
        const QString picture = dir.filePath(QStringLiteral("window%1.png").arg(megabytes));
        const ViewerRun run = runViewer(dir.filePath(QStringLiteral("home%1").arg(megabytes)),
                                        {"--screenshot", picture, las}, 180000, {}, withMemoryLimit(megabytes));
        ASSERT_TRUE(run.finished) << run.report();
        EXPECT_EQ(run.status, QProcess::NormalExit) << run.report();
        EXPECT_TRUE(QFile::exists(picture)) << run.report();
        EXPECT_FALSE(run.err.contains("Unable to open/read")) << run.report();
        EXPECT_FALSE(run.err.contains("Bad::alloc")) << run.report();
        if (megabytes == 2048 || run.exitCode != 0) {
            EXPECT_EQ(run.exitCode == 0, megabytes == 2048 || !run.err.contains("Not enough memory to convert " + las))
                << run.report();
        }
    }
}

// A survey too large for the memory a session allows (the address-space limit, set in the
// child): at each limit the window starts, and the survey is drawn or said short of memory in
// the user's words, naming the file. The conversion's threads are the first to find no room:
// a thread that could not be started was said as "Resource temporarily unavailable" of a
// cache that could not be written. Every text the run says (its boxes, its end) holds no
// class of ours and no system name of memory short.
TEST(ViewerProgram, ASurveyShortOfMemoryIsSaidAsMemoryInTheUsersWords)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString las = dir.filePath("survey.las");
    writeSampleSurvey(QFile::encodeName(las).toStdString(), generatedSurveyOptions(6000000));
    int saidShort = 0;
    for (const int megabytes : {1100, 1300, 1500, 1700}) {
        SCOPED_TRACE(megabytes);
        const ViewerRun run =
            runViewer(dir.filePath(QStringLiteral("home%1").arg(megabytes)),
                      {"--screenshot", dir.filePath("window.png"), las}, 180000, {}, withMemoryLimit(megabytes));
        ASSERT_TRUE(run.finished) << run.report();
        EXPECT_EQ(run.status, QProcess::NormalExit) << run.report();
        QStringList said;
        for (const QString& line : run.err.split('\n'))
            if (line.startsWith("message:") || line.startsWith("VexalViewer:"))
                said << line;
        for (const QString& line : std::as_const(said)) {
            EXPECT_EQ(codeNameIn(line), QString()) << line.toStdString();
            EXPECT_FALSE(line.contains("Unable to write") || line.contains("Unable to open/read"))
                << line.toStdString();
        }
        if (run.exitCode != 0) {
            ++saidShort;
            EXPECT_TRUE(said.join('\n').contains("Not enough memory to convert " + las)) << run.report();
        }
    }
    EXPECT_GT(saidShort, 0) << "no limit was short of memory for the survey: the test shows nothing";
}

// A survey already cached, opened with the memory a session allows at 1 GiB (the limit set
// in the child): its points are drawn at once, as the window starts, and the software
// driver compiles its drawing code then. The views' back buffers of 4096 pixels and a
// drawing thread per core for each view took so much of the allowed address space that the
// driver's compiler found none, and the run ended in SIGSEGV or an abort ("LLVM ERROR:
// Unable to allocate section memory") three times in four. Each run under the limit is
// drawn and ends with exit code 0.
TEST(ViewerProgram, ACachedSurveyIsDrawnUnderAMemoryLimitOf1GiB)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString las = dir.filePath("survey.las");
    writeSampleSurvey(QFile::encodeName(las).toStdString(), generatedSurveyOptions(200000));
    const QString home = dir.filePath("home");
    const ViewerRun caching = runViewer(home, {"--screenshot", dir.filePath("caching.png"), las}, 180000);
    ASSERT_TRUE(caching.finished) << caching.report();
    ASSERT_EQ(caching.exitCode, 0) << "the survey is cached without a limit" << caching.report();

    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const QString picture = dir.filePath(QStringLiteral("window%1.png").arg(run));
        const ViewerRun limited =
            runViewer(home, {"--screenshot", picture, las}, 180000, {}, withMemoryLimit(1024));
        ASSERT_TRUE(limited.finished) << limited.report();
        ASSERT_EQ(limited.status, QProcess::NormalExit) << limited.report();
        EXPECT_EQ(limited.exitCode, 0) << limited.report();
        EXPECT_FALSE(limited.err.contains("LLVM ERROR")) << limited.report();
        const QImage window(picture);
        ASSERT_FALSE(window.isNull()) << limited.report();
        const QRect view = viewInPicture(limited, 1);
        ASSERT_FALSE(view.isEmpty()) << limited.report();
        EXPECT_GT(surveyPixels(window, view), view.width() * view.height() / 40) << limited.report();
    }
}
