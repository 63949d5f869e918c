#include "Commands/Server.h"

#include "Commands/ClientConnection.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>

Server::Server(const QString& sharedToken, quint16 port) : server(new QTcpServer), token(sharedToken), port(port)
{
}

Server::~Server()
{
    delete server;
}

void Server::startListening()
{
    if (token.isEmpty())
        throw std::runtime_error("Server : no shared token set");
    if (!server->listen(QHostAddress(QHostAddress::LocalHost), port))
        throw std::runtime_error("Server : unable to start server");
    connect(server, &QTcpServer::newConnection, this, &Server::newConnection);
}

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
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        auto* session = new ClientConnection(socket, token);
        connect(socket, &QTcpSocket::disconnected, session, &QObject::deleteLater);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}
