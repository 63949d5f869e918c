/*
 * Fetches one map image per view from a WMS server and keeps the latest as a tile for drawing. A
 * request turns the view's range into a GetMap URL, and the entry in pending ties the network
 * reply to its tile, deadline and redirect count. Every finished reply comes to
 * processServerResponse, which acts only on replies still in pending; removing an entry before
 * aborting is therefore how a request is dropped silently, while leaving it there with a cause
 * gets the failure reported. Tiles carry the origin their range is local to, and those of another
 * origin are discarded.
 */
#include "WMS/WMSSimpleSource.h"

#include "Common/LogCategories.h"
#include "Settings/ViewerState.h"
#include "Views/View.h"
#include "WMS/WmsMapReply.h"
#include "WMS/WmsRedirect.h"
#include "WMS/WmsUrl.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// A map server under load may take a minute for one map; a newer request of the view
// replaces a slow one anyway, so the deadline only ends requests nobody answers.
int g_timeoutMs = 120000;
// Shared by all sources, like the timeout and the texture side function.
int g_maxSide = WmsMapReplyReader::kMaxSide;
std::function<int()> g_textureSide;

// The cause of a failed reply without its URL, so that one cause is told once.
QString networkCause(QNetworkReply::NetworkError error, int status)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("connection refused");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("host not found");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("connection closed by the server");
    case QNetworkReply::TimeoutError: return QStringLiteral("connection timed out");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("secure connection failed");
    case QNetworkReply::AuthenticationRequiredError: return QStringLiteral("the server asks for a login");
    case QNetworkReply::ProtocolUnknownError: return QStringLiteral("unsupported protocol");
    default: break;
    }
    // Reached by errors the switch does not name: a 404 is told as HTTP 404, while status 0 means
    // no HTTP answer came and leaves only the error number.
    if (status > 0)
        return QStringLiteral("the server answered HTTP %1").arg(status);
    return QStringLiteral("network error %1").arg(int(error));
}

} // namespace

void WMSSimpleSource::setTimeoutMs(int ms)
{
    g_timeoutMs = std::max(1, ms);
}

int WMSSimpleSource::timeoutMs()
{
    return g_timeoutMs;
}

void WMSSimpleSource::setMaxImageSide(int pixels)
{
    g_maxSide = std::clamp(pixels, 1, int(WmsMapReplyReader::kMaxSide));
}

void WMSSimpleSource::setTextureSideSource(std::function<int()> source)
{
    g_textureSide = std::move(source);
}

int WMSSimpleSource::maxImageSide()
{
    // A missing function or an answer of 0 means the card's limit is unknown, and g_maxSide alone
    // holds. With g_maxSide 4000 and a card limit of 2000 the result is 2000.
    const int card = g_textureSide ? g_textureSide() : 0;
    return card > 0 ? std::min(g_maxSide, card) : g_maxSide;
}

WMSSimpleSource::WMSSimpleSource(const wmssourcedef& def, const QString& url)
    : sourceDef(def), serviceUrl(url.isEmpty() ? def.url : url), manager(std::make_unique<QNetworkAccessManager>())
{
    // The definition keeps its own URL for comparing and naming, while requests use serviceUrl,
    // which may contain the password.
    manager->setProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
    connect(manager.get(), &QNetworkAccessManager::finished, this, &WMSSimpleSource::processServerResponse);
}

WMSSimpleSource::~WMSSimpleSource()
{
    // Replies that still come are no one's: they are aborted before the manager goes.
    const QList<QNetworkReply*> replies = pending.keys();
    // Emptied before the aborts, because abort() emits finished and so runs processServerResponse
    // at once; it then finds no entry and reports nothing.
    pending.clear();
    for (QNetworkReply* reply : replies)
        reply->abort();
}

