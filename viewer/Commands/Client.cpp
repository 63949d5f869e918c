/*
 * Opens the connection in the constructor, queues one frame in sendCommand and lets the destructor
 * wait until the frame has left. Bytes coming back raise readyRead, which reads an answer and
 * passes it on through responseReady.
 */
#include "Commands/Client.h"

#include "Commands/CommandLinkFrame.h"
#include "Commands/ServerCommandsParser.h"

#include <QDataStream>
#include <QHostAddress>
#include <QTcpSocket>

namespace {
constexpr int kConnectWaitMs = 1000;
constexpr int kDisconnectWaitMs = 30000;
} // namespace

Client::Client(quint16 port) : connection(new QTcpSocket)
{
    connect(connection, &QTcpSocket::readyRead, this, &Client::readyRead);
    connection->connectToHost(QHostAddress(QHostAddress::LocalHost), port, QIODevice::ReadWrite);
    if (connection->state() != QAbstractSocket::ConnectedState)
        connection->waitForConnected(kConnectWaitMs);
}

Client::~Client()
{
    connection->disconnectFromHost();
    // Disconnecting with bytes still queued leaves the socket closing rather than closed, so
    // deleting it without this wait could lose the frame.
    if (connection->state() != QAbstractSocket::UnconnectedState)
        connection->waitForDisconnected(kDisconnectWaitMs);
    delete connection;
}

bool Client::sendCommand(ServerCommand* command)
{
    const QByteArray frame = CommandLinkFrame::encode(ServerCommandsParser().parseCommandToXml(command));
    if (connection->state() != QAbstractSocket::ConnectedState)
        return false;
    // True means the socket buffered the whole frame, not that the peer received it.
    return connection->write(frame) == frame.size();
}

void Client::readyRead()
{
    emit responseReady(readResponse());
}

QByteArray Client::readResponse()
{
    if (connection->bytesAvailable() < 4)
        return QByteArray();
    QDataStream in(connection);
    in.setVersion(QDataStream::Qt_4_8);
    quint32 length = 0;
    in >> length;
    // Takes only what has already arrived: a count of 10 with 6 bytes available gives 6 bytes.
    return connection->read(qMin<qint64>(length, connection->bytesAvailable()));
}
