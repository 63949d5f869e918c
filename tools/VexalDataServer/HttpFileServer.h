#pragma once
// The stand-in data server's HTTP side, on loopback: answers GET requests, one per
// connection, and closes the connection after each answer.
//   /files/<path>          the file below the data directory (404 when absent or outside)
//   /redirect/<path>       302 to /files/<path>
//   /status/<code>/<name>  that status with a short body
// One thread (the one it lives in).
#include <QObject>
#include <QString>

class QTcpServer;

class HttpFileServer : public QObject {
    Q_OBJECT
public:
    explicit HttpFileServer(QString root, QObject* parent = nullptr);

    // Listens on 127.0.0.1; port 0 takes a free one.
    bool listen(quint16 port);
    quint16 port() const;

    // The whole answer to a request for `path` (status line, headers, body).
    QByteArray answer(const QString& path) const;

private:
    QString m_root;
    QTcpServer* m_server = nullptr;
};
