/*
 * Supplies map tiles from a disk cache and fills the cache with GetMap requests.
 * wmssource::reset() looks a tile range up; when it is missing, the request goes to WmsProvider,
 * which limits how many run at once and passes them to a WmsFetcher on a thread of its own. The
 * answer returns by queued signal, is stored and is announced by its tile coordinates, so that a
 * later reset() of that range finds it and getPixels() hands out its image. The id the provider
 * gives a request ties the two threads together: an answer whose id is no longer pending is
 * dropped.
 */
#include "WMS/WmsTiledSource.h"

#include "Common/LogCategories.h"
#include "Common/StringUtils.h"
#include "RenderingEngine/ImageOnOneThread.h"
#include "Settings/ViewerState.h"
#include "WMS/CDiskCache.h"
#include "WMS/WmsMapReply.h"
#include "WMS/WmsRedirect.h"
#include "WMS/WmsUrl.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>

// ---- the fetcher: the network access manager on the provider's thread ----

class WmsFetcher : public QObject {
    Q_OBJECT
public slots:
    // `followed`: the redirects of this request followed so far.
    void fetch(quint64 id, const QUrl& url, int followed) { send(id, url, followed); }
    void cancel(quint64 id)
    {
        for (auto it = replies.begin(); it != replies.end(); ++it)
            if (it.value().id == id) {
                QNetworkReply* r = it.key();
                // The entry goes before abort(), because abort() makes the reply finish:
                // finished() then finds no entry and reports nothing for a cancelled request.
                replies.erase(it);
                r->abort();
                return;
            }
    }

signals:
    void done(quint64 id, const QByteArray& body, const QString& contentType, const QString& error);
    // The server answered with a redirect to `target`: the queue, which knows the servers the
    // user accepted, judges it and fetches again or gives up.
    void redirected(quint64 id, const QUrl& target, int followed);

private:
    struct Live {
        quint64 id;
        int hops;
        QString abortCause;
    };

    void send(quint64 id, const QUrl& url, int hops)
    {
        // Created on the first request rather than in a constructor, so that it belongs to the
        // fetcher's thread: the fetcher itself is constructed on the provider's thread and moved
        // afterwards.
        if (!manager) {
            manager = new QNetworkAccessManager(this);
            manager->setProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
            connect(manager, &QNetworkAccessManager::finished, this, &WmsFetcher::finished);
        }
        QNetworkRequest request(url);
        // Qt must not follow redirects by itself: they have to come back as 3xx answers so that
        // the provider can judge them.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = manager->get(request);
        replies.insert(reply, Live{id, hops, {}});
        // The timer is the reply's child and goes with it. Each redirect is a new request with a
        // new deadline, so a request redirected five times may take up to six times 30 s.
        auto* deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, reply] { abortWith(reply, QStringLiteral("no answer in 30 s")); });
        deadline->start(30000);
        connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
            if (received > WmsMapReplyReader::kMaxAnswerBytes)
                abortWith(reply, QStringLiteral("answer too large"));
        });
    }

    void abortWith(QNetworkReply* reply, const QString& cause)
    {
        auto it = replies.find(reply);
        if (it == replies.end())
            return;
        // Unlike cancel(), this keeps the entry and sets the cause before abort(), since
        // finished() may run before abort() returns and has to find the cause there.
        it->abortCause = cause;
        reply->abort();
    }

    void finished(QNetworkReply* reply)
    {
        reply->deleteLater();
        WmsMapReplyReader::dropLateFailureReports(reply);
        auto it = replies.find(reply);
        if (it == replies.end())
            return;
        // A copy, because erasing the entry invalidates `it`.
        const Live live = *it;
        replies.erase(it);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location").trimmed());
        if (live.abortCause.isEmpty() && status >= 300 && status < 400 && !location.isEmpty()) {
            emit redirected(live.id, reply->url().resolved(location), live.hops);
            return;
        }
        QString error = live.abortCause;
        if (error.isEmpty() && reply->error() != QNetworkReply::NoError)
            error = QStringLiteral("%1 %2").arg(int(reply->error())).arg(WmsUrl::redactedText(reply->errorString()));
        // With an error the body is left out, so a partly received image is not read as a map.
        emit done(live.id, error.isEmpty() ? reply->readAll() : QByteArray(),
                  reply->header(QNetworkRequest::ContentTypeHeader).toString(), error);
    }

    QNetworkAccessManager* manager = nullptr;
    QHash<QNetworkReply*, Live> replies;
};

