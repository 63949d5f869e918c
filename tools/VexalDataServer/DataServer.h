#pragma once
// The stand-in of the remote data server's line protocol, on loopback. A client logs in with
// a user line and a password line (a refused login closes the connection), then sends one
// request line at a time and gets one reply, which has no end marker: the client takes a
// reply as complete when no more data arrives for a while. Replies can be delayed and cut
// into chunks with pauses between them, to play a slow or split server. Lists end with
// their separator. The point files the replies name are served by HttpFileServer. One
// thread (the one it lives in).
#include "ServerProjects.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>

class QTcpServer;

struct SDataServerOptions {
    QHash<QString, QString> logins;   // user -> password
    int replyDelayMs = 0;             // before the first byte of each reply
    int chunkBytes = 0;               // 0: each reply in one write
    int chunkDelayMs = 0;             // between two chunks of a reply
    QString fileHost = QStringLiteral("127.0.0.1");  // the host the file URLs name
    quint16 httpPort = 0;
};

class DataServer : public QObject {
    Q_OBJECT
public:
    DataServer(const ServerProjects& projects, SDataServerOptions options, QObject* parent = nullptr);

    // Listens on 127.0.0.1; port 0 takes a free one. False when the port cannot be bound.
    bool listen(quint16 port);
    quint16 port() const;

    // The reply to one request line of a logged-in client, line feed included.
    QByteArray reply(const QString& line) const;
    const SDataServerOptions& options() const { return m_options; }

private:
    QByteArray fileList(const QStringList& args, int projectArg) const;
    QString url(const QString& relativePath) const;

    const ServerProjects& m_projects;
    SDataServerOptions m_options;
    QTcpServer* m_server = nullptr;
};
