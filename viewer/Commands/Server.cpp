/*
 * Accepts local connections and hands each admitted socket to a ClientConnection, which checks the
 * token and carries on from there. What is shared between connections is the count of sessions
 * still waiting for their token; newConnection() raises it, and the session's signals lower it
 * again. Sockets and sessions free themselves through deleteLater when the peer disconnects.
 */
#include "Commands/Server.h"

#include "Commands/ClientConnection.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <QDebug>

#include <memory>
#include <stdexcept>

// The QTcpServer has no parent, so the destructor deletes it.
Server::Server(const QString& sharedToken, quint16 port, int tokenDeadlineMs)
    : server(new QTcpServer), token(sharedToken), port(port), tokenDeadlineMs(tokenDeadlineMs)
{
}

Server::~Server()
{
    delete server;
}

// The token is checked before the port is opened, so without one nothing listens even briefly.
void Server::startListening()
{
    if (token.isEmpty())
        throw std::runtime_error("Server : no shared token set");
    if (!server->listen(QHostAddress(QHostAddress::LocalHost), port))
        throw std::runtime_error("Server : unable to start server");
    connect(server, &QTcpServer::newConnection, this, &Server::newConnection);
}

// Ends the accepting of new peers; sessions already running are not closed here.
void Server::stopListening()
{
    server->close();
    disconnect(server, &QTcpServer::newConnection, this, &Server::newConnection);
}

quint16 Server::listeningPort() const
{
    return server->serverPort();
}

void Server::newConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        // Connected before the limit check, so that a refused socket is freed as well when abort()
        // disconnects it.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // With four sessions waiting, a fifth connection is dropped; one becomes possible again as
        // soon as a token arrives or a waiting session ends.
        if (unauthenticated >= kMaxUnauthenticated) {
            qWarning() << "ERROR: command link: peer refused:" << kMaxUnauthenticated
                       << "connections are waiting for their token already";
            socket->abort();
            continue;
        }
        auto* session = new ClientConnection(socket, token, tokenDeadlineMs);
        ++unauthenticated;
        // Counted out once: when the token comes, or when a session that never sent it ends.
        auto counted = std::make_shared<bool>(true);
        // Both signals below run this for a session that sent its token: first on the token, later
        // on its destruction. The shared flag lets only the first lower the count, which would
        // otherwise fall below the true number. The copies of the lambda share one flag, as it is
        // held by pointer.
        const auto countOut = [this, counted] {
            if (*counted) {
                *counted = false;
                --unauthenticated;
            }
        };
        connect(session, &ClientConnection::peerAuthenticated, this, countOut);
        // Covers sessions that end without the token; without it their places would stay taken.
        connect(session, &QObject::destroyed, this, countOut);
        connect(socket, &QTcpSocket::disconnected, session, &QObject::deleteLater);
    }
}
