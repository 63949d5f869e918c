#pragma once
// The viewer's way to the one writer of files (fileio/SafeFileWriter): what Qt produces (the
// text of QSettings, a picture of QImageWriter, a stream of QDataStream) reaches the disk only
// through it. A failed save leaves the earlier file byte for byte as it was, is never
// reported as done, and says why in the writer's words; a pipe, a device or a folder at the
// path is never written over; through a link the file it points at is replaced and the link
// stays. Errors are the reason alone ("write failed (No space left on device)"), for a
// message that names the file itself. Any thread; one save per file at a time.
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

class QSettings;
class SafeFileWriter;

namespace FileReplace {

// The largest settings file (viewer.cfg, a project, VexalViewer.ini, Qt's own .conf) the
// program reads, and so the largest it writes: a file it wrote is always read back. A
// project of thousands of clouds, markers and views, or a WMS history of servers with
// 20,000 layers each (about 6 MB a server), stays well below.
inline constexpr qint64 kMaxSettingsBytes = 64 * 1024 * 1024;

// Why a pipe, a device or a folder at a path is not written: the same words for every file.
QString notRegularFileReason();
// Why `path` would be refused by the writer right away, in its words; empty when it would
// begin (for a caller that must know before it does anything else).
QString refusal(const QString& path);

// Writes `bytes` as the whole new content of `path`. On failure `error` (when given) gets the
// reason and `path` is untouched.
bool writeBytes(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Whether an INI file written with QSettings starts from the keys of the file it replaces
// (a save keeps the keys it does not write again) or from none (a project saved under a new
// name over another file).
enum class EarlierKeys { Keep, Drop };

// The same for an INI file written with QSettings: `write` is run on a QSettings of a copy of
// the current file in a private folder beside it, the copy is read back whole and checked to
// hold every key and value just written, and only then do its bytes replace `path`. A text
// larger than kMaxSettingsBytes is refused, as is an earlier file larger than that.
bool writeSettings(const QString& path, const std::function<void(QSettings&)>& write, QString* error = nullptr,
                   EarlierKeys earlier = EarlierKeys::Keep);

// Qt's INI writer puts U+FFFD for each byte of a name in another encoding than UTF-8 (a
// de_DE.ISO-8859-1 desktop's "Ölçüm/maß.las"): every text of the settings is stored in
// LocalPath's stored form, which such a name reads back from (storeNames, before the
// settings are written), and read back from it (readStoredNames, as they are read).
void storeNames(QSettings& qs);
void readStoredNames(QSettings& qs);

// A plain file in one of the program's own private scratch folders (SafeFileWriter::
// ScratchFolder), never an outside path: QSettings reads and writes only files, so the bytes
// it is to parse or produce are put there. False with `problem` when it cannot be written.
bool writeScratch(const QString& path, const QByteArray& bytes, QString& problem);

// Copies the regular file `source` to `target` (a cloud into an export folder, a layout into
// the user's folder), replacing what is there, or with Existing::Keep only when nothing is
// there yet. A source that is no regular file is refused and named.
enum class Existing { Replace, Keep };
bool copyFile(const QString& source, const QString& target, QString* error = nullptr,
              Existing existing = Existing::Replace);

// A device for what Qt writes through a QIODevice (QImageWriter, QDataStream, QTextStream):
// the bytes go into the writer's temporary, and commit() puts them in place. Seeks back to
// patch written bytes are allowed (image formats do). Closing or destroying it without
// commit() leaves the earlier file as it was. Write only.
class Output : public QIODevice {
public:
    explicit Output(QString path, QObject* parent = nullptr);
    ~Output() override;

    QString fileName() const { return m_path; }
    // WriteOnly (Text allowed); false with errorString() when the file cannot be written
    // there at all (a pipe in its place, a folder that takes no file).
    bool open(OpenMode mode) override;
    // True once every byte is in place; false with errorString() otherwise (the earlier file
    // then stays). The device is closed either way.
    bool commit();
    // Drops what was written; the earlier file stays.
    void cancelWriting();
    // The system's error number of the last failure (ENOSPC: the disk is full), 0 when the
    // failure has none.
    int systemError() const { return m_systemError; }

    bool isSequential() const override { return false; }
    qint64 size() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QString m_path;
    std::unique_ptr<SafeFileWriter> m_writer;
    bool m_failed = false;
    int m_systemError = 0;
};

} // namespace FileReplace