WMSTexCoords WMSSimpleSource::calcTexCoords(const SDoubleRect& r, const WMSRangePoints& p)
{
    // Each texture coordinate is the place of a corner of r as a fraction of the map's extent: a
    // map from x 0 to 200 and a range from 50 to 150 give 0.25 and 0.75. Lower corners measure x
    // along the bottom edge and upper ones along the top; y likewise uses the left or the right
    // edge.
    const CVector2d& LL = p.lowerLeftCorner;
    const CVector2d& LR = p.lowerRightCorner;
    const CVector2d& UL = p.upperLeftCorner;
    const CVector2d& UR = p.upperRightCorner;
    WMSTexCoords t;
    t.lowerLeftCorner = CVector2d((r.m_XMin - LL.m_X) / (LR.m_X - LL.m_X), (r.m_YMin - LL.m_Y) / (UL.m_Y - LL.m_Y));
    t.lowerRightCorner = CVector2d((r.m_XMax - LL.m_X) / (LR.m_X - LL.m_X), (r.m_YMin - LR.m_Y) / (UR.m_Y - LR.m_Y));
    t.upperLeftCorner = CVector2d((r.m_XMin - UL.m_X) / (UR.m_X - UL.m_X), (r.m_YMax - LL.m_Y) / (UL.m_Y - LL.m_Y));
    t.upperRightCorner = CVector2d((r.m_XMax - UL.m_X) / (UR.m_X - UL.m_X), (r.m_YMax - LR.m_Y) / (UR.m_Y - LR.m_Y));
    return t;
}

QSize WMSSimpleSource::boundImageSize(int width, int height, int maxSide)
{
    return boundImageSize(width, height, maxSide, maxSide);
}

QSize WMSSimpleSource::boundImageSize(int width, int height, int maxWidth, int maxHeight)
{
    maxWidth = std::max(1, maxWidth);
    maxHeight = std::max(1, maxHeight);
    const double w = std::max(1, width);
    const double h = std::max(1, height);
    // One factor for both sides keeps the proportions, and the 1.0 prevents enlarging: 4000 x 1000
    // within 2000 x 2000 becomes 2000 x 500. The clamp below keeps a very thin map at least one
    // pixel wide, where rounding would give 0.
    const double scale = std::min({1.0, double(maxWidth) / w, double(maxHeight) / h});
    return QSize(std::clamp(int(std::lround(w * scale)), 1, maxWidth),
                 std::clamp(int(std::lround(h * scale)), 1, maxHeight));
}

QSize WMSSimpleSource::calcImageSize(const View& view, const SDoubleRect& box) const
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    view.project(CVector3d(box.m_XMin, box.m_YMin, 0), x1, y1);
    view.project(CVector3d(box.m_XMax, box.m_YMax, 0), x2, y2);
    const double w = std::floor(x2) - std::floor(x1);
    const double h = std::floor(y2) - std::floor(y1);
    // A projection gone wild (a corner not converted) still gives a bounded request.
    auto toInt = [](double v) { return std::isfinite(v) ? int(std::clamp(v, -1e6, 1e6)) : 1; };
    // The server's own limits lower the bound, never raise it.
    const int side = maxImageSide();
    // A limit of 0 or less in the definition counts as no limit.
    const int maxWidth = sourceDef.maxWidth > 0 ? std::min(side, sourceDef.maxWidth) : side;
    const int maxHeight = sourceDef.maxHeight > 0 ? std::min(side, sourceDef.maxHeight) : side;
    return boundImageSize(toInt(w), toInt(h), maxWidth, maxHeight);
}

