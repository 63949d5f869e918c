#pragma once
// The Qt face of the one way an outside file is opened for reading (fileio/InputFile): a
// QFile whose open() opens the path without waiting, asks the open descriptor what it is, and
// keeps only a regular file within a bound. A pipe, a device or a folder put where a file was
// expected (or swapped in after any look at the path) never makes a reader wait or read
// without end. Once open it is read as any QFile. Files read whole go through
// StartupFile::read, on the same InputFile. Any thread, one at a time.
#include "fileio/InputFile.h"

#include <QFile>
#include <QString>

#include <limits>

class RegularFile : public QFile {
public:
    static constexpr qint64 kUnbounded = std::numeric_limits<qint64>::max();

    // `maxBytes`: a larger file is refused as TooLarge.
    explicit RegularFile(const QString& path = QString(), qint64 maxBytes = kUnbounded);

    using QFile::open;
    // Opens for reading (ReadOnly, with Text or Unbuffered as wished). False when the path is
    // not a regular file of at most the bound, or cannot be opened: status(), errorString()
    // (without the path) and problemText() then say why. A mode that writes is refused.
    bool open(OpenMode mode) override;

    // The path, also while open (a QFile opened on a descriptor forgets it).
    QString fileName() const override;

    // How the last open() ended.
    InputFile::Status status() const { return m_status; }
    // The size found by the last open(), also of a file refused as too large.
    qint64 sizeFound() const { return m_sizeFound; }
    // The user's message of a failed open, naming the file: notARegularFileText() for a pipe,
    // a device or a folder, "Unable to open file: <path>\n<why>" otherwise.
    QString problemText() const;

private:
    QString m_path; // of the last open()
    qint64 m_maxBytes;
    InputFile::Status m_status = InputFile::Status::Missing;
    qint64 m_sizeFound = 0;
};

// The message of a file refused for not being a regular file, the same for every reader:
// "Unable to open file: <path>\nIt is not a regular file (a pipe, a device or a folder)".
// Callers may add why they need a file.
QString notARegularFileText(const QString& path);

// True when the path names something that is there but is no regular file (after links), by
// a look at the path that does not open it. For what is not opened through RegularFile: the
// files GDAL opens itself, and the log file, which is appended to.
bool isPresentButNotAFile(const QString& path);