// ---- Request_t ----

Request_t& Request_t::operator=(const Request_t& o)
{
    url = o.url;
    reply = nullptr; // a copy never takes the reply over
    xmin = o.xmin;
    ymin = o.ymin;
    xmax = o.xmax;
    ymax = o.ymax;
    zoomFactor = o.zoomFactor;
    source = o.source;
    layer = o.layer;
    tc = o.tc;
    return *this;
}

// ---- the queue ----

WmsProvider::WmsProvider(CDiskCache* cache, QObject* parent) : QObject(parent), diskCache(cache)
{
    qRegisterMetaType<Request_t>();
    // It has no parent, since Qt does not move an object with a parent to another thread; the
    // connection to the thread's finished signal deletes it instead.
    fetcher = new WmsFetcher;
    fetcher->moveToThread(&thread);
    connect(&thread, &QThread::finished, fetcher, &QObject::deleteLater);
    connect(this, &WmsProvider::fetch, fetcher, &WmsFetcher::fetch, Qt::QueuedConnection);
    connect(this, &WmsProvider::cancel, fetcher, &WmsFetcher::cancel, Qt::QueuedConnection);
    connect(fetcher, &WmsFetcher::done, this, &WmsProvider::getWMSMapFinished, Qt::QueuedConnection);
    connect(fetcher, &WmsFetcher::redirected, this, &WmsProvider::redirected, Qt::QueuedConnection);
    thread.start(QThread::LowestPriority);
}

WmsProvider::~WmsProvider()
{
    waitUntilFinished();
}

// Blocks the caller until the fetcher's thread has ended. A second call returns at once, and as
// the thread is not started again, the provider fetches nothing afterwards.
void WmsProvider::waitUntilFinished()
{
    if (!thread.isRunning())
        return;
    qCDebug(lcWms) << "WMS feed thread stop requested";
    clearQueue();
    thread.quit();
    thread.wait();
    qCDebug(lcWms) << "WMS feed thread stopped";
}

void WmsProvider::clearQueue()
{
    // A cancel travels to the other thread and may cross an answer on its way back. Emptying
    // `pendRequests` is what makes such an answer ignored.
    for (auto it = pendRequests.cbegin(); it != pendRequests.cend(); ++it)
        emit cancel(it.key());
    newRequests.clear();
    pendRequests.clear();
    seenRequest.clear();
}

void WmsProvider::addToQueue(const Request_t& req)
{
    // `seenRequest` covers waiting, running and already answered URLs, so a tile asked for on
    // every repaint is queued once.
    const QString key = req.url.toString(QUrl::FullyEncoded);
    if (seenRequest.contains(key))
        return;
    // New requests go in front and checkQueue() takes from the front: of A, B and C added in turn,
    // C is sent first. Nothing is sent until checkQueue() runs.
    newRequests.prepend(req);
    seenRequest.insert(key);
    rethinkQueue(req);
}

// Requests made for far other scales than the newest are no longer wanted.
void WmsProvider::rethinkQueue(const Request_t& newest)
{
    for (auto it = newRequests.begin(); it != newRequests.end();) {
        // With 2.0 as the newest factor, waiting requests from 1.0 to 4.0 stay and one of 0.9
        // goes. Its URL also leaves `seenRequest`, or it could not be queued again on returning to
        // that scale. Requests already running are left alone.
        if (it->zoomFactor < newest.zoomFactor / 2 || it->zoomFactor > newest.zoomFactor * 2) {
            seenRequest.remove(it->url.toString(QUrl::FullyEncoded));
            it = newRequests.erase(it);
        } else {
            ++it;
        }
    }
}

void WmsProvider::checkQueue()
{
    while (!newRequests.isEmpty() && pendRequests.size() < kMaxPending) {
        const Request_t req = newRequests.takeFirst();
        const quint64 id = nextId++;
        pendRequests.insert(id, req);
        qCDebug(lcWms).noquote() << "Request send: " + WmsUrl::redacted(req.url.toString(QUrl::FullyEncoded));
        emit fetch(id, req.url, 0);
    }
    // The URLs are forgotten once nothing waits or runs. Until then a failed tile is not asked for
    // again, which keeps a failing server from being asked in a loop.
    if (newRequests.isEmpty() && pendRequests.isEmpty())
        seenRequest.clear();
}

