#include "Settings/SettingsFileCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace SettingsFileCheck {

namespace {
constexpr qint64 kLookedAtBytes = 65536;
} // namespace

bool isOtherKind(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    // Qt's INI reader takes nearly anything: binary bytes (a cloud) and lines of prose (a
    // note) load as odd keys. A settings file never holds a NUL byte, and each of its lines
    // is empty, a comment, a [section] or holds "=".
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(kLookedAtBytes);
    if (head.contains('\0'))
        return true;
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (i + 1 == lines.size() && head.size() == kLookedAtBytes)
            break; // cut where the look ended
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('[')
            || line.contains('='))
            continue;
        return true;
    }
    return QSettings(path, QSettings::IniFormat).status() == QSettings::FormatError;
}

QString unreadableReason(const QString& path)
{
    if (!QFileInfo::exists(path))
        return QString();
    if (isOtherKind(path))
        return QCoreApplication::translate("ViewerState", "Unable to read %1: not a settings file").arg(path);
    const QSettings qs(path, QSettings::IniFormat);
    switch (qs.status()) {
    case QSettings::NoError: return QString();
    case QSettings::FormatError:
        return QCoreApplication::translate("ViewerState", "Unable to read %1: not a settings file").arg(path);
    case QSettings::AccessError: break;
    }
    return QCoreApplication::translate("ViewerState", "Unable to read %1: access denied").arg(path);
}

} // namespace SettingsFileCheck