void WMSSimpleSource::requestNewTileFromServer(const View& view)
{
    const int viewId = view.viewport.getId();
    // Noted even when the request turns out to be under way already, so that the view counts as
    // having asked.
    requestedViews.insert(viewId);
    const SDoubleRect range = view.getRange();
    const int code = sourceDef.getEPSGCode();

    // The server can only deliver an upright rectangle of its own system, so the box around the
    // converted range is requested. Converted back, that box gives the four local corners where
    // the image really lies, usually beyond the view's range.
    WMSRange external(range);
    external.convertToEPSG(code, sourceDef.reverseXY);
    WMSRange local(external.getBBox());
    local.convertFromEPSG(code, sourceDef.reverseXY);

    const WMSTexCoords texCoords = calcTexCoords(range, local.getRangePoints());
    // Sized by the whole map's box, not by the view's range, so that the part seen keeps about the
    // view's resolution unless a limit shrinks it.
    const QSize size = calcImageSize(view, local.getBBox());
    WmsGetMapParams params;
    params.layers = layersToString();
    params.crs = sourceDef.srs.name;
    params.width = size.width();
    params.height = size.height();
    params.bbox = external.getBBox();
    params.coordPrecision = appstate.wmsCoordPrec;
    const QString url = WmsUrl::getMap(serviceUrl, params);
    const CVector3d origin = appstate.coordInfo.GetOrigin();
    // The view asks again for the map it waits for (each full render of it asks): the
    // request under way brings it.
    if (isPending(viewId, url, origin))
        return;
    // The tile keeps the range asked for, not the map's box; the texture coordinates cut the
    // matching part out of the image.
    sendRequestToServer(url, url, WMSTilePtr(new WMSTile(viewId, range, texCoords, origin)), 0);
}

bool WMSSimpleSource::isPending(int viewId, const QString& url, const CVector3d& origin) const
{
    // Compares the URL first asked for, so a redirected request is still recognised. One already
    // being aborted does not count, since it will bring no map.
    for (const Pending& p : pending)
        if (p.tile->getViewId() == viewId && p.url == url && p.abortCause.isEmpty() && p.tile->isLocalTo(origin))
            return true;
    return false;
}

void WMSSimpleSource::dropMapsOfAnotherOrigin(const CVector3d& origin)
{
    // Collected first, because aborting or removing inside the loop would change the map being
    // iterated.
    QList<QNetworkReply*> stale;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        if (!it->tile->isLocalTo(origin))
            stale << it.key();
    for (QNetworkReply* reply : stale) {
        // Must come before the removal, as the view's number is read from the entry. Forgetting
        // the view lets it ask again with the new origin.
        requestedViews.remove(pending.value(reply).tile->getViewId());
        pending.remove(reply); // its reply finds nothing and is dropped
        reply->abort();
    }
    for (auto it = preparedWmsTilesToViews.begin(); it != preparedWmsTilesToViews.end();) {
        if (it.value()->isLocalTo(origin)) {
            ++it;
            continue;
        }
        requestedViews.remove(it.key());
        it = preparedWmsTilesToViews.erase(it);
    }
}

void WMSSimpleSource::sendRequestToServer(const QString& url, const QString& firstUrl, const WMSTilePtr& tile,
                                          int hops)
{
    // A view has one live request per source: the newer wins, the older stops.
    abortPendingOfView(tile->getViewId());
    QNetworkRequest request{QUrl(url)};
    // Redirects must come back to processServerResponse, which checks the target host before
    // anything is sent there.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager->get(request);
    Pending p;
    p.url = firstUrl;
    p.tile = tile;
    p.hops = hops;
    // Owned by the reply, so it goes when the reply is deleted. It limits the whole transfer, not
    // the pause between data, and each redirect starts a new one.
    p.deadline = new QTimer(reply);
    p.deadline->setSingleShot(true);
    connect(p.deadline, &QTimer::timeout, this, [this, reply] {
        abortWithCause(reply, QStringLiteral("no answer in %1 s").arg(g_timeoutMs / 1000.0));
    });
    // Checked while data arrives, so an oversized answer is stopped before it is received in full.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > WmsMapReplyReader::kMaxAnswerBytes)
            abortWithCause(reply, QStringLiteral("answer larger than %1 MB refused")
                                      .arg(WmsMapReplyReader::kMaxAnswerBytes / (1024 * 1024)));
    });
    p.deadline->start(g_timeoutMs);
    pending.insert(reply, p);
    emit loadingMessage(tr("loading WMS tile"));
    qCDebug(lcWms).noquote() << "Simple request send: " + WmsUrl::redacted(url);
}

