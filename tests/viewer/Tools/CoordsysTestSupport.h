#pragma once
// Helpers shared by the coordinate-system tests: table files in a temporary directory, the
// service's boxes as lines, and a capture of the log.
#include "support/RecordingNotifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace coordstest {

// The tables generated from PROJ's database at build time, beside the test program.
inline QString generatedTablesDir()
{
    return QCoreApplication::applicationDirPath();
}

inline void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(text), text.size());
}

// A directory holding the two table files with the given contents.
struct TableDir {
    QTemporaryDir dir;
    TableDir(const QByteArray& epsg, const QByteArray& axes)
    {
        writeText(dir.filePath("epsg"), epsg);
        writeText(dir.filePath("epsg_axis_orientations"), axes);
    }
    QString path() const { return dir.path(); }
};

// The service's message boxes as "info[title]: text", in order.
inline QStringList infoBoxes(const RecordingNotifier& notifier)
{
    QStringList lines;
    for (const RecordingNotifier::Message& m : notifier.messages)
        lines << QStringLiteral("info[%1]: %2").arg(m.title, m.text);
    return lines;
}

// Collects the Qt messages (the log) written while it lives, as "debug: text" or
// "warning: text".
class LogCapture {
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handler)) { lines().clear(); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    QStringList taken()
    {
        QStringList result = lines();
        lines().clear();
        return result;
    }

private:
    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
    {
        const char* level = type == QtDebugMsg ? "debug" : type == QtWarningMsg ? "warning" : "other";
        lines() << QString::fromLatin1(level) + QLatin1String(": ") + msg;
    }
    QtMessageHandler m_previous;
};

} // namespace coordstest
