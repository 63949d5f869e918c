#include "Common/Logging.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// A formatted line that fits here costs no allocation; a longer one grows the buffer and
// is still written whole.
constexpr qsizetype kLineBufferSize = 20000;

// The writer's state lives on the heap and is never destroyed, so messages logged while
// other globals are torn down at exit (the open-file pools log then) still find it.
struct LogWriter {
    QMutex g_mutex;                 // guards ff, logLine, fileName; nothing under it logs
    QFile* ff = nullptr;            // open from the first message after logOn
    QByteArray logLine;
    QString fileName;
    bool toStandardError = false;   // the file could not be opened: said once, stderr takes the log

    QMutex configMutex;             // guards the fields below; never held while logging
    bool useLog = false;
    bool quiet = false;             // quietDebugLines() was called: debug lines off without a log
    LogClock clock;
    LogStateObserver observer;

    LogWriter() { logLine.reserve(kLineBufferSize); }
};

LogWriter& writer()
{
    static LogWriter* w = new LogWriter;
    return *w;
}

const char* levelText(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:    return " : Debug:    ";
    case QtInfoMsg:     return " : Info:     ";
    case QtWarningMsg:  return " : Warning:  ";
    case QtCriticalMsg: return " : Critical: ";
    case QtFatalMsg:    return " : Fatal: !! ";
    }
    return " : Debug:    ";
}

// "yyyy.MM.dd hh:mm:ss.zzz", written by hand: QDateTime::toString parses its format
// at every call, which made it the largest cost of a log line.
QByteArray timeStamp(const QDateTime& when)
{
    const QDate date = when.date();
    const QTime time = when.time();
    char text[40];
    const int length = std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d:%02d.%03d",
                                     date.year(), date.month(), date.day(), time.hour(),
                                     time.minute(), time.second(), time.msec());
    return QByteArray(text, length);
}

void appendLogLine(QByteArray& out, QtMsgType type, const QByteArray& stamp, const QByteArray& msg)
{
    out.append(stamp);
    out.append(levelText(type));
    out.append(msg);
    out.append("\r\n", 2);
}

// Our categories and uncategorised qDebug(): while a log file takes the messages, debug
// lines go there; otherwise a quiet program keeps them off the terminal. QT_LOGGING_RULES
// is applied after these rules, so it decides where it says something.
void applyDebugRules(bool toLog, bool quiet)
{
    if (toLog)
        QLoggingCategory::setFilterRules(QStringLiteral("vexal.*.debug=true\ndefault.debug=true"));
    else if (quiet)
        QLoggingCategory::setFilterRules(QStringLiteral("vexal.*.debug=false\ndefault.debug=false"));
    else
        QLoggingCategory::setFilterRules(QString());
}

void notify(const QString& name, bool on)
{
    LogWriter& w = writer();
    LogStateObserver observer;
    {
        QMutexLocker locker(&w.configMutex);
        w.useLog = on;
        observer = w.observer;
    }
    if (observer)
        observer(name, on);
}

} // namespace

QByteArray formatLogLine(QtMsgType type, const QDateTime& when, const QByteArray& msg)
{
    QByteArray line;
    appendLogLine(line, type, timeStamp(when), msg);
    return line;
}

void myMessageOutput(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    // A message raised while this thread writes a line (a warning of the file layer)
    // would deadlock on the writer's mutex: it goes to stderr instead.
    thread_local bool writing = false;
    if (writing) {
        std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
        return;
    }
    writing = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{writing};

    LogWriter& w = writer();
    LogClock clock;
    {
        QMutexLocker locker(&w.configMutex);
        clock = w.clock;
    }
    const QByteArray stamp = timeStamp(clock ? clock() : QDateTime::currentDateTime());
    const QByteArray text = msg.toLocal8Bit();

    {
        QMutexLocker locker(&w.g_mutex);
        if (!w.ff && !w.toStandardError) {
            auto* file = new QFile(w.fileName);
            if (w.fileName.isEmpty() || !file->open(QIODevice::WriteOnly | QIODevice::Append)) {
                // Said once; from here on standard error takes the log, as it would without one.
                std::fprintf(stderr, "The log file \"%s\" cannot be written (%s); the log goes to standard error.\n",
                             w.fileName.toLocal8Bit().constData(), file->errorString().toLocal8Bit().constData());
                delete file;
                w.toStandardError = true;
            } else {
                w.ff = file;
            }
        }
        w.logLine.resize(0);
        appendLogLine(w.logLine, type, stamp, text);
        if (w.ff) {
            w.ff->write(w.logLine);
            w.ff->flush();
        } else {
            w.logLine.chop(2); // a terminal's line ends with the line feed alone
            w.logLine.append('\n');
            std::fwrite(w.logLine.constData(), 1, size_t(w.logLine.size()), stderr);
            std::fflush(stderr);
        }
    }
    if (type == QtFatalMsg)
        std::abort();
}

void logOn(const QString& logname)
{
    LogWriter& w = writer();
    {
        QMutexLocker locker(&w.g_mutex);
        if (w.fileName != logname) {
            delete w.ff;            // the next message opens the new file
            w.ff = nullptr;
        }
        w.toStandardError = false;  // a file that could not be opened is tried once more
        w.fileName = logname;
    }
    qInstallMessageHandler(myMessageOutput);
    applyDebugRules(true, false);
    notify(logname, true);
}

void logOn(const char* logname)
{
    logOn(QString::fromLocal8Bit(logname));
}

void logOff()
{
    qInstallMessageHandler(nullptr);
    bool quiet = false;
    {
        LogWriter& w = writer();
        QMutexLocker locker(&w.configMutex);
        quiet = w.quiet;
    }
    applyDebugRules(false, quiet);
    notify(logFileName(), false);
}

void quietDebugLines(bool quiet)
{
    LogWriter& w = writer();
    {
        QMutexLocker locker(&w.configMutex);
        w.quiet = quiet;
    }
    if (!isLogOn())
        applyDebugRules(false, quiet);
}

void setLogStateObserver(LogStateObserver observer)
{
    LogWriter& w = writer();
    QMutexLocker locker(&w.configMutex);
    w.observer = std::move(observer);
}

QString logFileName()
{
    LogWriter& w = writer();
    QMutexLocker locker(&w.g_mutex);
    return w.fileName;
}

bool isLogOn()
{
    LogWriter& w = writer();
    QMutexLocker locker(&w.configMutex);
    return w.useLog;
}

void setLogClock(LogClock clock)
{
    LogWriter& w = writer();
    QMutexLocker locker(&w.configMutex);
    w.clock = std::move(clock);
}

QString threadIdText(quint32 id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0'));
}

QString getThreadId()
{
    // The kernel's thread id: 32 bits and unique among live threads, unlike a truncated
    // pthread handle.
    return threadIdText(static_cast<quint32>(gettid()));
}
