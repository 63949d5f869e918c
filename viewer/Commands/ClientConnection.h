#pragma once
// One session of the receiving side of the local command link: reads the frames of one
// accepted connection, turns each document into a command and runs it. The first frame of
// a connection must carry the shared token as its text, and arrive within a short deadline;
// a peer that sends anything else, or nothing in time, is logged and disconnected. A frame
// split across TCP segments waits for its rest. What a
// command refuses or throws is logged and the connection stays open. GUI thread only: the
// session lives in the thread of the server that accepted the connection.
#include "Commands/CommandLinkFrame.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;
class ServerCommand;

class ClientConnection : public QObject {
    Q_OBJECT
public:
    // How long a peer has to send the token frame.
    static constexpr int kTokenDeadlineMs = 5000;

    // Keeps the socket (not owned) and reads it whenever data arrives.
    ClientConnection(QTcpSocket* clientConnection, const QString& sharedToken,
                     int tokenDeadlineMs = kTokenDeadlineMs);
    ~ClientConnection() override;

    // Commands run so far (for the log and tests).
    int commandsRun() const { return executed; }
    bool isAuthenticated() const { return authenticated; }

signals:
    // The peer sent the token: the session no longer counts as waiting for it.
    void peerAuthenticated();

private slots:
    void readyRead();

private:
    void handleMessage(const QString& message);
    void refusePeer(const QString& why);
    QByteArray executeCommand(ServerCommand* command);
    void sendReply(const QByteArray& reply);

    QTcpSocket* clientConnection;
    QString token;
    bool authenticated = false;
    int executed = 0;
    CommandLinkFrame::FrameReader reader;
};
