#pragma once
// The process-wide log writer: while logging is on, every Qt message (debug, info,
// warning, critical, fatal) is appended as one time-stamped line to the log file.
// Every function here is thread-safe; one mutex serialises the writer.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>

// Installs the log handler for all Qt messages and lets the debug lines through (those of
// our categories, Common/LogCategories.h, and uncategorised ones). The file is opened for
// appending by the next message (created when missing, content kept); a file that cannot be
// opened is said once on standard error, which then takes the log lines. Thread-safe.
void logOn(const QString& logname);
void logOn(const char* logname);      // an 8-bit (local code page) file name

// Why the log could not be appended to `logname` (opened as the log opens it, created when
// missing, and closed again); empty when it can. Thread-safe.
QString logFileProblem(const QString& logname);
// Where the user turns the log off or names another file ("Tools > Settings"): the message
// about a log file that cannot be written says it. Empty (the default): not said. Thread-safe.
void setLogSettingsPlace(const QString& place);

// Puts Qt's default message output back, with the debug lines off again after
// quietDebugLines(). The log file stays open for a later logOn() with the same name.
// Messages kept by keepEarlyMessages() are dropped. Thread-safe.
void logOff();

// Start-up reads the settings (which name the log file) before the log can be opened, and
// what it finds wrong there must reach the log all the same: from this call on, messages go
// to standard error as before and are also kept (the first few thousand), and the next
// logOn() writes them first, with their own time stamps. logOff() drops them. Thread-safe.
void keepEarlyMessages();

// A program's terminal is for what its user must read: called at the start of a program,
// the debug lines stay off while no log file takes them. QT_LOGGING_RULES overrides it
// ("vexal.*.debug=true" shows them). False lets them through again. Thread-safe.
void quietDebugLines(bool quiet = true);

// The handler logOn() installs; runs on whichever thread emitted the message.
// A fatal message aborts the process after its line has been written.
void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg);

// One log line: time stamp "yyyy.MM.dd hh:mm:ss.zzz", the level text and the message as
// 8-bit text, ended by "\r\n". The message is kept whole, whatever its length.
QByteArray formatLogLine(QtMsgType type, const QDateTime& when, const QByteArray& msg);

// The state that the application state mirrors (its logFileName and useLog fields):
// logOn() and logOff() report every change, on the caller's thread. The observer is
// called outside the log mutex, so it may log. Pass an empty function to detach.
using LogStateObserver = std::function<void(const QString& logFileName, bool useLog)>;
void setLogStateObserver(LogStateObserver observer);

// The log's file name and whether logging is on, as logOn()/logOff() left them. Thread-safe.
QString logFileName();
bool isLogOn();

// The clock of the time stamps: local time by default; tests hand a fixed one.
// An empty function restores the default. Thread-safe.
using LogClock = std::function<QDateTime()>;
void setLogClock(LogClock clock);

// The calling thread's id as lower-case hexadecimal, at least four digits: the id of
// trace lines. Thread-safe.
QString getThreadId();
QString threadIdText(quint32 id);
