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
#include <QList>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// What keeps a test from running under a window manager of its own; empty when nothing does.
inline QString windowManagerMissing()
{
    if (const QString missing = ownDisplayMissing(); !missing.isEmpty())
        return missing;
    for (const char* tool : {"openbox", "xprop", "xwininfo"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return QStringLiteral("%1 is not installed: no window manager can take a display").arg(tool);
    return {};
}

constexpr const char* kUnderWindowManager = "VX_UNDER_WINDOW_MANAGER";

inline bool underWindowManager()
{
    return qEnvironmentVariableIsSet(kUnderWindowManager);
}

// The case a run under the window manager runs ("1280x1024" for a screen of that size).
inline QString underWindowManagerCase()
{
    return qEnvironmentVariable(kUnderWindowManager);
}

// The start of a test that runs under a window manager: skips without OpenGL or the tools;
// outside that run, runs the current test again for each case (a screen's size, or a display
// and a name) at once, each on a display of its own under openbox, says how they ended (failed
// with their output, skipped as they skipped) and returns; inside one, goes on.
#define VX_UNDER_WINDOW_MANAGER(...)                                                                      \
    do {                                                                                                  \
        VX_SKIP_WITHOUT_GL();                                                                             \
        if (underWindowManager())                                                                         \
            break;                                                                                        \
        if (const QString missing = windowManagerMissing(); !missing.isEmpty())                           \
            GTEST_SKIP() << missing.toStdString();                                                        \
        const OwnDisplayRun run_ = runAgainUnderWindowManager(QList<OwnDisplayCase>{__VA_ARGS__});        \
        if (run_.skipped)                                                                                 \
            GTEST_SKIP() << "skipped under the window manager:\n" << run_.out.toStdString();              \
        ASSERT_TRUE(run_.passed) << "under the window manager:\n" << run_.out.toStdString();              \
        return;                                                                                           \
    } while (false)

// Every case run at once (they wait on their windows, not on the processor); passed when each
// passed, skipped when each that did not pass skipped.
inline OwnDisplayRun runAgainUnderWindowManager(const QList<OwnDisplayCase>& cases)
{
    OwnDisplayRun all;
    QTemporaryDir dir;
    const QString launcher = writeWindowManagerLauncher(dir);
    if (!dir.isValid() || launcher.isEmpty()) {
        all.out = QStringLiteral("the launcher could not be written");
        return all;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QStringLiteral("%1.%2").arg(test->test_suite_name(), test->name());
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const OwnDisplayCase& c : cases) {
        runs.push_back(std::make_unique<QProcess>());
        startOnOwnDisplay(*runs.back(), QStringList(c.display) << launcher, name, kUnderWindowManager, c.name);
    }
    all.passed = true;
    all.skipped = true;
    for (size_t i = 0; i < runs.size(); ++i) {
        const OwnDisplayRun run = finishOnOwnDisplay(*runs[i]);
        all.passed = all.passed && run.passed;
        all.skipped = all.skipped && (run.passed || run.skipped);
        if (!run.passed)
            all.out += QStringLiteral("--- %1 (%2):\n%3\n").arg(cases[int(i)].name, cases[int(i)].display.join(' '),
                                                                run.out.right(8000));
    }
    all.skipped = all.skipped && !all.passed;
    return all;
}