void WmsProvider::redirected(quint64 id, const QUrl& target, int followed)
{
    // A request stays in `pendRequests` through its redirects, under the same id, and so keeps its
    // place among the kMaxPending and can still be cancelled between two hops.
    if (!pendRequests.contains(id))
        return; // cancelled meanwhile
    const QString refusal = WmsRedirect::refusal(target, followed, appstate.wmsHosts());
    if (refusal.isEmpty()) {
        qCDebug(lcWms).noquote() << "Request redirected: " + WmsUrl::redacted(target.toString(QUrl::FullyEncoded));
        emit fetch(id, target, followed + 1);
        return;
    }
    // A refusal ends like any other failure: the place is freed, the cause told and the next
    // request sent.
    getWMSMapFinished(id, {}, {}, refusal);
}

void WmsProvider::getWMSMapFinished(quint64 id, const QByteArray& body, const QString& contentType,
                                    const QString& error)
{
    auto it = pendRequests.find(id);
    if (it == pendRequests.end())
        return;
    // Copied before the erase, as the tile's name and coordinates are needed below.
    const Request_t req = *it;
    pendRequests.erase(it);
    if (!error.isEmpty()) {
        qCDebug(lcWms).noquote() << "Response error : " + error;
        emit failed(error);
    } else {
        WmsMapReply map = WmsMapReplyReader::read(body, contentType);
        if (map.image.isNull()) {
            qCDebug(lcWms).noquote() << "Response is not an image : " + map.logText;
            emit failed(map.cause);
        } else {
            // The name must be built as checkCacheTile() builds it, from the same fields and
            // precision, or the stored tile would not be found.
            diskCache->store(wmssource::dataToFName(req, appstate.wmsCoordPrec), map.image);
            qCDebug(lcWms).noquote() << QStringLiteral("Response ready: %1 %2 %3").arg(req.tc.ov).arg(req.tc.x).arg(req.tc.y);
            emit tileReady(req.tc);
        }
    }
    // The finished request freed a place, so a waiting one may go, after failures too.
    checkQueue();
}

// ---- the source ----

wmssource::wmssource(const QString& url)
{
    init();
    source = url;
}

wmssource::~wmssource()
{
    wmsLoader.reset(); // stops its thread and waits
    diskCache.reset();
}

void wmssource::init()
{
    request = QStringLiteral("GetMap");
    service = QStringLiteral("WMS");
    version = QStringLiteral("1.3.0");
    format = QStringLiteral("image/png");
    width = height = QStringLiteral("100");
    style.clear();
    bgColor.clear();
    xmin = xmax = ymin = ymax = 0;
    srs_minx = srs_miny = srs_maxx = srs_maxy = 0;
    iwidth = iheight = 100;
    wmsEPSGCode = 4326;
    isXVertical = false;
    zoomFactor = 1.0;
    maplist.clear();
    // init() also runs on a source already in use. The loader holds a plain pointer to the cache,
    // so it must be gone before the cache is replaced; its connections go with it and are made
    // anew below.
    wmsLoader.reset();
    diskCache = std::make_unique<CDiskCache>(false);
    wmsLoader = std::make_unique<WmsProvider>(diskCache.get());
    connect(this, &wmssource::signalCheckQueue, wmsLoader.get(), &WmsProvider::checkQueue);
    connect(this, &wmssource::signalAddToQueue, wmsLoader.get(), &WmsProvider::addToQueue);
    connect(wmsLoader.get(), &WmsProvider::tileReady, this, &wmssource::tileReady);
}

void wmssource::setBySourceDef(const wmssourcedef& def)
{
    // This replaces the cache object, so a directory given to ChangeCacheDir() before went to the
    // old one.
    init();
    ientry = def.name;
    source = def.url;
    layer = def.GetNames();
    // The definition's version is not taken over: requests stay at 1.3.0.
    setCRS(def.srs.name, def.srs.minx, def.srs.miny, def.srs.maxx, def.srs.maxy, def.reverseXY);
}

void wmssource::ChangeCacheDir(const QString& dir)
{
    diskCache->SetDir(dir);
}

