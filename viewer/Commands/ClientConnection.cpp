/*
 * Feeds the bytes of one accepted socket into a frame reader and handles each complete frame in
 * order. The first frame is compared with the shared token; the later ones are parsed, executed
 * and answered on the same socket. Errors end at two levels: those of a command stay in
 * handleMessage and keep the session, while those of the frame reader reach readyRead and abort
 * the connection.
 */
#include "Commands/ClientConnection.h"

#include "Commands/ServerCommandsParser.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTimer>

#include <exception>
#include <memory>

namespace {

// Compares every byte whatever the first difference, so the time taken tells a peer
// nothing about the token.
bool sameToken(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // Bits are only ever added to diff, so unequal lengths can't be cancelled later: "ab" against
    // "abc" starts at 1 and stays nonzero.
    unsigned char diff = x.size() == y.size() ? 0 : 1;
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= static_cast<unsigned char>(x[i] ^ (i < y.size() ? y[i] : 0));
    return diff == 0;
}

} // namespace

ClientConnection::ClientConnection(QTcpSocket* clientConnection, const QString& sharedToken, int tokenDeadlineMs)
    : clientConnection(clientConnection), token(sharedToken)
{
    connect(clientConnection, &QTcpSocket::readyRead, this, &ClientConnection::readyRead);
    // A peer that connects and says nothing would hold its place among the waiting sessions.
    QTimer::singleShot(tokenDeadlineMs, this, [this] {
        // The timer has this session as its context, so it doesn't fire once the session is
        // destroyed.
        if (!authenticated)
            refusePeer(QStringLiteral("no token within the deadline"));
    });
}

ClientConnection::~ClientConnection()
{
    qDebug() << "session end";
}

void ClientConnection::readyRead()
{
    reader.append(clientConnection->readAll());
    try {
        // One signal may bring several frames or only part of one, hence the loop; an incomplete
        // frame stays in the reader for the next call.
        while (std::optional<QString> message = reader.next()) {
            if (!authenticated) {
                if (!sameToken(*message, token)) {
                    refusePeer(QStringLiteral("the first message does not carry the shared token"));
                    // Leaves at once so that frames already buffered behind a wrong token are not
                    // run.
                    return;
                }
                authenticated = true;
                emit peerAuthenticated();
                continue;
            }
            handleMessage(*message);
        }
    } catch (const std::exception& e) {
        refusePeer(QString::fromLocal8Bit(e.what()));
    }
}

void ClientConnection::handleMessage(const QString& message)
{
    if (message.isEmpty()) {
        qWarning() << "ERROR: command link: Could not read message";
        return;
    }
    try {
        const std::unique_ptr<ServerCommand> command = ServerCommandsParser().parseCommandFromXml(message);
        sendReply(executeCommand(command.get()));
    } catch (const std::exception& e) {
        qWarning().noquote() << "ERROR: command link:" << e.what();
    }
}

void ClientConnection::refusePeer(const QString& why)
{
    qWarning().noquote() << "ERROR: command link: peer refused:" << why;
    // Closes at once and discards unsent data, without waiting as disconnectFromHost would.
    clientConnection->abort();
}

QByteArray ClientConnection::executeCommand(ServerCommand* command)
{
    command->execute();
    // Reached only when execute returns, so a command that throws is not counted.
    ++executed;
    return command->getResult();
}

void ClientConnection::sendReply(const QByteArray& reply)
{
    if (!reply.isEmpty())
        clientConnection->write(reply);
}
