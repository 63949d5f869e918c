#pragma once
// The user's files that start-up reads (settings, layouts, colour schemes, marker groups,
// the display sets, Qt's own settings file): the window must come up whatever lies in their
// place. A named pipe's open waits for a writer that never comes, a device never ends and a
// file of gigabytes takes the memory, so a file is opened without waiting and only a regular
// file of a bounded size is read (what Qt's settings read itself is looked at first). A file that
// cannot be used is set aside with a message and start-up goes on without it: a regular file
// is renamed to "<name>.bad-<time>" (kept for the user, never deleted); a pipe, a device or
// a folder is left exactly as it is and never written over. Any thread.
#include <QByteArray>
#include <QSettings>
#include <QString>

#include <functional>
#include <optional>

class INotifier;

namespace StartupFile {

enum class Outcome {
    Read,       // the whole file is in `bytes`
    Missing,    // nothing at the path (a dangling link too)
    NotAFile,   // a pipe, a device, a socket or a folder (after links)
    TooLarge,   // a regular file of more than the bytes asked for
    Unreadable, // a regular file that could not be opened or read
};

struct Content {
    Outcome outcome = Outcome::Missing;
    QByteArray bytes;
    QString problem; // why it was not read, for the user (without the path); empty when read or missing
};

// The whole of `path` when it is a regular file of at most `maxBytes` bytes, opened and read
// the one way (fileio/InputFile): a pipe or a device is refused without waiting and never
// read; what grows past the bound while it is read is TooLarge. Every outside file that is
// read whole is read so, not only start-up's.
Content read(const QString& path, qint64 maxBytes);

// Called with the path after each file is read whole (read, and the user's settings files),
// before its bytes are used: for the tests that put something else in its place then. Null
// for none (the default). Not for production.
using ReadObserver = void (*)(const QString& path);
void setReadObserver(ReadObserver observer);

// Takes `path` out of start-up's way because of `why` and returns what the user is told
// (also logged): a pipe, device or folder is skipped and left as it is; a regular file is
// renamed to "<path>.bad-<yyyyMMdd-HHmmss>" (a free name), or, when it cannot be renamed,
// is not used and left.
QString setAside(const QString& path, const QString& why);

// read, then setAside what was there but could not be read. Empty when nothing is to be
// used (missing, or set aside: `said` then holds the message, else it is cleared).
std::optional<QByteArray> readOrSetAside(const QString& path, qint64 maxBytes, QString* said = nullptr);

// True when a file may be written at `path`: nothing is there, or a regular file (after
// links). A pipe or a device, or a link to one, is never written. (Files are replaced
// through FileReplace, which refuses such paths itself; this is for a file that is
// appended to, as the log.)
bool mayReplace(const QString& path);

// "<path> is not a regular file (a pipe, a device or a folder): it is left as it is and not
// written": the writer's words (FileReplace::notRegularFileReason) with the path.
QString notReplacedText(const QString& path);

// The user's own settings of the program, for reading: the values Qt's settings of the
// organisation and application names give (Qt's ".conf" files in the user's configuration
// folder, then the same names in the folders of XDG_CONFIG_DIRS, /etc/xdg by default, each
// key from the first file that holds it). Each file is opened once, the one way, and Qt is
// given a copy of the bytes read (SettingsCopy), never the files; the copy is kept, parsed,
// while the files are the same (file, size and times, as their descriptors tell), so the
// megabytes of a WMS history are not read again each time a window remembers something.
// What it holds is changed only through writeUserSettings. When one of the user's files is
// a pipe or a device the settings live in memory for this run only, so nothing reads or
// replaces it; one larger than any settings file of ours (FileReplace::kMaxSettingsBytes;
// the program never writes more) is set aside first. When one of the shared files is a
// pipe, a device or that large, it is left as it is and only the user's own application file
// is used (read and kept). What was found is said once per file while the file stays so (a
// file found usable or gone again is said anew when it is in the way once more): into `said`
// when the caller takes it, else in the window through the notifier (setNotifier), and in
// the log. Thread-safe.
QSettings userSettings(QString* said = nullptr);

// Changes the user's own settings: `write` runs on a QSettings of a copy of the user's
// application file, and the file is replaced through the one writer (FileReplace::
// writeSettings: whole or not at all, never larger than its reader takes). False with
// `error` when it is not written (a pipe or a device at its place, a full disk, a history
// grown past the bound). Thread-safe; one writer at a time in the process.
bool writeUserSettings(const std::function<void(QSettings&)>& write, QString* error = nullptr);

// Where userSettings tells what it found when its caller does not take it: the window's
// status line. Null (the default, and in programs without a window): the log only.
void setNotifier(INotifier* notifier);

// The user's files that userSettings reads: "<config>/<organisation>/<application>.conf"
// and "<config>/<organisation>.conf".
QStringList userSettingsFiles();

// The same two names in every shared configuration folder (XDG_CONFIG_DIRS, else /etc/xdg),
// in Qt's order (every application file, then every organisation file); they are read after
// the user's and never written.
QStringList sharedSettingsFiles();

} // namespace StartupFile
