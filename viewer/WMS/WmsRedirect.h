#pragma once
// Where a WMS request may go when a server answers it with a redirect: the one rule of every
// request path (the GetMap requests of both map sources, the Open WMS dialog's
// GetCapabilities). A redirect is followed at most kMaxRedirects times for one request, to
// http or https only, and only to a server (scheme, host and port) the user accepted, or, in
// the Open WMS dialog, the one typed there: a server cannot send the request on to another.
// On the thread that owns the approvals (the GUI thread).
#include <QString>
#include <QUrl>

class HostApprovals;

namespace WmsRedirect {

constexpr int kMaxRedirects = 5;

// Why the redirect of a request to `target` is refused, as the status line says it ("more
// than 5 redirects", "redirect to file refused", "redirect to http://host:8080 refused: not a
// map server you accepted"); empty when it is followed. `followed`: the redirects of that
// request followed so far. `typedUrl`: in the Open WMS dialog, the URL typed there, whose
// server may be asked though the user never accepted it; empty everywhere else.
QString refusal(const QUrl& target, int followed, const HostApprovals& accepted, const QString& typedUrl = QString());

} // namespace WmsRedirect
