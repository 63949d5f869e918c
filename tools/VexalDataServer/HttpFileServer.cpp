#include "HttpFileServer.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace {

QByteArray response(int status, const QByteArray& reason, const QByteArray& body,
                    const QByteArray& extraHeaders = QByteArray())
{
    return "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nContent-Type: application/octet-stream\r\n" + extraHeaders
        + "Connection: close\r\n\r\n" + body;
}

} // namespace

HttpFileServer::HttpFileServer(QString root, QObject* parent)
    : QObject(parent)
    , m_root(QDir(root).absolutePath())
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (socket->property("answered").toBool())
                    return;
                QByteArray head = socket->property("head").toByteArray() + socket->readAll();
                socket->setProperty("head", head);
                if (!head.contains("\r\n\r\n"))
                    return;
                socket->setProperty("answered", true);
                const QList<QByteArray> request = head.left(head.indexOf("\r\n")).split(' ');
                const QByteArray out = request.size() >= 2 && request[0] == "GET"
                    ? answer(QUrl::fromPercentEncoding(request[1]))
                    : response(405, "Method Not Allowed", "GET only\n");
                socket->write(out);
                socket->disconnectFromHost();
            });
        }
    });
}

bool HttpFileServer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 HttpFileServer::port() const
{
    return m_server->serverPort();
}

QByteArray HttpFileServer::answer(const QString& path) const
{
    const QString query = path.section('?', 0, 0);
    if (query.startsWith("/files/")) {
        const QString file = QDir::cleanPath(m_root + "/" + query.mid(7));
        QFile f(file);
        if (!file.startsWith(m_root + "/") || !f.open(QIODevice::ReadOnly))
            return response(404, "Not Found", "no such file\n");
        return response(200, "OK", f.readAll());
    }
    if (query.startsWith("/redirect/"))
        return response(302, "Found", QByteArray(), "Location: /files/" + query.mid(10).toLatin1() + "\r\n");
    if (query.startsWith("/status/")) {
        const int code = query.section('/', 2, 2).toInt();
        if (code >= 100 && code < 600)
            return response(code, "Status", "status " + QByteArray::number(code) + "\n");
    }
    return response(404, "Not Found", "no such path\n");
}
