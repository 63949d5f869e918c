#include "Settings/HostApprovals.h"

#include "Common/LocalPath.h"
#include "Common/FileReplace.h"
#include "Common/SettingsCopy.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace {

// More hosts than anyone approves by hand: a list longer than this in the file was not
// written by us, and only its first entries count.
constexpr qsizetype kMostHosts = 10000;

int defaultPort(const QString& scheme)
{
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    return -1;
}

} // namespace

QString HostApprovals::hostOf(const QString& url)
{
    const QUrl u(url.trimmed());
    const QString host = u.host().toLower();
    if (!u.isValid() || host.isEmpty())
        return QString();
    const QString scheme = u.scheme().toLower();
    const int port = u.port(defaultPort(scheme));
    // An IPv6 address keeps its brackets, so that the text is a URL of the same host again.
    const QString shown = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return QStringLiteral("%1://%2:%3").arg(scheme, shown).arg(port);
}

void HostApprovals::useFile(const QString& settingsFile)
{
    m_file = settingsFile;
    m_hosts = readHosts();
}

QSet<QString> HostApprovals::readHosts() const
{
    QSet<QString> hosts;
    if (m_file.isEmpty() || !LocalPath::exists(m_file))
        return hosts;
    SettingsCopy copy(m_file);
    if (copy.status() != QSettings::NoError)
        return hosts;
    const QStringList stored = copy.settings().value(kKey).toStringList();
    for (qsizetype i = 0; i < stored.size() && i < kMostHosts; ++i) {
        // Only what hostOf gives counts: an entry naming a whole URL or nothing approves nothing.
        const QString host = hostOf(stored[i]);
        if (!host.isEmpty() && host == stored[i])
            hosts.insert(host);
    }
    return hosts;
}

bool HostApprovals::isAccepted(const QString& url) const
{
    const QString host = hostOf(url);
    return !host.isEmpty() && m_hosts.contains(host);
}

bool HostApprovals::accept(const QString& url, QString* error)
{
    const QString host = hostOf(url);
    if (host.isEmpty() || m_hosts.contains(host))
        return true;
    m_hosts.insert(host);
    if (m_file.isEmpty())
        return true;
    // Another viewer of this user may have accepted hosts since the list was read.
    m_hosts.unite(readHosts());
    QStringList list(m_hosts.cbegin(), m_hosts.cend());
    std::sort(list.begin(), list.end());
    return FileReplace::writeSettings(m_file, [&](QSettings& qs) { qs.setValue(kKey, list); }, error,
                                      FileReplace::EarlierKeys::Keep);
}
