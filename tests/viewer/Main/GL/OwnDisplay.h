#pragma once
// A virtual display of its own for a program a test starts on a screen of another size: the
// test command's own launcher (scripts/with-display.sh, copied beside the test programs as
// vx-with-display). Its server takes a display number no parallel test holds and does not reset
// between its clients; the launcher's exit code is the program's.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

// This test program started again on the display `launcher` gives (ownDisplay's, and what runs
// before the program there, such as the window manager's launcher) to run the one test `test`,
// with `variable` set to `value` to tell it the case it runs in.
inline void startOnOwnDisplay(QProcess& self, const QStringList& launcher, const QString& test, const char* variable,
                              const QString& value)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(variable, value);
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    self.setProcessEnvironment(env);
    self.setProcessChannelMode(QProcess::MergedChannels);
    self.start(launcher.first(), launcher.mid(1) << QCoreApplication::applicationFilePath() << "--gtest_filter=" + test);
}

// Waits for that run, ends it when it does not end, and checks that it ran its test and passed.
inline void expectPassedOnOwnDisplay(QProcess& self)
{
    ASSERT_TRUE(self.waitForStarted(30000));
    const bool ended = self.waitForFinished(400000);
    if (!ended) {
        self.terminate(); // the launcher ends its display and the test with it
        if (!self.waitForFinished(10000))
            self.kill();
    }
    const QString said = QString::fromLocal8Bit(self.readAll());
    ASSERT_TRUE(ended) << said.right(8000).toStdString();
    EXPECT_EQ(self.exitCode(), 0) << said.right(8000).toStdString();
    EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.right(8000).toStdString();
}
