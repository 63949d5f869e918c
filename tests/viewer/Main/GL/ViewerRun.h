#pragma once
// Runs the VexalViewer program beside the tests on the test command's display with Mesa's
// software OpenGL, its user directories in a folder of its own, and collects how it ended.
// The default wait is longer than the viewer's own screenshot limit (300 s), so that a run
// that is never drawn ends by itself and says what it waited for.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>

struct ViewerRun {
    bool started = false;
    bool finished = false;
    QString startError;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
    QString stacks; // a run that did not finish: its threads' stacks, where gdb is at hand
    qint64 peakKiB = 0; // the most memory the program held (VmHWM), as last seen while it ran

    // What a failed assertion prints of the run.
    std::string report() const
    {
        return QStringLiteral("standard output:\n%1\nstandard error (end):\n%2\n%3")
            .arg(out, err.right(6000), stacks.left(20000))
            .toStdString();
    }
};

// A project handed to the program carries its own settings, and a project without the
// free-space threshold gets the default one: the test's project is given 0 as well.
inline void turnOffDiskSpaceCheckInProject(const QString& path)
{
    // A pipe, a device or a huge file given as a project is the test's point: left alone.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > 1024 * 1024)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray text = file.readAll();
    file.close();
    if (text.contains("\nlowDiskSpaceGB=") || text.startsWith("lowDiskSpaceGB="))
        return;
    const int general = text.indexOf("[General]");
    if (general < 0) {
        text.prepend("[General]\nlowDiskSpaceGB=0\n\n");
    } else {
        const int lineEnd = text.indexOf('\n', general);
        text.insert(lineEnd < 0 ? text.size() : lineEnd + 1, lineEnd < 0 ? "\nlowDiskSpaceGB=0\n" : "lowDiskSpaceGB=0\n");
    }
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

// `workingDirectory`: where the program starts, for names given relative; by default the
// test's own. `launcher`: a program and its arguments that start the viewer (xvfb-run with a
// screen of another size), the viewer's path and arguments after them.
inline ViewerRun runViewer(const QString& home, const QStringList& arguments, int timeoutMs = 330000,
                           const QString& workingDirectory = QString(), const QStringList& launcher = {})
{
    // The run must not depend on this machine's free disk space: by default the viewer
    // refuses to convert a cloud with less than 5 GB free.
    const QString data = home + "/.local/share/Velkor Software/Vexal Viewer";
    QDir().mkpath(data);
    if (!QFile::exists(data + "/viewer.cfg")) {
        QFile config(data + "/viewer.cfg");
        if (config.open(QIODevice::WriteOnly))
            config.write("[General]\nlowDiskSpaceGB=0\n");
    }
    for (const QString& argument : arguments)
        if (argument.endsWith(QLatin1String(".qvp"), Qt::CaseInsensitive))
            turnOffDiskSpaceCheckInProject(QDir(workingDirectory).absoluteFilePath(argument));
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    // Qt's platform asks for it as it starts, and says on standard error when it is missing.
    const QString runtime = home + "/.runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    env.remove("QT_QPA_PLATFORM");
    env.remove("QT_LOGGING_RULES"); // the program's own choice of what reaches the terminal
    viewer.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty())
        viewer.setWorkingDirectory(workingDirectory);
    const QString program = QCoreApplication::applicationDirPath() + "/VexalViewer";
    if (launcher.isEmpty())
        viewer.start(program, arguments);
    else
        viewer.start(launcher.first(), launcher.mid(1) + QStringList{program} + arguments);
    ViewerRun run;
    run.started = viewer.waitForStarted(30000);
    run.startError = viewer.errorString();
    if (!run.started)
        return run;
    // Its memory is looked at while it runs: the high-water mark only grows.
    const QString status = QStringLiteral("/proc/%1/status").arg(viewer.processId());
    QElapsedTimer waited;
    waited.start();
    while (!(run.finished = viewer.waitForFinished(250) || viewer.state() == QProcess::NotRunning)
           && waited.elapsed() < timeoutMs) {
        QFile proc(status);
        if (!proc.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : proc.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                run.peakKiB = std::max(run.peakKiB, line.mid(6).trimmed().split(' ').value(0).toLongLong());
    }
    if (!run.finished) {
        // Where it hangs, then what it said.
        QProcess gdb;
        gdb.start("gdb", {"-p", QString::number(viewer.processId()), "-batch", "-nx", "-ex", "thread apply all bt 30"});
        if (gdb.waitForFinished(60000))
            run.stacks = QString::fromLocal8Bit(gdb.readAllStandardOutput());
        // A launcher ends its display and the viewer with it when asked to end.
        viewer.terminate();
        if (!viewer.waitForFinished(10000)) {
            viewer.kill();
            viewer.waitForFinished(10000);
        }
    }
    run.status = viewer.exitStatus();
    run.exitCode = viewer.exitCode();
    run.out = QString::fromLocal8Bit(viewer.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(viewer.readAllStandardError());
    return run;
}

// The rectangle of view `viewId` in the picture of a run with the screenshot option, as the
// program reports it; empty when it does not.
inline QRect viewInPicture(const ViewerRun& run, int viewId)
{
    const QRegularExpression line(
        QStringLiteral("VexalViewer: view %1 at (\\d+),(\\d+) size (\\d+)x(\\d+) in the picture").arg(viewId));
    const QRegularExpressionMatch m = line.match(run.out);
    if (!m.hasMatch())
        return {};
    return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
}
