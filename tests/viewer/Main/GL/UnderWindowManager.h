#pragma once
// A window test that must see what a user's desktop does (a window manager framing, placing
// and mapping the windows) runs again in a process of its own, on a display of its own with
// openbox taking it: the test command's shared display has no window manager, and one started
// there would take every other test program's windows too. The test's body runs in that
// process (underWindowManager() is true there); the test itself only starts it and reports
// how it ended.
#include "NeedsDisplay.h"
#include "OwnDisplay.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <csignal>

// What keeps a test from running under a window manager of its own; empty when nothing does.
inline QString windowManagerMissing()
{
    if (const QString missing = ownDisplayMissing(); !missing.isEmpty())
        return missing;
    for (const char* tool : {"openbox", "xprop"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return QStringLiteral("%1 is not installed: no window manager can take a display").arg(tool);
    return {};
}

inline bool underWindowManager()
{
    return qEnvironmentVariableIsSet("VX_UNDER_WINDOW_MANAGER");
}

// The start of a test that runs under a window manager: skips without OpenGL or the tools;
// outside that run, runs the current test again on a screen of `screen` under openbox, says
// how it ended (failed with its output, skipped as it skipped) and returns; inside it, goes on.
#define VX_UNDER_WINDOW_MANAGER(screen)                                                                   \
    do {                                                                                                  \
        VX_SKIP_WITHOUT_GL();                                                                             \
        if (underWindowManager())                                                                         \
            break;                                                                                        \
        if (const QString missing = windowManagerMissing(); !missing.isEmpty())                           \
            GTEST_SKIP() << missing.toStdString();                                                        \
        const WindowManagerRun run_ = runAgainUnderWindowManager(screen);                                 \
        if (run_.skipped)                                                                                 \
            GTEST_SKIP() << "skipped under the window manager:\n" << run_.out.toStdString();              \
        ASSERT_TRUE(run_.passed) << "under the window manager:\n" << run_.out.toStdString();              \
        return;                                                                                           \
    } while (false)

struct WindowManagerRun {
    bool passed = false;
    bool skipped = false;
    QString out; // standard output and error together
};

inline WindowManagerRun runAgainUnderWindowManager(const QSize& screen, int timeoutMs = 480000)
{
    WindowManagerRun run;
    QTemporaryDir dir;
    const QString launcher = writeWindowManagerLauncher(dir);
    if (!dir.isValid() || launcher.isEmpty()) {
        run.out = QStringLiteral("the launcher could not be written");
        return run;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VX_UNDER_WINDOW_MANAGER", "1");
    env.remove("QT_QPA_PLATFORM");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    child.start(ownDisplay(screen).first(),
                ownDisplay(screen).mid(1) << launcher << QCoreApplication::applicationFilePath() << filter);
    if (!child.waitForStarted(30000)) {
        run.out = child.errorString();
        return run;
    }
    if (!child.waitForFinished(timeoutMs)) {
        child.terminate();
        if (!child.waitForFinished(10000))
            child.kill();
        child.waitForFinished(10000);
        run.out = QStringLiteral("did not end within %1 s\n").arg(timeoutMs / 1000);
    }
    run.out += QString::fromLocal8Bit(child.readAll());
    run.skipped = run.out.contains(QLatin1String("[  SKIPPED ] 1 test"));
    run.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
        && run.out.contains(QLatin1String("[  PASSED  ] 1 test"));
    return run;
}