void wmssource::setCRS(const QString& fullCrs, double minx, double miny, double maxx, double maxy, bool reverseCoord)
{
    srs = fullCrs;
    bool ok = false;
    // "EPSG:25832" gives 25832, and a text without a colon is read whole; what is no number gives
    // 0.
    const int code = fullCrs.mid(fullCrs.lastIndexOf(':') + 1).toInt(&ok);
    wmsEPSGCode = ok ? code : 0;
    reverseXY = reverseCoord;
    // The two flags combine as an exclusive or: `reverseCoord` turns round whatever axis order the
    // system has.
    isXVertical = appstate.coordInfo.IsXVertical(wmsEPSGCode) != reverseCoord;
    srs_minx = minx;
    srs_miny = miny;
    srs_maxx = maxx;
    srs_maxy = maxy;
}

void wmssource::setBBox(double x1, double y1, double x2, double y2)
{
    const double lowX = std::min(x1, x2), highX = std::max(x1, x2);
    const double lowY = std::min(y1, y2), highY = std::max(y1, y2);
    // The corners may come in any order. When X is vertical the axes swap: (10, 50) and (11, 51)
    // give xmin 50, xmax 51, ymin 10 and ymax 11.
    if (!isXVertical) {
        xmin = lowX, xmax = highX, ymin = lowY, ymax = highY;
    } else {
        ymin = lowX, ymax = highX, xmin = lowY, xmax = highY;
    }
    SDoubleRect box{xmin, ymin, xmax, ymax};
    bbox = WmsUrl::rangeToString(box, appstate.wmsCoordPrec);
}

QString wmssource::checksrc() const
{
    return WmsUrl::capabilities(source);
}

QString wmssource::query() const
{
    // Uses the box and size as they stand, so setBBox() and the image size must be set before.
    QList<QPair<QString, QString>> p{{"SERVICE", service}, {"VERSION", version}, {"REQUEST", request},
                                     {"STYLES", style},    {"LAYERS", layer}};
    p.append({version != QLatin1String("1.3.0") ? QStringLiteral("SRS") : QStringLiteral("CRS"), srs});
    p.append({{"FORMAT", format}, {"TRANSPARENT", "TRUE"}, {"WIDTH", QString::number(iwidth)},
              {"HEIGHT", QString::number(iheight)}});
    QString url = WmsUrl::withParameters(source, p);
    // The box goes as written: its commas stay.
    return url + "&BBOX=" + bbox;
}

bool wmssource::inBounds(double ltx, double lty, double rbx, double rby)
{
    // Four bounds of about 0 mean that none are known, and any view passes.
    if (std::abs(srs_minx) < 0.01 && std::abs(srs_miny) < 0.01 && std::abs(srs_maxx) < 0.01 && std::abs(srs_maxy) < 0.01)
        return true;
    // Overlap is enough: with bounds from 0 to 100 in x, a view from 90 to 150 passes and one from
    // 101 to 150 does not. `lty` is the upper y and `rby` the lower.
    const bool beyond = !isXVertical
                            ? (srs_minx > rbx || srs_miny > lty || srs_maxx < ltx || srs_maxy < rby)
                            : (srs_miny > rbx || srs_minx > lty || srs_maxy < ltx || srs_maxx < rby);
    if (beyond)
        emit signalStatusInfo(tr("View range beyond WMS range"), mlError);
    return !beyond;
}

QString wmssource::dataToFName(const Request_t& req, int precision)
{
    const int prec = std::clamp(precision, 0, 17);
    const QString hashSrcLayer = QStringLiteral("%1#%2").arg(req.source, req.layer);
    const QString md5 = QString::fromLatin1(
        QCryptographicHash::hash(hashSrcLayer.toLatin1(), QCryptographicHash::Md5).toHex());
    auto f = [prec](double v) { return QString::asprintf("%.*lf", prec, v); };
    // For factor 0.5 and precision 2 the name reads "md5#0.5#100.00#228.00#200.00#328.00". Both x
    // values precede the y values, and checkCacheTile() relies on this order and on the six parts.
    return QStringLiteral("%1#%2#%3#%4#%5#%6")
        .arg(md5, QString::number(req.zoomFactor, 'g', 6), f(req.xmin), f(req.xmax), f(req.ymin), f(req.ymax));
}

