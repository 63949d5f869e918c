/*
 * Runs an HTTP server on a loopback port that passes /wms and /cgi requests to the installed
 * mapserv program as CGI, and answers other paths with canned bad behaviour: wrong types, huge
 * images, redirects, bodies that stall or never end. The constructor writes the map and config
 * files, starts a thread and has the worker listen on it. A connection then goes from accept() to
 * answer(), which replies itself or through mapserv(). The test's thread sees the worker through a
 * list of request targets, guarded by a mutex, and two atomic counters.
 */
#include "MapServerFront.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>

namespace {

const char* kMapserv = "/usr/bin/mapserv";

// Builds the whole response head, blank line included. A negative length leaves out
// Content-Length, so the body has no announced end; an empty type leaves out Content-Type, as the
// redirects do. `extra` must bring its own line ends.
QByteArray header(int status, const QByteArray& type, qint64 length = -1, const QByteArray& extra = {})
{
    QByteArray h = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Other") + "\r\n";
    if (!type.isEmpty())
        h += "Content-Type: " + type + "\r\n";
    if (length >= 0)
        h += "Content-Length: " + QByteArray::number(length) + "\r\n";
    h += extra;
    h += "Connection: close\r\n\r\n";
    return h;
}

// A PNG whose header says 60000 × 60000 pixels, with no pixel data to speak of.
QByteArray bigPng()
{
    QImage small(1, 1, QImage::Format_ARGB32);
    small.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    small.save(&b, "PNG");
    // IHDR data starts at byte 16: width and height, big-endian, then the chunk's CRC over
    // its type and data (bytes 12 to 28).
    auto put = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    // Overwrites the 1 x 1 size: 60000 is 0xEA60, stored as the bytes 00 00 EA 60.
    put(16, 60000);
    put(20, 60000);
    // The CRC-32 that PNG prescribes, worked out bit by bit. It has to be renewed after the size
    // is changed, or a decoder would reject the chunk as damaged before it ever looked at the
    // dimensions.
    quint32 crc = 0xffffffffu;
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(png[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    put(29, crc ^ 0xffffffffu);
    return png;
}

// Each entity from b to k is ten references to the one before. As a is 16 characters, b expands to
// 160, c to 1600 and k to 16 x 10^10, from a document of less than 1 KB.
QByteArray entityBomb()
{
    QByteArray x = "<?xml version=\"1.0\"?><!DOCTYPE WMS_Capabilities [<!ENTITY a \"aaaaaaaaaaaaaaaa\">";
    char prev = 'a';
    for (char c = 'b'; c <= 'k'; ++c) {
        QByteArray v;
        for (int i = 0; i < 10; ++i)
            v += QByteArray("&") + prev + ";";
        x += QByteArray("<!ENTITY ") + c + " \"" + v + "\">";
        prev = c;
    }
    x += "]><WMS_Capabilities version=\"1.3.0\"><Capability><Layer><Name>&k;</Name></Layer></Capability>"
         "</WMS_Capabilities>";
    return x;
}

} // namespace

// Lives on the front's thread, where its slots, sockets and timers run one at a time. Other
// threads may touch only `targets`, with the mutex held, and the two atomics.
class MapServerFrontWorker : public QObject {
public:
    QString configWms;
    QString configCgi;
    mutable QMutex mutex;
    QStringList targets;
    std::atomic<int> open{0};
    // Counts "delayed" requests whose client went away before the answer was due.
    std::atomic<int> abandoned{0};
    QTcpServer* server = nullptr;

    // Must run on the worker's own thread, since the server and its sockets belong to the thread
    // that creates them. Port 0 lets the system choose; a return of 0 means that listening failed.
    quint16 start()
    {
        server = new QTcpServer(this);
        if (!server->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server->nextPendingConnection())
                accept(s);
        });
        return server->serverPort();
    }

