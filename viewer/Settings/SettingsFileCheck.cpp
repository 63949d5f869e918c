#include "Settings/SettingsFileCheck.h"

#include "Common/SettingsCopy.h"
#include "Common/StartupFile.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringDecoder>

namespace SettingsFileCheck {

namespace {

// Bytes that are text as Qt writes a settings file: UTF-8 (Qt reads it so, and would write
// anything else back as replacement characters), without control characters (Qt writes
// them escaped) but the ends of lines and tabs.
bool isText(const QByteArray& bytes)
{
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n' && c != '\r' && c != '\t') || u == 0x7f)
            return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = utf8.decode(bytes);
    return !utf8.hasError();
}

// Qt's INI reader takes nearly anything: binary bytes (a cloud) and lines of prose (a note)
// load as odd keys, and bytes that are no text come back from the next save as replacement
// characters. A settings file is text throughout, and each of its lines is empty, a
// comment, a [section] or holds "=".
bool isIniText(const QByteArray& bytes)
{
    if (!isText(bytes))
        return false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('[')
            || line.contains('='))
            continue;
        return false;
    }
    return true;
}

} // namespace

Verdict check(const QString& path)
{
    const SettingsCopy copy(path, kMaxSettingsFileBytes);
    return check(copy);
}

Verdict check(const SettingsCopy& copy)
{
    const StartupFile::Content& content = copy.content();
    switch (content.outcome) {
    case StartupFile::Outcome::Missing: return Verdict::Missing;
    case StartupFile::Outcome::NotAFile: return Verdict::NotAFile;
    case StartupFile::Outcome::TooLarge: return Verdict::OtherKind;
    case StartupFile::Outcome::Unreadable: return Verdict::AccessDenied;
    case StartupFile::Outcome::Read: break;
    }
    if (!isIniText(content.bytes))
        return Verdict::OtherKind;
    // Qt's reader is given the bytes just looked at, never the path.
    switch (copy.status()) {
    case QSettings::NoError: return Verdict::Usable;
    case QSettings::FormatError: return Verdict::OtherKind;
    case QSettings::AccessError: break;
    }
    // The file was read: what failed is the program's own folder.
    return copy.scratchProblem().isEmpty() ? Verdict::AccessDenied : Verdict::NoScratch;
}

bool isOtherKind(const QString& path)
{
    return check(path) == Verdict::OtherKind;
}

QString unreadableReason(const QString& path)
{
    const SettingsCopy copy(path, kMaxSettingsFileBytes);
    return unreadableReason(path, check(copy), copy.scratchProblem());
}

QString unreadableReason(const QString& path, Verdict verdict, const QString& scratchProblem)
{
    switch (verdict) {
    case Verdict::Missing:
    case Verdict::Usable: return QString();
    case Verdict::NotAFile:
        return QCoreApplication::translate("ViewerState",
                                           "Unable to read %1: not a regular file (a pipe, a device or a folder)")
            .arg(path);
    case Verdict::OtherKind:
        return QCoreApplication::translate("ViewerState", "Unable to read %1: not a settings file").arg(path);
    case Verdict::NoScratch:
        return QCoreApplication::translate("ViewerState", "Unable to read %1: %2")
            .arg(path, scratchProblem.isEmpty() ? QCoreApplication::translate(
                                                      "ViewerState", "no scratch folder of the program can be written")
                                                : scratchProblem);
    case Verdict::AccessDenied: break;
    }
    return QCoreApplication::translate("ViewerState", "Unable to read %1: access denied").arg(path);
}

} // namespace SettingsFileCheck
