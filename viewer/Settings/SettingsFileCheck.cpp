#include "Settings/SettingsFileCheck.h"

#include "Common/StartupFile.h"

#include <QCoreApplication>
#include <QSettings>

namespace SettingsFileCheck {

namespace {

// Qt's INI reader takes nearly anything: binary bytes (a cloud) and lines of prose (a note)
// load as odd keys. A settings file never holds a NUL byte, and each of its lines is empty,
// a comment, a [section] or holds "=".
bool isIniText(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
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
    const StartupFile::Content content = StartupFile::read(path, kMaxSettingsFileBytes);
    switch (content.outcome) {
    case StartupFile::Outcome::Missing: return Verdict::Missing;
    case StartupFile::Outcome::NotAFile: return Verdict::NotAFile;
    case StartupFile::Outcome::TooLarge: return Verdict::OtherKind;
    case StartupFile::Outcome::Unreadable: return Verdict::AccessDenied;
    case StartupFile::Outcome::Read: break;
    }
    if (!isIniText(content.bytes))
        return Verdict::OtherKind;
    // The file was just seen to be a regular file of a bounded size: Qt's reader may open it.
    switch (QSettings(path, QSettings::IniFormat).status()) {
    case QSettings::NoError: return Verdict::Usable;
    case QSettings::FormatError: return Verdict::OtherKind;
    case QSettings::AccessError: break;
    }
    return Verdict::AccessDenied;
}

bool isOtherKind(const QString& path)
{
    return check(path) == Verdict::OtherKind;
}

QString unreadableReason(const QString& path)
{
    return unreadableReason(path, check(path));
}

QString unreadableReason(const QString& path, Verdict verdict)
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
    case Verdict::AccessDenied: break;
    }
    return QCoreApplication::translate("ViewerState", "Unable to read %1: access denied").arg(path);
}

} // namespace SettingsFileCheck
