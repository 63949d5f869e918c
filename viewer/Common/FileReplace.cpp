#include "Common/FileReplace.h"

#include "Common/LocalPath.h"
#include "fileio/InputFile.h"
#include "fileio/SafeFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace FileReplace {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("FileReplace", text);
}

std::string encoded(const QString& path)
{
    return LocalPath::toBytes(path).toStdString();
}

QString reasonOf(const SafeFileWriter::Error& e)
{
    return QString::fromUtf8(e.reason().c_str());
}

bool fail(QString* error, const QString& problem)
{
    if (error)
        *error = problem;
    return false;
}

// Runs a save; what the writer refuses or fails at becomes `error`.
template <class Save>
bool guarded(QString* error, Save save)
{
    try {
        return save();
    } catch (const SafeFileWriter::Error& e) {
        return fail(error, reasonOf(e));
    } catch (const std::bad_alloc&) {
        return fail(error, tr("out of memory"));
    }
}

// A value as QSettings gives it back from the file: a number or a flag comes back as its
// text, a list of one item as that item, an empty list as nothing.
bool sameValue(const QVariant& written, const QVariant& read)
{
    if (written.metaType() == read.metaType())
        return written == read;
    const int type = written.typeId();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList)
        return written.toStringList() == read.toStringList();
    return written.toString() == read.toString();
}

// The earlier text of a settings file, read within the bound of what such a file holds.
bool readEarlier(const std::string& destination, QByteArray& bytes, QString& problem)
{
    std::string text;
    std::string why;
    switch (InputFile::readAll(destination, std::uint64_t(kMaxSettingsBytes), text, &why)) {
    case InputFile::Status::Open: bytes = QByteArray(text.data(), qsizetype(text.size())); return true;
    case InputFile::Status::Missing: bytes.clear(); return true;
    case InputFile::Status::TooLarge:
        problem = tr("the earlier file holds more than the %1 bytes a settings file holds").arg(kMaxSettingsBytes);
        return false;
    case InputFile::Status::NotAFile: problem = notRegularFileReason(); return false;
    case InputFile::Status::Unreadable: break;
    }
    problem = tr("the earlier file cannot be read (%1)").arg(QString::fromLocal8Bit(why.c_str()));
    return false;
}

// The error a failed write of Qt's settings writer left in errno, when it is one a write
// fails with (Qt gives no reason but its failure); 0 for any other.
int writeErrorOf(int error)
{
    return error == ENOSPC || error == EFBIG || error == EDQUOT || error == EIO || error == EROFS ? error : 0;
}

// What the one writer says of a write that failed with `error` (0: no reason known).
QString writeFailure(int error)
{
    return error != 0 ? QString::fromUtf8(SafeFileWriter::writeFailure(error).c_str())
                      : tr("the file could not be written");
}

// Each text of the settings (and each of a list of texts) replaced by `convert` of it.
void convertTexts(QSettings& qs, QString (*convert)(const QString&))
{
    for (const QString& key : qs.allKeys()) {
        const QVariant value = qs.value(key);
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString();
            if (const QString converted = convert(text); converted != text)
                qs.setValue(key, converted);
        } else if (value.typeId() == QMetaType::QStringList) {
            const QStringList texts = value.toStringList();
            QStringList converted;
            for (const QString& text : texts)
                converted << convert(text);
            if (converted != texts)
                qs.setValue(key, converted);
        }
    }
}

