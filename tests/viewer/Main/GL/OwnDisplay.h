#pragma once
// A virtual display of its own for a program a test starts on a screen of another size: the
// test command's own launcher (scripts/with-display.sh, copied beside the test programs as
// vx-with-display). Its server takes a display number no parallel test holds and does not reset
// between its clients; the launcher's exit code is the program's.
#include <QCoreApplication>
#include <QFileInfo>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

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
