#include "serverplugin/ServerLineProtocol.h"

#include <QTcpSocket>
#include <QTextCodec>
#include <QUrl>

namespace ServerLineProtocol {

bool isPlainParameter(const QString& text)
{
    for (const QChar c : text)
        if (c == '\n' || c == '\r' || c.unicode() == 0)
            return false;
    return true;
}

QString decode(const QByteArray& bytes)
{
    static QTextCodec* codec = QTextCodec::codecForName("Windows-1250");
    return codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
}

bool login(QTcpSocket& socket, const QString& user, const QString& password, const LineSink& greeting)
{
    for (const QString& line : {user, password}) {
        socket.write(line.toLatin1() + "\n");
        socket.waitForBytesWritten(kLoginWriteMs);
    }
    while (socket.waitForReadyRead(kLoginReadMs) || socket.bytesAvailable() > 0) {
        while (socket.bytesAvailable() > 0)
            greeting(decode(socket.readLine(kMaxLineBytes)).trimmed());
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
    }
    return socket.state() == QAbstractSocket::ConnectedState;
}

bool readReply(QTcpSocket& socket, QString& text, qint64 maxBytes)
{
    QByteArray bytes;
    bool overflow = false;
    do {
        while (socket.bytesAvailable() > 0) {
            const QByteArray line = socket.readLine(kMaxLineBytes);
            if (overflow)
                continue;   // drained until the server falls quiet, then dropped
            if (bytes.size() + line.size() > maxBytes) {
                overflow = true;
                bytes.clear();
                continue;
            }
            bytes += line;
        }
    } while (socket.waitForReadyRead(kQuietMs));
    text = decode(bytes);
    return !overflow;
}

SDoubleBBox parseBox(const QString& reply)
{
    const QStringList f = reply.section(';', 0, 0).split(':');
    SDoubleBBox box;
    box.m_XMin = box.m_XMax = box.m_YMin = box.m_YMax = box.m_ZMin = box.m_ZMax = 0.0;
    if (f.size() >= 6) {
        box.m_XMin = f[0].toDouble();
        box.m_XMax = f[1].toDouble();
        box.m_YMin = f[2].toDouble();
        box.m_YMax = f[3].toDouble();
        box.m_ZMin = f[4].toDouble();
        box.m_ZMax = f[5].toDouble();
    }
    return box;
}

QString coordinate(double value)
{
    return QString::number(value, 'g', 14);
}

QStringList acceptedFileUrls(const QStringList& hosts, const QStringList& urls, const LineSink& refused)
{
    QStringList accepted;
    for (const QString& text : urls) {
        const QUrl url(text.trimmed(), QUrl::StrictMode);
        const bool ok = url.isValid() && (url.scheme() == "http" || url.scheme() == "https")
                        && hosts.contains(url.host(), Qt::CaseInsensitive);
        if (ok)
            accepted << text.trimmed();
        else
            refused(text);
    }
    return accepted;
}

} // namespace ServerLineProtocol
