#pragma once
// A WMS service as a raster of the tile engine: GetMap requests of 256 × 256 pixels matched
// to the raster tiles, kept in the WMS tile disk cache under a key of the service, layers,
// scale and box, and fetched by a request queue (WmsProvider) whose network access manager
// runs on a thread of its own. Nothing attaches this raster to the raster layer yet (WMS maps
// are drawn by the WMS layer); the source dialog uses it for the capabilities URL.
//
// Threads: the source, its cache and the provider's queue live on the thread that made them;
// the provider's fetcher and its manager live on the provider's thread and talk to the queue
// by queued calls only. reset and getPixels run on the source's own thread. A redirect goes
// back to the queue, which judges it by the one rule of WMS redirects (WmsRedirect.h) against
// the servers the user accepted, and only then has the fetcher follow it.
#include "Rasters/RasterProvider.h"
#include "Settings/SrcEntries.h"
#include "Settings/WmsSourceDef.h"
#include "VelkorGeometry/CMatrix3d.h"

#include <QHash>
#include <QImage>
#include <QMetaType>
#include <QSet>
#include <QThread>
#include <QUrl>

#include <cfloat>
#include <memory>
#include <vector>

class CDiskCache;
class QNetworkReply;
class WmsFetcher;

// One queued request. The reply is never taken over by a copy.
struct Request_t {
    QUrl url;
    QNetworkReply* reply = nullptr;
    double xmin = DBL_MAX;
    double ymin = DBL_MAX;
    double xmax = -DBL_MAX;
    double ymax = -DBL_MAX;
    double zoomFactor = 1.0;
    QString source;
    QString layer;
    TileCoords tc;

    Request_t() = default;
    Request_t(const Request_t& o) { *this = o; }
    Request_t& operator=(const Request_t& o);
    bool operator==(const Request_t& o) const { return reply == o.reply; }
};
Q_DECLARE_METATYPE(Request_t)

// One cached map with its extent in the WMS system and the view pixel size it was made for.
class wmsmap {
public:
    QByteArray mapdata; // 32-bit ARGB rows
    QString cacheName;
    double xmin = DBL_MAX, ymin = DBL_MAX, xmax = -DBL_MAX, ymax = -DBL_MAX;
    int iwidth = 1, iheight = 1;
    double zoomFactor = 1.0;
    bool displayMe = false; // to be handed out by the next getPixels
    bool displayed = false;
    int mapsize() const { return int(mapdata.size()); }
};

// The request queue: at most 6 requests on the wire, newest first, requests of far other
// scales dropped when a new one comes.
class WmsProvider : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPending = 6;

    explicit WmsProvider(CDiskCache* cache, QObject* parent = nullptr);
    ~WmsProvider() override;

    int pendingCount() const { return int(pendRequests.size()); }
    int queuedCount() const { return int(newRequests.size()); }

public slots:
    void addToQueue(const Request_t& req);
    void checkQueue();
    void clearQueue();
    // Stops the thread and waits for it; the queues are emptied.
    void waitUntilFinished();

signals:
    void tileReady(const TileCoords& tc);
    void failed(const QString& message);
    // To the fetcher (queued); `followed`: the redirects of the request followed so far.
    void fetch(quint64 id, const QUrl& url, int followed);
    void cancel(quint64 id);

private slots:
    // A redirect of a request: followed where the one rule of WMS redirects lets it go.
    void redirected(quint64 id, const QUrl& target, int followed);
    void getWMSMapFinished(quint64 id, const QByteArray& body, const QString& contentType, const QString& error);

private:
    void rethinkQueue(const Request_t& newest);

    QThread thread;
    CDiskCache* diskCache;
    WmsFetcher* fetcher = nullptr;
    QList<Request_t> newRequests;
    QHash<quint64, Request_t> pendRequests;
    QSet<QString> seenRequest;
    quint64 nextId = 1;
};

class wmssource : public RasterProvider, public IWmsRasterSource {
    Q_OBJECT
public:
    explicit wmssource(const QString& url);
    ~wmssource() override;

    void setBySourceDef(const wmssourcedef& def) override;
    void ChangeCacheDir(const QString& dir) override;
    void setCRS(const QString& fullCrs, double minx, double miny, double maxx, double maxy, bool reverseCoord);
    void setBBox(double x1, double y1, double x2, double y2);
    // The GetCapabilities URL of the typed service URL.
    QString checksrc() const;
    QString query() const;
    bool inBounds(double ltx, double lty, double rbx, double rby);
    // The disk-cache key of a request.
    static QString dataToFName(const Request_t& req, int precision);

    CMatrix3d GetTransformationMatrix() override { return m_GeoMatrix; }
    bool reset(const SDoubleRect& tileRange, double viewPixelSize, CMatrix3d& pixelsToGlobal,
               TileCoords& tc) override;
    bool getPixels(SIntRect& rect, SRGBA*& pixels) override;
    int getWidth() override { return iwidth; }
    int getHeight() override { return iheight; }
    bool isWMS() override { return true; }
    QString getName() override { return ientry; }

    WmsProvider& provider() { return *wmsLoader; }
    CDiskCache& cache() { return *diskCache; }
    const std::vector<wmsmap>& maps() const { return maplist; }
    QString version;

signals:
    void signalStatusInfo(const QString& text, MessageLevel level);
    void signalCheckQueue();
    void signalAddToQueue(const Request_t& req);
    void tileReady(const TileCoords& tc);

private:
    void init();
    bool checkCacheTile(const Request_t& req);
    bool getMapTile(double xmin, double ymin, double xmax, double ymax, const TileCoords& tc);
    bool checkImages(const SDoubleRect& tileRange, const TileCoords& tc);

    QString source, request, service, layer, style, srs, format, width, height, bbox, bgColor;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    double srs_minx = 0, srs_miny = 0, srs_maxx = 0, srs_maxy = 0;
    int iwidth = 100, iheight = 100;
    QString ientry;
    int wmsEPSGCode = 4326;
    bool isXVertical = false;
    bool reverseXY = false;
    CMatrix3d m_GeoMatrix;
    int blockSizeX = 256, blockSizeY = 256;
    bool lastTileLoaded = false;
    std::unique_ptr<CDiskCache> diskCache;
    std::unique_ptr<WmsProvider> wmsLoader;
    double zoomFactor = 1.0;
    std::vector<wmsmap> maplist;
};
