#pragma once
// One WMS server's maps for the WMS layer: for a view it works out the area of the server's
// system that covers the view, asks for one PNG of that area with as many pixels as it
// covers on the screen (1 to 4096 a side, aspect kept), binds the reply to the view's tile
// and announces the map when it has been read. A newer request of a view aborts the older
// one, while a request of the same map still running goes on (a slow server answers it
// once rather than never); every request has a deadline, a bounded answer, and redirects
// only where the one rule of WMS redirects lets them go (WmsRedirect.h: to map servers the
// user accepted, the source's own among them): one elsewhere is refused and told. A failure
// keeps the view's previous map and is told once per cause on the status line; URLs in the log have their secrets redacted. A map, or a reply, whose range is
// local to another global origin than the project's present one is dropped, never drawn. GUI thread only: the network
// access manager lives here and its replies arrive in this thread's event loop.
#include "Settings/WmsSourceDef.h"
#include "WMS/WMSRange.h"
#include "WMS/WMSTile.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QSharedPointer>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class View;

class WMSSimpleSource : public QObject {
    Q_OBJECT
public:
    // serviceUrl: the definition's URL with its password when the secret store has one
    // (empty: the definition's own URL).
    explicit WMSSimpleSource(const wmssourcedef& sourceDef, const QString& serviceUrl = QString());
    ~WMSSimpleSource() override;

    void requestNewTileFromServer(const View& view);
    bool hasTileForView(int viewId) const { return preparedWmsTilesToViews.contains(viewId); }
    WMSTilePtr getTile(int viewId) const { return preparedWmsTilesToViews.value(viewId); }
    bool sourceDefIsEqualTo(const wmssourcedef& other) const { return sourceDef == other; }
    const wmssourcedef& getSourceDef() const { return sourceDef; }
    bool getShowInView(int viewId) const { return showInView.value(viewId, false); }
    void setShowInView(const QMap<int, bool>& views) { showInView = views; }
    int pendingRequestCount() const { return int(pending.size()); }
    // Whether a map was ever asked for that view: a source new to a view asks once.
    bool hasRequestedForView(int viewId) const { return requestedViews.contains(viewId); }
    // Forgets the maps, and stops the requests, whose ranges are local to another global
    // origin than this one; their views count as never asked, so they ask again.
    void dropMapsOfAnotherOrigin(const CVector3d& origin);

    // The limits tests shorten; a request's deadline in milliseconds and the largest side.
    static void setTimeoutMs(int ms);
    static int timeoutMs();
    // The largest side of a requested image: 4096, or less when the graphics card says so.
    static void setMaxImageSide(int pixels);
    // Where the graphics card's largest texture side is asked each time a map is sized (a
    // map is one texture); an answer of 0 or less, before the card is known, bounds nothing.
    static void setTextureSideSource(std::function<int()> source);
    static int maxImageSide();

    // Pure steps, public for their tests.
    static WMSTexCoords calcTexCoords(const SDoubleRect& range, const WMSRangePoints& local);
    // The projected size of the local box, bounded to 1..maxSide a side with its aspect.
    static QSize boundImageSize(int width, int height, int maxSide);
    // The same within maxWidth x maxHeight (a server's own limits, each at most maxSide).
    static QSize boundImageSize(int width, int height, int maxWidth, int maxHeight);

signals:
    void newTilePrepared(int viewId);
    // "loading WMS tile" when a request goes, empty when its reply was handled.
    void loadingMessage(const QString& text);
    // A failure's cause, once per cause for this source.
    void failed(const QString& message);

private slots:
    void processServerResponse(QNetworkReply* reply);

private:
    struct Pending {
        QString url; // as first sent, before any redirect
        WMSTilePtr tile;
        int hops = 0;
        QTimer* deadline = nullptr;
        QString abortCause; // set when this side aborted the reply for a reason to tell
    };

    QSize calcImageSize(const View& view, const SDoubleRect& localBox) const;
    void sendRequestToServer(const QString& url, const QString& firstUrl, const WMSTilePtr& tile, int hops);
    bool isPending(int viewId, const QString& url, const CVector3d& origin) const;
    void abortPendingOfView(int viewId);
    void abortWithCause(QNetworkReply* reply, const QString& cause);
    void report(const QString& cause);
    QString layersToString() const { return sourceDef.GetNames(); }

    wmssourcedef sourceDef;
    QString serviceUrl;
    std::unique_ptr<QNetworkAccessManager> manager;
    QHash<QNetworkReply*, Pending> pending;
    QMap<int, WMSTilePtr> preparedWmsTilesToViews;
    QMap<int, bool> showInView{{1, true}, {2, true}, {3, true}, {4, true}};
    QSet<QString> reportedCauses;
    QSet<int> requestedViews;
};

typedef QSharedPointer<WMSSimpleSource> WMSSimpleSourcePtr;
