#pragma once
// The sending side of the local command link: connects to the peer program on the IPv4
// loopback address (port 6001 unless told otherwise), writes one command frame and
// disconnects. One object per send: construct (connecting, waiting up to a second), call
// sendCommand once, destroy (waiting up to 30 s for the frame to leave). A peer that is
// not listening makes the send a silent no-op. GUI thread only; every wait blocks it.
#include <QByteArray>
#include <QObject>

class QTcpSocket;
class ServerCommand;

class Client : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 SEND_PORT_ID = 6001;

    explicit Client(quint16 port = SEND_PORT_ID);
    ~Client() override;

    // Frames the command's document and writes it when the socket is connected; true when
    // the frame was handed to the socket.
    bool sendCommand(ServerCommand* command);

signals:
    // What the peer answered: a u32 count L, then up to L bytes (the viewer does not listen).
    void responseReady(QByteArray response);

private slots:
    void readyRead();

private:
    QByteArray readResponse();

    QTcpSocket* connection;
};