// Runs `write` on a QSettings of `draft` (a copy of the earlier text) and returns the text it
// wrote, read back under a new name and checked to hold every key and value written: Qt's
// writer drops the error of its last write when the disk fills up, and Qt answers a QSettings
// of a name it wrote from its cache while the file's size and time look unchanged.
bool produceSettings(const std::string& destination, const QString& folder, const QByteArray& earlier,
                     const std::function<void(QSettings&)>& write, QByteArray& bytes, QString& problem)
{
    int writeError = 0;
    const QString draft = folder + QStringLiteral("/draft.ini");
    const QString checked = folder + QStringLiteral("/checked.ini");
    if (!writeScratch(draft, earlier, problem))
        return false;
    QVariantMap expected;
    {
        QSettings qs(draft, QSettings::IniFormat);
        if (qs.status() == QSettings::FormatError) {
            problem = tr("the earlier file could not be read as settings");
            return false;
        }
        // The earlier keys as the program reads them, so that what `write` leaves is stored
        // again as it was.
        readStoredNames(qs);
        write(qs);
        storeNames(qs);
        errno = 0;
        qs.sync();
        writeError = writeErrorOf(errno);
        if (qs.status() != QSettings::NoError) {
            problem = writeFailure(writeError);
            return false;
        }
        for (const QString& key : qs.allKeys())
            expected.insert(key, qs.value(key));
    }
    if (std::rename(LocalPath::toBytes(draft).constData(), LocalPath::toBytes(checked).constData()) != 0) {
        problem = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QFile file(checked);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
        return false;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        problem = file.errorString();
        return false;
    }
    QSettings check(checked, QSettings::IniFormat);
    bool complete = check.status() == QSettings::NoError && check.allKeys().size() == expected.size();
    for (auto it = expected.cbegin(); complete && it != expected.cend(); ++it)
        complete = check.contains(it.key()) && sameValue(it.value(), check.value(it.key()));
    if (!complete && writeError != 0) {
        problem = writeFailure(writeError);
    } else if (!complete) {
        // Qt cut its text short without a word: what the one writer meets writing one byte
        // more than Qt wrote in place of the file is the reason.
        const std::string why = SafeFileWriter::whyCannotWrite(destination, std::uint64_t(bytes.size()) + 1);
        problem = why.empty() ? tr("the file written is incomplete") : QString::fromUtf8(why.c_str());
    }
    return complete;
}

} // namespace

void storeNames(QSettings& qs)
{
    convertTexts(qs, &LocalPath::storedText);
}

void readStoredNames(QSettings& qs)
{
    convertTexts(qs, &LocalPath::fromStoredText);
}

bool writeScratch(const QString& path, const QByteArray& bytes, QString& problem)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        problem = file.errorString();
        return false;
    }
    file.close();
    return true;
}

QString notRegularFileReason()
{
    return QString::fromUtf8(SafeFileWriter::notRegularFileReason());
}

QString refusal(const QString& path)
{
    return QString::fromUtf8(SafeFileWriter::refusal(encoded(path)).c_str());
}

bool writeBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    return guarded(error, [&] {
        SafeFileWriter::writeFile(encoded(path), bytes.constData(), std::size_t(bytes.size()));
        return true;
    });
}

bool writeSettings(const QString& path, const std::function<void(QSettings&)>& write, QString* error,
                   EarlierKeys earlierKeys)
{
    return guarded(error, [&] {
        SafeFileWriter out(encoded(path));
        // Read, changed and written under one lock: two programs saving the same settings
        // each keep what the other saved, also the first two saves of a file not made yet.
        QByteArray earlier;
        QString problem;
        if (earlierKeys == EarlierKeys::Keep) {
            out.lockDestination();
            if (!readEarlier(out.destinationPath(), earlier, problem))
                return fail(error, problem);
        }
        QByteArray bytes;
        {
            // Qt's settings class opens its draft by the name's UTF-8 form: beside a file in a
            // folder named in another encoding (a de_DE.ISO-8859-1 desktop's "Ölçüm") no name
            // reaches it, so the draft is made in the temporary folder; the bytes are written
            // beside the file all the same.
            const QString folder = LocalPath::folderOf(LocalPath::fromBytes(QByteArray::fromStdString(out.destinationPath())));
            const SafeFileWriter::ScratchFolder scratch(
                LocalPath::qtCanName(folder) ? out.destinationPath() : encoded(QDir::tempPath() + QStringLiteral("/settings.ini")));
            if (!produceSettings(out.destinationPath(), LocalPath::fromBytes(scratch.path().c_str()), earlier, write, bytes,
                                 problem))
                return fail(error, problem.isEmpty() ? tr("the file could not be written") : problem);
        }
        if (bytes.size() > kMaxSettingsBytes)
            return fail(error, tr("it would hold %1 bytes, more than the %2 bytes a settings file may hold")
                                   .arg(bytes.size())
                                   .arg(kMaxSettingsBytes));
        // Qt ends every line, the last one too: the one byte a cut can drop without changing a
        // key or a value. It is written again, so a disk that is full by one byte fails.
        if (!bytes.isEmpty() && !bytes.endsWith('\n'))
            bytes += '\n';
        out.write(bytes.constData(), std::size_t(bytes.size()));
        out.commit();
        return true;
    });
}

