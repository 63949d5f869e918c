/*
 * Answers clients on two local ports with scripted replies, one port for a line protocol and one
 * for HTTP. The worker lives in its own thread and owns both listening servers; each accepted
 * socket reads its requests as bytes arrive and looks up the plan that answers them. A plan with
 * bytes goes to a timer-driven sender, which writes it in pieces without blocking the thread, so
 * one slow answer does not hold up other connections. The constructor returns only once the worker
 * has begun listening, and the destructor waits for the thread to end.
 */
#include "HostileServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace {

constexpr qint64 kMaxQueuedBytes = 1 << 20;   // an endless flood waits for the client to read

// Sends one plan on its socket, piece by piece on the socket's thread; `done` runs at its
// end. A child of the socket: it goes with it.
class Sender : public QObject {
public:
    Sender(QTcpSocket* socket, SHostilePlan plan, std::function<void()> done)
        : QObject(socket), m_socket(socket), m_plan(std::move(plan)), m_done(std::move(done))
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Sender::step);
        m_timer.start(m_plan.delayMs);
    }

private:
    // Writes one piece, then sets the timer for the next. Ten bytes with a chunk of 4 go out as 4,
    // 4 and 2, since mid() stops at the end. Once the socket is no longer connected the timer is
    // not set again and the end callback does not run.
    void step()
    {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (m_socket->bytesToWrite() > kMaxQueuedBytes) {
            m_timer.start(5);
            return;
        }
        const qsizetype n = m_plan.chunk > 0 ? m_plan.chunk : m_plan.bytes.size();
        m_socket->write(m_plan.bytes.mid(m_pos, n));
        m_pos += n;
        if (m_pos >= m_plan.bytes.size()) {
            if (!m_plan.endless) {
                // Shutting the sending side cuts off what Qt still holds in its buffer, so the
                // flush comes first.
                m_socket->flush();
                if (m_plan.halfClose)
                    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
                if (m_done)
                    m_done();
                return;
            }
            m_pos = 0;
        }
        m_timer.start(m_plan.pauseMs);
    }

    QTcpSocket* m_socket;
    SHostilePlan m_plan;
    std::function<void()> m_done;
    QTimer m_timer;
    qsizetype m_pos = 0;
};

void sendPlan(QTcpSocket* socket, const SHostilePlan& plan, std::function<void()> done = {})
{
    if (plan.silent)
        return;
    // With no bytes the end is reached at once: delay and half-close play no part, and an endless
    // plan does not spin.
    if (plan.bytes.isEmpty()) {
        if (done)
            done();
        return;
    }
    new Sender(socket, plan, std::move(done));
}

} // namespace

QByteArray httpResponse(const QByteArray& body, const QByteArray& extraHeaders, bool withLength)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    if (withLength)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return head + extraHeaders + "Connection: close\r\n\r\n" + body;
}

class HostileServer::Worker : public QObject {
public:
    explicit Worker(SHostileScript script) : m_script(std::move(script)) {}

    // Must run in the worker's thread, so that the two servers and their sockets belong to it. The
    // system picks both ports, which are known only after listening has begun.
    void listen(quint16& port, quint16& httpPort)
    {
        m_lines = new QTcpServer(this);
        m_http = new QTcpServer(this);
        m_lines->listen(QHostAddress::LocalHost);
        m_http->listen(QHostAddress::LocalHost);
        port = m_lines->serverPort();
        httpPort = m_http->serverPort();
        connect(m_lines, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_lines->nextPendingConnection())
                serveLines(s);
        });
        connect(m_http, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_http->nextPendingConnection())
                serveHttp(s);
        });
    }

private:
    void serveLines(QTcpSocket* s)
    {
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        auto lineNo = std::make_shared<int>(0);
        connect(s, &QTcpSocket::readyRead, s, [this, s, lineNo] {
            // A line cut by the network waits in the socket until its end arrives, and several
            // lines in one read are handled in turn.
            while (s->canReadLine()) {
                const QByteArray line = s->readLine().trimmed();
                ++*lineNo;
                if (*lineNo == 1)
                    continue;   // the user
                if (*lineNo == 2) {
                    if (m_script.refuseLogin)
                        s->disconnectFromHost();
                    else
                        sendPlan(s, m_script.greeting);
                    continue;
                }
                sendPlan(s, m_script.reply(line));
            }
        });
    }

    void serveHttp(QTcpSocket* s)
    {
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
            QByteArray head = s->property("head").toByteArray() + s->readAll();
            s->setProperty("head", head);
            if (!head.contains("\r\n\r\n") || s->property("answered").toBool())
                return;
            s->setProperty("answered", true);
            // From "GET /files/a.cache HTTP/1.1" the second word is the key; a request line
            // without one gives an empty key.
            const QByteArray path = head.left(head.indexOf("\r\n")).split(' ').value(1);
            const SHostilePlan plan = m_script.http.value(
                path, SHostilePlan{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
            sendPlan(s, plan, [s, plan] {
                if (!plan.keepOpen)
                    s->disconnectFromHost();
            });
        });
    }

    SHostileScript m_script;
    QTcpServer* m_lines = nullptr;
    QTcpServer* m_http = nullptr;
};

HostileServer::HostileServer(SHostileScript script)
    : m_worker(new Worker(std::move(script)))
{
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    // Blocks until listen() has filled both ports, so they can be read without a lock afterwards.
    QMetaObject::invokeMethod(m_worker, [this] { m_worker->listen(m_port, m_httpPort); },
                              Qt::BlockingQueuedConnection);
}

HostileServer::~HostileServer()
{
    m_thread.quit();
    m_thread.wait();
}
