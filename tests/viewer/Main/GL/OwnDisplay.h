#pragma once
// A virtual display of its own for a program a test starts on a screen of another size: the
// test command's own launcher (scripts/with-display.sh, copied beside the test programs as
// vx-with-display). Its server takes a display number no parallel test holds and does not reset
// between its clients; the launcher's exit code is the program's.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <csignal>

// What keeps a test from starting a display of its own; empty when nothing does.
inline QString ownDisplayMissing()
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        return QStringLiteral("Xvfb is not installed: no display of another size can be started");
    if (!QFileInfo(QCoreApplication::applicationDirPath() + "/vx-with-display").isExecutable())
        return QStringLiteral("vx-with-display is not beside the test programs (configure the build again)");
    return {};
}

// The launcher and its arguments; the program and its own arguments follow them.
inline QStringList ownDisplay(const QSize& screen)
{
    return {QCoreApplication::applicationDirPath() + "/vx-with-display", "-s",
            QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())};
}

// Starts the program on its display once a window manager (openbox) has taken that display,
// as on a user's desktop: the manager frames the window, and places and constrains it.
inline QString writeWindowManagerLauncher(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("with-window-manager.sh");
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write("#!/bin/sh\n"
                 "openbox --sm-disable >/dev/null 2>&1 &\n"
                 "for i in $(seq 200); do\n"
                 "  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && exec \"$@\"\n"
                 "  sleep 0.05\n"
                 "done\n"
                 "echo 'the window manager did not start' >&2\n"
                 "exit 99\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return path;
}

// One test of this program run again on a display of its own: the display's launcher and its
// arguments (ownDisplay's, and what runs before the program there, such as the window
// manager's launcher), and the name of its case, which the run finds in the variable it is
// started with.
struct OwnDisplayCase {
    OwnDisplayCase(const QSize& screen)
        : display(ownDisplay(screen)), name(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()))
    {
    }
    OwnDisplayCase(const QStringList& display, const QString& name) : display(display), name(name) {}
    QStringList display;
    QString name;
};

// How such a run ended.
struct OwnDisplayRun {
    bool passed = false;
    bool skipped = false;
    QString out; // standard output and error together
};

// This test program started again on the display `launcher` gives to run the one test `test`,
// with `variable` set to `value` to tell it the case it runs in. Its windows are the display's
// own (the test command's platform is not taken there), and it ends with this process.
inline void startOnOwnDisplay(QProcess& self, const QStringList& launcher, const QString& test, const char* variable,
                              const QString& value)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(variable, value);
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    env.remove("QT_QPA_PLATFORM");
    self.setProcessEnvironment(env);
    self.setProcessChannelMode(QProcess::MergedChannels);
    self.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    self.start(launcher.first(), launcher.mid(1) << QCoreApplication::applicationFilePath() << "--gtest_filter=" + test);
}

// Waits for that run, ends it when it does not end within `timeoutMs`, and says how it ended.
inline OwnDisplayRun finishOnOwnDisplay(QProcess& self, int timeoutMs = 480000)
{
    OwnDisplayRun run;
    if (!self.waitForStarted(30000)) {
        run.out = self.errorString();
        return run;
    }
    if (!self.waitForFinished(timeoutMs)) {
        self.terminate(); // the launcher ends its display and the test with it
        if (!self.waitForFinished(10000))
            self.kill();
        self.waitForFinished(10000);
        run.out = QStringLiteral("did not end within %1 s\n").arg(timeoutMs / 1000);
        run.out += QString::fromLocal8Bit(self.readAll());
        return run;
    }
    run.out = QString::fromLocal8Bit(self.readAll());
    run.skipped = run.out.contains(QLatin1String("[  SKIPPED ] 1 test"));
    run.passed = self.exitStatus() == QProcess::NormalExit && self.exitCode() == 0
        && run.out.contains(QLatin1String("[  PASSED  ] 1 test"));
    return run;
}

// Waits for that run and checks that it ran its test and passed.
inline void expectPassedOnOwnDisplay(QProcess& self)
{
    const OwnDisplayRun run = finishOnOwnDisplay(self);
    EXPECT_TRUE(run.passed) << run.out.right(8000).toStdString();
}