bool copyFile(const QString& source, const QString& target, QString* error, Existing existing)
{
    if (existing == Existing::Keep && (LocalPath::exists(target) || QFileInfo(target).isSymLink()))
        return fail(error, tr("%1 already exists").arg(target));
    InputFile in = InputFile::open(encoded(source));
    if (!in.isOpen())
        return fail(error, tr("%1 cannot be read: %2").arg(source, QString::fromLocal8Bit(in.problem().c_str())));
    return guarded(error, [&] {
        SafeFileWriter out(encoded(target));
        std::vector<char> chunk(std::size_t(1) << 20);
        for (;;) {
            const ssize_t n = ::read(in.fd(), chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(error, tr("%1 cannot be read: %2").arg(source, QString::fromLocal8Bit(std::strerror(errno))));
            if (n == 0)
                break;
            out.write(chunk.data(), std::size_t(n));
        }
        out.commit();
        return true;
    });
}

// --- Output ---

Output::Output(QString path, QObject* parent)
    : QIODevice(parent)
    , m_path(std::move(path))
{
}

Output::~Output()
{
    cancelWriting();
}

bool Output::open(OpenMode mode)
{
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly)) {
        setErrorString(tr("can only be opened once, for writing"));
        return false;
    }
    try {
        m_writer = std::make_unique<SafeFileWriter>(encoded(m_path));
    } catch (const SafeFileWriter::Error& e) {
        setErrorString(reasonOf(e));
        m_systemError = e.systemError();
        return false;
    }
    m_failed = false;
    m_systemError = 0;
    return QIODevice::open(mode & ~(Append | Truncate));
}

qint64 Output::size() const
{
    return m_writer ? qint64(m_writer->position()) : 0;
}

qint64 Output::readData(char*, qint64)
{
    return -1;
}

qint64 Output::writeData(const char* data, qint64 size)
{
    if (!m_writer || m_failed)
        return -1;
    try {
        const std::uint64_t at = std::uint64_t(pos());
        std::uint64_t end = m_writer->position();
        // A seek past the end leaves a gap, as in a file: zeros.
        for (const std::vector<char> zeros(64 * 1024, 0); end < at; end = m_writer->position())
            m_writer->write(zeros.data(), std::size_t(std::min<std::uint64_t>(zeros.size(), at - end)));
        const std::uint64_t overlap = std::min<std::uint64_t>(std::uint64_t(size), end - at);
        if (overlap > 0)
            m_writer->writeAt(at, data, std::size_t(overlap));
        if (std::uint64_t(size) > overlap)
            m_writer->write(data + overlap, std::size_t(std::uint64_t(size) - overlap));
        return size;
    } catch (const SafeFileWriter::Error& e) {
        m_failed = true;
        setErrorString(reasonOf(e));
        m_systemError = e.systemError();
        return -1;
    }
}

bool Output::commit()
{
    bool done = false;
    if (!m_writer) {
        setErrorString(tr("not open"));
    } else if (!m_failed) {
        try {
            m_writer->commit();
            done = true;
        } catch (const SafeFileWriter::Error& e) {
            setErrorString(reasonOf(e));
            m_systemError = e.systemError();
        }
    }
    m_writer.reset();
    QIODevice::close();
    return done;
}

void Output::cancelWriting()
{
    m_writer.reset();
    if (isOpen())
        QIODevice::close();
}

} // namespace FileReplace