void WMSSimpleSource::abortPendingOfView(int viewId)
{
    // For a redirect, the answered reply has already left pending, so only other requests of the
    // view are found here.
    QList<QNetworkReply*> older;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        if (it->tile->getViewId() == viewId)
            older << it.key();
    for (QNetworkReply* reply : older) {
        pending.remove(reply); // its reply finds nothing and is dropped
        reply->abort();
    }
}

void WMSSimpleSource::abortWithCause(QNetworkReply* reply, const QString& cause)
{
    auto it = pending.find(reply);
    if (it == pending.end() || !it->abortCause.isEmpty())
        return;
    // The entry stays in pending so that the handler, run by abort(), can report the cause; the
    // first cause wins. The handler erases the entry, so the iterator must not be used after the
    // abort.
    it->abortCause = cause;
    reply->abort();
}

void WMSSimpleSource::report(const QString& cause)
{
    // Each move of a view may fail for the same reason, and the user is told of it once per
    // source.
    if (reportedCauses.contains(cause))
        return;
    reportedCauses.insert(cause);
    emit failed(tr("WMS source %1: %2").arg(sourceDef.name, cause));
}

void WMSSimpleSource::processServerResponse(QNetworkReply* reply)
{
    // Deferred, because the reply is still emitting its signal here.
    reply->deleteLater();
    WmsMapReplyReader::dropLateFailureReports(reply);
    auto it = pending.find(reply);
    if (it == pending.end())
        return; // replaced by a newer request of its view, or the source is going
    // Copied before the erase, since a redirect inserts a new entry and the tile is needed to the
    // end.
    const Pending p = *it;
    pending.erase(it);
    p.deadline->stop();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location").trimmed());
    // Tested first: an aborted reply also has a network error, which would hide the real cause.
    if (!p.abortCause.isEmpty()) {
        qCDebug(lcWms).noquote() << "Response error : " + p.abortCause;
        report(p.abortCause);
    } else if (status >= 300 && status < 400 && !location.isEmpty()) {
        // The location may be relative, so it is resolved against the URL that answered.
        const QUrl target = reply->url().resolved(location);
        const QString refusal = WmsRedirect::refusal(target, p.hops, appstate.wmsHosts());
        if (refusal.isEmpty()) {
            // Passes on the first URL and the same tile with one more hop. The early return leaves
            // the loading message standing, as the map is still on its way.
            sendRequestToServer(target.toString(QUrl::FullyEncoded), p.url, p.tile, p.hops + 1);
            return;
        }
        report(refusal);
    } else if (reply->error() != QNetworkReply::NoError) {
        // An error answer may contain the server's own explanation, which is preferred to the
        // general cause; 64 KB bounds what is searched for it.
        const QByteArray body = reply->read(64 * 1024);
        const QString exception = WmsMapReplyReader::serviceException(body);
        qCDebug(lcWms).noquote() << QStringLiteral("Response error : %1 %2")
                                        .arg(int(reply->error()))
                                        .arg(WmsUrl::redactedText(reply->errorString()));
        report(!exception.isEmpty() ? exception : networkCause(reply->error(), status));
    } else {
        const WmsMapReply map =
            WmsMapReplyReader::read(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toString(),
                                    maxImageSide());
        if (!p.tile->isLocalTo(appstate.coordInfo.GetOrigin())) {
            // Asked before the project's origin moved (a cleared project, another survey):
            // its range is local to the old origin and would be drawn over other ground.
            qCDebug(lcWms).noquote() << "Response dropped: asked for the previous project's area";
        } else if (!map.image.isNull()) {
            p.tile->setImage(map.image);
            // Replaces the view's previous tile; until then the old map stays available, also when
            // a request fails.
            preparedWmsTilesToViews.insert(p.tile->getViewId(), p.tile);
            emit newTilePrepared(p.tile->getViewId());
        } else {
            qCDebug(lcWms).noquote() << "Response is not an image : " + map.logText;
            report(map.cause);
        }
    }
    // An empty text ends the loading message, after a map as well as after a failure.
    emit loadingMessage(QString());
}
