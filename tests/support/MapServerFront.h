#pragma once
// A WMS server for tests: MapServer's CGI program (Debian's cgi-mapserver) behind a small
// HTTP front on a free loopback port, run on a thread of its own. It serves one GeoTIFF
// layer "ortho" (EPSG:2180) that the caller writes, records every request it gets, and
// answers hostile ways under /hostile/...: an HTML page, a service exception, a PNG that
// declares 60000 × 60000 pixels, an endless body, a byte a second, an entity bomb, 100 MB
// of capabilities, redirect chains, a redirect to file:/// and one to another server on
// 127.0.0.1 (/hostile/elsewhere/<port>, the same query); and slowly, as a loaded
// server: /hostile/delayed/<ms> is /wms answered that much later. Nothing leaves the machine.
//
//   /wms?...                 mapserv with the map file named by its config (MS_MAPFILE)
//   /cgi?map=<path>&...      mapserv with the map file named in the URL (MS_MAP_PATTERN)
//   /hostile/html, /xml, /bigpng, /endless, /slow, /bomb, /hugecaps, /redirect/<n>, /file,
//   /elsewhere/<port>, /status/<code>, /delayed/<ms>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

class MapServerFrontWorker;

class MapServerFront {
public:
    // extent: the GeoTIFF's west, south, east, north in EPSG:2180; the map file uses it.
    MapServerFront(const QString& dir, const QString& geoTiff, double west, double south, double east,
                   double north);
    ~MapServerFront();

    // Whether Debian's mapserv is installed.
    static bool available();
    bool ok() const { return m_port != 0; }
    QString error() const { return m_error; }
    QString url(const QString& path = QStringLiteral("/wms")) const;
    QString mapFile() const { return m_mapFile; }

    // The request lines' targets (path and query), in order. Thread-safe.
    QStringList requests() const;
    void clearRequests();
    // Connections still open (the slow and endless answers hold theirs).
    int openConnections() const;
    // Delayed answers whose client closed the connection before they came.
    int abandonedConnections() const;

private:
    QString m_error;
    QString m_mapFile;
    quint16 m_port = 0;
    QThread m_thread;
    MapServerFrontWorker* m_worker = nullptr;
};
