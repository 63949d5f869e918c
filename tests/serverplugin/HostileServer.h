#pragma once
// A small server of the tests' own on 127.0.0.1 that answers as a broken or hostile data
// server would: slowly, endlessly, not at all, half-closed, or with replies that must not
// be believed. It speaks the line protocol (a login, then one planned reply per request
// line) and HTTP (one planned answer per path) on two ports, in a thread of its own, so a
// client blocked in the test's thread cannot hold it up. Stopped and waited for with the
// object.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

// How the server sends one answer: after `delayMs`, `bytes` in pieces of `chunk` bytes with
// `pauseMs` between them (all at once when chunk is 0); `endless` repeats the bytes for
// ever; `halfClose` then shuts the sending side; `silent` sends nothing at all. An HTTP
// answer closes the connection at its end unless `keepOpen`.
struct SHostilePlan {
    QByteArray bytes;
    int delayMs = 0;
    int chunk = 0;
    int pauseMs = 0;
    bool endless = false;
    bool halfClose = false;
    bool silent = false;
    bool keepOpen = false;
};

struct SHostileScript {
    SHostilePlan greeting{"Welcome\n"};
    bool refuseLogin = false;
    // The reply to one request line (called in the server's thread: copy what it needs).
    std::function<SHostilePlan(const QByteArray& line)> reply = [](const QByteArray&) { return SHostilePlan{}; };
    // HTTP answers by path ("/files/a.cache"): the whole response, head and body. A path
    // without a plan gets 404.
    QMap<QByteArray, SHostilePlan> http;
};

// An HTTP response of status 200 with the body and any extra header lines ("A: b\r\n").
QByteArray httpResponse(const QByteArray& body, const QByteArray& extraHeaders = QByteArray(), bool withLength = true);

class HostileServer {
public:
    explicit HostileServer(SHostileScript script);
    ~HostileServer();
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    quint16 port() const { return m_port; }
    quint16 httpPort() const { return m_httpPort; }
    QString portText() const { return QString::number(m_port); }
    QString fileUrl(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_httpPort).arg(path); }

private:
    class Worker;
    QThread m_thread;
    Worker* m_worker = nullptr;
    quint16 m_port = 0;
    quint16 m_httpPort = 0;
};