bool wmssource::checkCacheTile(const Request_t& req)
{
    const QString found = diskCache->fitsFirst(dataToFName(req, appstate.wmsCoordPrec));
    if (found.isEmpty())
        return false;
    const QString base = QFileInfo(found).completeBaseName();
    const QStringList parts = base.split('#');
    if (parts.size() != 6)
        return false;
    auto it = std::find_if(maplist.begin(), maplist.end(), [&](const wmsmap& m) { return m.cacheName == found; });
    if (it == maplist.end()) {
        wmsmap m;
        m.cacheName = found;
        // The tile's name is ours ("…#zoom#xmin#xmax#ymin#ymax", in C): a part that is no
        // number makes it no tile of ours, never one placed at 0.
        const std::optional<QVector<double>> v = StringUtils::machineNumbers(parts, 1, 5);
        if (!v)
            return false;
        // Factor and box come from the name of the file found, not from `req`, so that the entry
        // describes the image it holds.
        m.zoomFactor = (*v)[0];
        m.xmin = (*v)[1];
        m.xmax = (*v)[2];
        m.ymin = (*v)[3];
        m.ymax = (*v)[4];
        maplist.push_back(m);
        diskCache->add(found);
        it = maplist.end() - 1;
    }
    it->displayMe = true;
    // The pixels are loaded once and reused while the entry stays in `maplist`.
    if (it->mapdata.isEmpty()) {
        QImage image;
        diskCache->restore(base, image);
        if (image.isNull())
            image = QImage(QFileInfo(diskCache->dirPath(), found).filePath());
        image = ImageOnOneThread::converted(image, QImage::Format_ARGB32);
        // The bytes are copied, as `image` ends with this block. ARGB32 rows have no padding, so
        // 256 × 256 pixels make 262144 bytes that getPixels() can hand out as one array.
        it->mapdata = QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        it->iwidth = image.width();
        it->iheight = image.height();
    }
    return true;
}

// Returns true just when a request was handed to the queue; false covers a failed conversion, a
// view out of bounds and a tile already cached. The corners are global coordinates in the active
// system.
bool wmssource::getMapTile(double x1, double y1, double x2, double y2, const TileCoords& tc)
{
    iwidth = iheight = 256;
    width = height = QStringLiteral("256");
    CoordsysInfo& cs = appstate.coordInfo;
    double ex1 = 0, ey1 = 0, ex2 = 0, ey2 = 0;
    if (!cs.coordsToExternal(x1, y1, wmsEPSGCode, &ex1, &ey1) || !cs.coordsToExternal(x2, y2, wmsEPSGCode, &ex2, &ey2)) {
        emit signalStatusInfo(tr("Error in converting coordinates from EPSG:%1 to EPSG:%2")
                                  .arg(cs.GetActiveEPSGCode())
                                  .arg(wmsEPSGCode),
                              mlError);
        return false;
    }
    const double ltx = std::min(ex1, ex2), rbx = std::max(ex1, ex2);
    const double lty = std::max(ey1, ey2), rby = std::min(ey1, ey2);
    if (!inBounds(ltx, lty, rbx, rby))
        return false;
    setBBox(ex1, ey1, ex2, ey2);
    Request_t req;
    req.url = QUrl(query());
    req.xmin = xmin, req.ymin = ymin, req.xmax = xmax, req.ymax = ymax;
    req.zoomFactor = zoomFactor;
    req.source = source;
    req.layer = layer;
    req.tc = tc;
    const QString key = dataToFName(req, appstate.wmsCoordPrec);
    if (!diskCache->contains(key)) {
        qCDebug(lcWms).noquote() << QStringLiteral("Request add: %1 %2 %3").arg(tc.ov).arg(tc.x).arg(tc.y);
        emit signalAddToQueue(req);
        return true;
    }
    qCDebug(lcWms).noquote() << "Tile in cache: " + key;
    return false;
}

