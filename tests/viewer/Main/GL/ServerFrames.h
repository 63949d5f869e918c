#pragma once
// Where the X server holds a window and the frame its window manager put around it, read by
// the X tools (xwininfo, xprop), for the window tests under a window manager.
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <limits>

// What a tool prints of the X server's answer: `program` run with `arguments`; empty when it
// could not be run.
inline QString serverSaid(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(30000))
        return {};
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

// The frame the window manager put around the window `id`, as the X server holds it (the
// window's own place and the frame's extents the manager gave it); null while the window is
// not shown and framed.
inline QRect serverFrame(WId id)
{
    const auto number = [](const QString& text, const QString& label) {
        const QRegularExpressionMatch m =
            QRegularExpression(QRegularExpression::escape(label) + QStringLiteral("\\s*(-?\\d+)")).match(text);
        return m.hasMatch() ? m.captured(1).toInt() : std::numeric_limits<int>::min();
    };
    const QString info = serverSaid("xwininfo", {"-id", QString::number(id)});
    const QString extents = serverSaid("xprop", {"-id", QString::number(id), "_NET_FRAME_EXTENTS"});
    const QRegularExpressionMatch e =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    if (!info.contains(QLatin1String("IsViewable")) || !e.hasMatch())
        return {};
    const int x = number(info, "Absolute upper-left X:"), y = number(info, "Absolute upper-left Y:");
    const int w = number(info, "Width:"), h = number(info, "Height:");
    return QRect(QPoint(x - e.captured(1).toInt(), y - e.captured(3).toInt()),
                 QPoint(x + w - 1 + e.captured(2).toInt(), y + h - 1 + e.captured(4).toInt()));
}

// The window's frame once the window manager has framed it and Qt has taken the same place.
inline QRect settledFrame(QWidget* window)
{
    QRect frame;
    const bool settled = QTest::qWaitFor(
        [&] {
            frame = serverFrame(window->winId());
            return frame.isValid() && frame == window->frameGeometry();
        },
        60000);
    EXPECT_TRUE(settled) << window->metaObject()->className() << " not framed where Qt has it: the server says "
                         << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    return frame;
}

inline std::string text(const QRect& r)
{
    return QStringLiteral("(%1, %2) %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}