    void accept(QTcpSocket* s)
    {
        ++open;
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        // Counted down when the socket object is destroyed, which deleteLater puts off until after
        // the disconnect, so `open` may lag a moment behind a client that has closed.
        connect(s, &QObject::destroyed, this, [this] { --open; });
        // A request head may arrive in several pieces; they are gathered here until the blank line
        // shows up. Shared, because the lambda outlives this call.
        auto buffer = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
            *buffer += s->readAll();
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0 || buffer->isEmpty())
                return;
            const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            disconnect(s, &QTcpSocket::readyRead, this, nullptr); // one request a connection
            if (line.size() < 2) {
                s->disconnectFromHost();
                return;
            }
            // The second word of the request line: "GET /wms?A=1 HTTP/1.1" gives "/wms?A=1". It is
            // recorded before it is answered, so a request is listed even if its reply never ends.
            const QString target = QString::fromLatin1(line[1]);
            {
                QMutexLocker lock(&mutex);
                targets << target;
            }
            answer(s, target);
        });
    }

    void finish(QTcpSocket* s, const QByteArray& bytes)
    {
        s->write(bytes);
        // Closes only after the pending bytes have been written, so a long body is not cut short.
        s->disconnectFromHost();
    }

    void answer(QTcpSocket* s, const QString& target)
    {
        // The host is a placeholder that lets QUrl split the target into path and query.
        const QUrl url(QStringLiteral("http://localhost") + target);
        const QString path = url.path();
        if (path == QLatin1String("/wms") || path == QLatin1String("/cgi"))
            return finish(s, mapserv(path == QLatin1String("/wms") ? configWms : configCgi, url.query(QUrl::FullyEncoded)));
        // The path's pieces count from the empty one before the first slash: "/hostile/redirect/3"
        // has kind "redirect" and arg "3".
        const QString kind = path.section('/', 2, 2);
        const QString arg = path.section('/', 3, 3);
        if (kind == QLatin1String("html")) {
            const QByteArray body = "<html><body><h1>Welcome</h1>password=hunter2</body></html>";
            return finish(s, header(200, "text/html; charset=UTF-8", body.size()) + body);
        }
        // An error report sent with status 200: the status alone does not tell a client that it
        // got no map.
        if (kind == QLatin1String("xml")) {
            const QByteArray body = "<?xml version=\"1.0\"?><ServiceExceptionReport version=\"1.3.0\"><ServiceException"
                                    " code=\"LayerNotDefined\">msWMSLoadGetMapParams(): WMS server error. Invalid "
                                    "layer(s) given in the LAYERS parameter.</ServiceException></ServiceExceptionReport>";
            return finish(s, header(200, "text/xml", body.size()) + body);
        }
        if (kind == QLatin1String("bigpng")) {
            const QByteArray body = bigPng();
            return finish(s, header(200, "image/png", body.size()) + body);
        }
        if (kind == QLatin1String("bomb")) {
            const QByteArray body = entityBomb();
            return finish(s, header(200, "text/xml", body.size()) + body);
        }
        if (kind == QLatin1String("file"))
            return finish(s, header(302, {}, 0, "Location: file:///etc/passwd\r\n"));
        if (kind == QLatin1String("elsewhere")) // another server, on port `arg` of this host
            return finish(s, header(302, {}, 0,
                                    "Location: http://127.0.0.1:" + arg.toLatin1() + "/wms?"
                                        + url.query(QUrl::FullyEncoded).toLatin1() + "\r\n"));
        // Counts down to the real map: /hostile/redirect/2 leads to 1, then 0, then /wms, three
        // redirects in all. The query is carried along, so the last request is still complete.
        if (kind == QLatin1String("redirect")) {
            const int n = arg.toInt();
            const QByteArray next = n > 0 ? "/hostile/redirect/" + QByteArray::number(n - 1) + "?" + url.query(QUrl::FullyEncoded).toLatin1()
                                          : "/wms?" + url.query(QUrl::FullyEncoded).toLatin1();
            return finish(s, header(302, {}, 0, "Location: " + next + "\r\n"));
        }
        if (kind == QLatin1String("status")) {
            const QByteArray body = "<html>nope</html>";
            return finish(s, header(arg.toInt(), "text/html", body.size()) + body);
        }
        if (kind == QLatin1String("endless") || kind == QLatin1String("hugecaps")) {
            // 1 MB pieces while the client reads; hugecaps stops after 100 MB of XML.
            const bool xml = kind == QLatin1String("hugecaps");
            s->write(header(200, xml ? "text/xml" : "image/png", xml ? 100LL * 1024 * 1024 + 64 : -1));
            auto sent = std::make_shared<qint64>(0);
            if (xml) {
                s->write("<WMS_Capabilities version=\"1.3.0\"><Capability>");
                *sent += 48;
            }
            // Adds one piece whenever the socket reports progress, unless more than 4 MB are still
            // waiting. That bounds the memory held for a client that reads slowly or not at all.
            auto more = [s, sent, xml] {
                if (xml && *sent >= 100LL * 1024 * 1024)
                    return;
                if (s->bytesToWrite() > 4 * 1024 * 1024)
                    return;
                const QByteArray piece(1024 * 1024, xml ? ' ' : 'x');
                s->write(piece);
                *sent += piece.size();
            };
            connect(s, &QTcpSocket::bytesWritten, s, more);
            more();
            return;
        }
        if (kind == QLatin1String("delayed")) {
            // MapServer's answer after `arg` milliseconds, as a loaded server gives it.
            const QString query = url.query(QUrl::FullyEncoded);
            // Tells the two kinds of disconnect apart: set just before the reply, so the close
            // that finish() brings about is not counted as abandoned.
            auto answered = std::make_shared<bool>(false);
            connect(s, &QTcpSocket::disconnected, this, [this, answered] {
                if (!*answered)
                    ++abandoned;
            });
            // The socket is the timer's context: once it is destroyed the shot is dropped and
            // mapserv is not run. Waiting this way leaves the thread free for other connections.
            QTimer::singleShot(arg.toInt(), s, [this, s, query, answered] {
                *answered = true;
                finish(s, mapserv(configWms, query));
            });
            return;
        }
        // Announces 1,000,000 bytes and sends one a second, which would take over eleven days.
        // Since bytes keep coming, a client limit on silence longer than a second does not end it;
        // a limit on the total time does.
        if (kind == QLatin1String("slow")) {
            s->write(header(200, "image/png", 1000000));
            auto* timer = new QTimer(s);
            connect(timer, &QTimer::timeout, s, [s] { s->write("x"); });
            timer->start(1000);
            return;
        }
        finish(s, header(404, "text/plain", 9) + "not found");
    }

    // Runs the program once per request and waits for it on the worker's thread, so other
    // connections stand still meanwhile. The CGI reply's own head is replaced by one from
    // header(), which keeps just its type and status.
    QByteArray mapserv(const QString& config, const QString& query)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MAPSERVER_CONFIG_FILE"), config);
        env.insert(QStringLiteral("REQUEST_METHOD"), QStringLiteral("GET"));
        env.insert(QStringLiteral("QUERY_STRING"), query);
        env.insert(QStringLiteral("GATEWAY_INTERFACE"), QStringLiteral("CGI/1.1"));
        p.setProcessEnvironment(env);
        p.start(QString::fromLatin1(kMapserv), {});
        // Also false when the program could not be started. After a timeout the QProcess
        // destructor kills it.
        if (!p.waitForFinished(60000))
            return header(500, "text/plain", 7) + "timeout";
        const QByteArray out = p.readAllStandardOutput();
        int split = out.indexOf("\r\n\r\n");
        int skip = 4;
        const int lf = out.indexOf("\n\n");
        // The head may end in CRLF or bare LF pairs, and the earlier one counts, as the body may
        // contain the other. "Content-Type: image/png" followed by CRLF CRLF gives split 23 and
        // skip 4, so the body starts at 27.
        if (split < 0 || (lf >= 0 && lf < split)) {
            split = lf;
            skip = 2;
        }
        if (split < 0)
            return header(500, "text/plain", out.size()) + out;
        QByteArray type = "application/octet-stream";
        int status = 200;
        for (const QByteArray& h : out.left(split).split('\n')) {
            const QByteArray t = h.trimmed();
            if (t.toLower().startsWith("content-type:"))
                type = t.mid(13).trimmed();
            else if (t.toLower().startsWith("status:"))
                status = t.mid(7).trimmed().left(3).toInt();
        }
        const QByteArray body = out.mid(split + skip);
        return header(status, type, body.size()) + body;
    }
};