bool wmssource::checkImages(const SDoubleRect& r, const TileCoords& tc)
{
    CoordsysInfo& cs = appstate.coordInfo;
    // The tile range is local to the project's origin, while the conversion takes global
    // coordinates.
    const double x1 = r.m_XMin + cs.GetOriginX(), y1 = r.m_YMin + cs.GetOriginY();
    const double x2 = r.m_XMax + cs.GetOriginX(), y2 = r.m_YMax + cs.GetOriginY();
    double ex1 = x1, ey1 = y1, ex2 = x2, ey2 = y2;
    cs.coordsToExternal(x1, y1, wmsEPSGCode, &ex1, &ey1);
    cs.coordsToExternal(x2, y2, wmsEPSGCode, &ex2, &ey2);
    Request_t req;
    req.source = source;
    req.layer = layer;
    req.zoomFactor = zoomFactor;
    const double lowX = std::min(ex1, ex2), highX = std::max(ex1, ex2);
    const double lowY = std::min(ey1, ey2), highY = std::max(ey1, ey2);
    // The same axis swap as in setBBox(), because these values go into the name that is looked up.
    if (!isXVertical) {
        req.xmin = lowX, req.xmax = highX, req.ymin = lowY, req.ymax = highY;
    } else {
        req.xmin = lowY, req.xmax = highY, req.ymin = lowX, req.ymax = highX;
    }
    // True means the tile can be drawn now; a tile just requested still gives false.
    if (checkCacheTile(req))
        return true;
    if (getMapTile(x1, y1, x2, y2, tc))
        emit signalCheckQueue();
    return false;
}

bool wmssource::reset(const SDoubleRect& tileRange, double viewPixelSize, CMatrix3d& pixelsToGlobal, TileCoords& tc)
{
    // A small pixel size is a large scale, so `maxWMSPixelSize` is the lower limit of the pixel
    // size and `minWMSPixelSize` the upper one.
    if (viewPixelSize < appstate.maxWMSPixelSize) {
        emit signalStatusInfo(tr("Too large scale for WMS"), mlError);
        return false;
    }
    if (viewPixelSize > appstate.minWMSPixelSize) {
        emit signalStatusInfo(tr("Too small scale for WMS"), mlError);
        return false;
    }
    emit signalStatusInfo(QStringLiteral(" "), mlInfo);
    lastTileLoaded = false;
    // Bounds the pixels held in memory: at 256 KiB a tile, 256 entries take 64 MiB. The files stay
    // in the disk cache.
    if (maplist.size() > 256)
        maplist.clear();
    zoomFactor = viewPixelSize;
    checkImages(tileRange, tc);
    auto it = std::find_if(maplist.begin(), maplist.end(), [](const wmsmap& m) { return m.displayMe; });
    if (it == maplist.end())
        return false;
    CoordsysInfo& cs = appstate.coordInfo;
    // Undoes the axis swap before converting back, as coordsFromExternal() is given the horizontal
    // value first.
    double llx = isXVertical ? it->ymin : it->xmin, lly = isXVertical ? it->xmin : it->ymin;
    double urx = isXVertical ? it->ymax : it->xmax, ury = isXVertical ? it->xmax : it->ymax;
    cs.coordsFromExternal(llx, lly, wmsEPSGCode, &llx, &lly);
    cs.coordsFromExternal(urx, ury, wmsEPSGCode, &urx, &ury);
    for (double& v : pixelsToGlobal.m_Matrix)
        v = 0;
    pixelsToGlobal.m_Matrix[10] = 1;
    pixelsToGlobal.m_Matrix[15] = 1;
    // Maps image pixels to local coordinates from the upper left corner, with rows counted
    // downwards. At factor 0.5, column 100 and row 40 lie 50 to the right of that corner and 20
    // below it.
    pixelsToGlobal.m_Matrix[0] = it->zoomFactor;
    pixelsToGlobal.m_Matrix[5] = -it->zoomFactor;
    pixelsToGlobal.m_Matrix[12] = llx - cs.GetOriginX();
    pixelsToGlobal.m_Matrix[13] = ury - cs.GetOriginY();
    return true;
}

bool wmssource::getPixels(SIntRect& rect, SRGBA*& pixels)
{
    auto it = std::find_if(maplist.begin(), maplist.end(), [](const wmsmap& m) { return m.displayMe; });
    if (it == maplist.end())
        return false;
    rect = SIntRect{0, 0, it->iwidth, it->iheight};
    if (it->mapdata.isEmpty())
        return false;
    // The pointer leads into the entry's own buffer: the caller must not free it, and it ends when
    // the entry leaves `maplist`, as a later reset() may cause.
    pixels = reinterpret_cast<SRGBA*>(it->mapdata.data());
    // Clearing the mark makes each successful reset() good for one getPixels(); the next reset()
    // marks its tile again.
    it->displayMe = false;
    it->displayed = true;
    return true;
}

#include "WmsTiledSource.moc"
