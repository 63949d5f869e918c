#pragma once
// The receiving side of the local command link: listens on the loopback address (port
// 6000 unless told otherwise) and gives every accepted connection a session that runs the
// commands it reads. The viewer never starts it. It refuses to start without a shared
// token, and its sessions accept only a peer whose first frame carries that token within a
// short deadline; at most a few sessions wait for their token at once, and a connection
// beyond them is closed at once. GUI thread only.
#include "Commands/ClientConnection.h"

#include <QObject>
#include <QString>

class QTcpServer;

class Server : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 LISTEN_PORT_ID = 6000;
    // Sessions that have not sent the token yet; one local peer needs one.
    static constexpr int kMaxUnauthenticated = 4;

    explicit Server(const QString& sharedToken, quint16 port = LISTEN_PORT_ID,
                    int tokenDeadlineMs = ClientConnection::kTokenDeadlineMs);
    ~Server() override;

    // Throws std::runtime_error "Server : no shared token set" without a token and
    // "Server : unable to start server" when the port cannot be listened on.
    void startListening();
    void stopListening();
    // The port listened on (the one chosen by the system when 0 was asked for).
    quint16 listeningPort() const;

private slots:
    void newConnection();

private:
    QTcpServer* server;
    QString token;
    quint16 port;
    int tokenDeadlineMs;
    int unauthenticated = 0;
};
