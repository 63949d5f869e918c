#include "Common/Logging.h"

#include "Common/LocalPath.h"
#include "Common/RegularFile.h"

#include <QFile>
#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A formatted line that fits here costs no allocation; a longer one grows the buffer and
// is still written whole.
constexpr qsizetype kLineBufferSize = 20000;

// What start-up says before its log is opened: some dozens of lines; a flood beyond this
// still reaches standard error.
constexpr qsizetype kMaxEarlyMessages = 5000;

struct EarlyMessage {
    QtMsgType type;
    QByteArray stamp;
    QByteArray text;
};

// Set while this thread writes a line: a message raised meanwhile (a warning of the file
// layer) would deadlock on the writer's mutex.
thread_local bool t_writing = false;

// The writer's state lives on the heap and is never destroyed, so messages logged while
// other globals are torn down at exit (the open-file pools log then) still find it.
struct LogWriter {
    QMutex g_mutex;                 // guards ff, logLine, fileName; nothing under it logs
    QFile* ff = nullptr;            // open from the first message after logOn
    QByteArray logLine;
    QString fileName;
    bool toStandardError = false;   // the file could not be opened: said once, stderr takes the log
    bool keepingEarly = false;      // keepEarlyMessages() until logOn() or logOff()
    QList<EarlyMessage> early;
    std::atomic<QtMessageHandler> beforeKeeping{nullptr}; // read without g_mutex

    QMutex configMutex;             // guards the fields below; never held while logging
    bool useLog = false;
    bool quiet = false;             // quietDebugLines() was called: debug lines off without a log
    QString settingsPlace;          // where the log is turned off, for the message of a failed open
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

QByteArray stampNow()
{
    LogWriter& w = writer();
    LogClock clock;
    {
        QMutexLocker locker(&w.configMutex);
        clock = w.clock;
    }
    return timeStamp(clock ? clock() : QDateTime::currentDateTime());
}

// The log is appended to: a pipe's open would wait for a reader, and a device (or a link to
// one) is no place for it. Looked at before the open, and the open itself never waits.
bool openForAppend(QFile& file, QString* why)
{
    const QString name = file.fileName();
    const QString notAFile = QStringLiteral("it is a pipe, a device or a folder, not a regular file");
    if (name.isEmpty()) {
        *why = QStringLiteral("no file name");
        return false;
    }
    if (isPresentButNotAFile(name)) {
        *why = notAFile;
        return false;
    }
    const int fd = ::open(LocalPath::toBytes(name).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC,
                          0666);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *why = notAFile;
        return false;
    }
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = file.errorString();
        return false;
    }
    return true;
}

// One line into the log file (opened by the first line after logOn), or to standard error
// when it cannot be. The caller holds g_mutex and has set t_writing.
void writeLine(LogWriter& w, QtMsgType type, const QByteArray& stamp, const QByteArray& text)
{
    if (!w.ff && !w.toStandardError) {
        auto* file = new QFile(w.fileName);
        QString why;
        if (!openForAppend(*file, &why)) {
            // Said once; from here on standard error takes the log, as it would without one.
            QString place;
            {
                QMutexLocker config(&w.configMutex);
                place = w.settingsPlace;
            }
            const QString where =
                place.isEmpty() ? QString() : QStringLiteral(" %1 turns the log off or names another file.").arg(place);
            std::fprintf(stderr, "The log file \"%s\" cannot be written (%s); the log goes to standard error.%s\n",
                         LocalPath::forTerminal(w.fileName).constData(), why.toLocal8Bit().constData(),
                         where.toLocal8Bit().constData());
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

// The handler of keepEarlyMessages(): the line is kept for the log, and said where it was
// said before.
void keepingMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    LogWriter& w = writer();
    // Raised while this thread holds the writer (a clock that warns, the file layer): only said.
    if (!t_writing) {
        t_writing = true;
        const QByteArray stamp = stampNow();
        {
            QMutexLocker locker(&w.g_mutex);
            if (w.keepingEarly && w.early.size() < kMaxEarlyMessages)
                w.early.append({type, stamp, msg.toLocal8Bit()});
        }
        t_writing = false;
    }
    if (const QtMessageHandler before = w.beforeKeeping.load())
        before(type, context, msg);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, msg)));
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
    if (t_writing) {
        std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
        return;
    }
    t_writing = true;
    struct Reset {
        ~Reset() { t_writing = false; }
    } reset;

    LogWriter& w = writer();
    const QByteArray stamp = stampNow();
    const QByteArray text = msg.toLocal8Bit();
    {
        QMutexLocker locker(&w.g_mutex);
        writeLine(w, type, stamp, text);
    }
    if (type == QtFatalMsg)
        std::abort();
}

void logOn(const QString& logname)
{
    LogWriter& w = writer();
    QList<EarlyMessage> early;
    {
        QMutexLocker locker(&w.g_mutex);
        if (w.fileName != logname) {
            delete w.ff;            // the next message opens the new file
            w.ff = nullptr;
        }
        w.toStandardError = false;  // a file that could not be opened is tried once more
        w.fileName = logname;
        early.swap(w.early);
        w.keepingEarly = false;
        // What start-up said before the log could be opened comes first, as it was said.
        t_writing = true;
        for (const EarlyMessage& m : std::as_const(early))
            writeLine(w, m.type, m.stamp, m.text);
        t_writing = false;
    }
    qInstallMessageHandler(myMessageOutput);
    applyDebugRules(true, false);
    notify(logname, true);
}

void logOn(const char* logname)
{
    logOn(LocalPath::fromBytes(logname));
}

QString logFileProblem(const QString& logname)
{
    QFile file(logname);
    QString why;
    return openForAppend(file, &why) ? QString() : why;
}

void setLogSettingsPlace(const QString& place)
{
    LogWriter& w = writer();
    QMutexLocker locker(&w.configMutex);
    w.settingsPlace = place;
}

void logOff()
{
    qInstallMessageHandler(nullptr);
    bool quiet = false;
    {
        LogWriter& w = writer();
        {
            QMutexLocker locker(&w.g_mutex);
            w.keepingEarly = false;
            w.early.clear();
        }
        QMutexLocker locker(&w.configMutex);
        quiet = w.quiet;
    }
    applyDebugRules(false, quiet);
    notify(logFileName(), false);
}

void keepEarlyMessages()
{
    LogWriter& w = writer();
    {
        QMutexLocker locker(&w.g_mutex);
        w.keepingEarly = true;
    }
    const QtMessageHandler before = qInstallMessageHandler(keepingMessageOutput);
    if (before != keepingMessageOutput)
        w.beforeKeeping = before;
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