bool MapServerFront::available()
{
    return QFileInfo(QString::fromLatin1(kMapserv)).isExecutable();
}

MapServerFront::MapServerFront(const QString& dir, const QString& geoTiff, double west, double south, double east,
                               double north)
{
    if (!available()) {
        m_error = QStringLiteral("mapserv is not installed (Debian package cgi-mapserver)");
        return;
    }
    m_mapFile = QDir(dir).filePath(QStringLiteral("test.map"));
    const QString extent = QStringLiteral("%1 %2 %3 %4").arg(west, 0, 'f', 3).arg(south, 0, 'f', 3).arg(east, 0, 'f', 3).arg(north, 0, 'f', 3);
    QFile map(m_mapFile);
    if (!map.open(QIODevice::WriteOnly)) {
        m_error = map.errorString();
        return;
    }
    // Both placeholders are filled by a single arg() call, so a "%1" within the GeoTIFF's path is
    // left as it is.
    map.write(QStringLiteral(R"(MAP
  NAME "test"
  EXTENT %1
  SIZE 256 256
  MAXSIZE 4096
  PROJECTION "init=epsg:2180" END
  IMAGETYPE png
  OUTPUTFORMAT NAME "png" DRIVER AGG/PNG MIMETYPE "image/png" IMAGEMODE RGBA EXTENSION "png" TRANSPARENT ON END
  WEB METADATA
    "wms_title" "Test server"
    "wms_onlineresource" "http://localhost/wms?"
    "wms_srs" "EPSG:2180 EPSG:4326"
    "wms_enable_request" "*"
  END END
  LAYER
    NAME "ortho"
    TYPE RASTER
    STATUS ON
    DATA "%2"
    PROJECTION "init=epsg:2180" END
    PROCESSING "RESAMPLE=NEAREST"
    METADATA "wms_title" "Orthophoto" END
  END
END
)")
                  .arg(extent, geoTiff)
                  .toUtf8());
    map.close();
    auto writeConfig = [&](const QString& name, const QString& env) {
        const QString path = QDir(dir).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("CONFIG\n  ENV\n    %1\n  END\nEND\n").arg(env).toUtf8());
        return path;
    };
    m_worker = new MapServerFrontWorker;
    // /wms has its map file fixed by the configuration; for /cgi the query has to name one, and
    // the pattern admits those under `dir`.
    m_worker->configWms = writeConfig(QStringLiteral("wms.conf"), QStringLiteral("MS_MAPFILE \"%1\"").arg(m_mapFile));
    m_worker->configCgi = writeConfig(QStringLiteral("cgi.conf"),
                                      QStringLiteral("MS_MAP_PATTERN \"^%1/\"").arg(QDir(dir).absolutePath()));
    m_worker->moveToThread(&m_thread);
    // The worker has to be deleted on the thread it lives on; Qt carries out this deferred delete
    // as the thread ends.
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    // Blocks until start() has returned on the other thread, so m_port is set before it is read
    // below.
    QMetaObject::invokeMethod(m_worker, [this] { m_port = m_worker->start(); }, Qt::BlockingQueuedConnection);
    if (!m_port)
        m_error = QStringLiteral("no free port");
}

MapServerFront::~MapServerFront()
{
    // After an early return of the constructor the thread never ran and there is nothing to stop.
    // Otherwise it must have ended before m_thread is destroyed.
    if (m_thread.isRunning()) {
        m_thread.quit();
        m_thread.wait();
    }
}

QString MapServerFront::url(const QString& path) const
{
    // The path goes in last, so escapes in it such as "%20" are not taken for placeholders.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

// A copy taken under the lock, in order of arrival; later requests do not change it.
QStringList MapServerFront::requests() const
{
    QMutexLocker lock(&m_worker->mutex);
    return m_worker->targets;
}

void MapServerFront::clearRequests()
{
    QMutexLocker lock(&m_worker->mutex);
    m_worker->targets.clear();
}

int MapServerFront::openConnections() const
{
    return m_worker->open;
}

int MapServerFront::abandonedConnections() const
{
    return m_worker->abandoned;
}
