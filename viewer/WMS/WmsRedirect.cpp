/*
 * Judges one redirect by its count, its scheme and its server, in that order, and returns the
 * first objection found.
 */
#include "WMS/WmsRedirect.h"

#include "Settings/HostApprovals.h"

namespace WmsRedirect {

QString refusal(const QUrl& target, int followed, const HostApprovals& accepted, const QString& typedUrl)
{
    // `followed` excludes the redirect being judged: the fifth arrives with 4 and passes, the
    // sixth arrives with 5 and is refused.
    if (followed >= kMaxRedirects)
        return QStringLiteral("more than %1 redirects").arg(kMaxRedirects);
    const QString scheme = target.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("redirect to %1 refused").arg(scheme.isEmpty() ? QStringLiteral("?") : scheme);
    const QString host = HostApprovals::hostOf(target.toString());
    if (host.isEmpty())
        return QStringLiteral("redirect to %1 refused").arg(scheme);
    if (accepted.isAccepted(target.toString()) || (!typedUrl.isEmpty() && host == HostApprovals::hostOf(typedUrl)))
        return QString();
    return QStringLiteral("redirect to %1 refused: not a map server you accepted").arg(host);
}

} // namespace WmsRedirect
