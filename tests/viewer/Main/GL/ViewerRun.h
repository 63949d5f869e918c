#pragma once
// Runs the VexalViewer program beside the tests on the test command's display with Mesa's
// software OpenGL, its user directories in a folder of its own, and collects how it ended.
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

struct ViewerRun {
    bool started = false;
    bool finished = false;
    QString startError;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

inline ViewerRun runViewer(const QString& home, const QStringList& arguments, int timeoutMs = 240000)
{
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    env.remove("QT_QPA_PLATFORM");
    env.remove("QT_LOGGING_RULES"); // the program's own choice of what reaches the terminal
    viewer.setProcessEnvironment(env);
    viewer.start(QCoreApplication::applicationDirPath() + "/VexalViewer", arguments);
    ViewerRun run;
    run.started = viewer.waitForStarted(10000);
    run.startError = viewer.errorString();
    if (!run.started)
        return run;
    run.finished = viewer.waitForFinished(timeoutMs);
    run.status = viewer.exitStatus();
    run.exitCode = viewer.exitCode();
    run.out = QString::fromLocal8Bit(viewer.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(viewer.readAllStandardError());
    return run;
}
