/*
 * Carries out the exchange with the server over a blocking socket and checks what passes in either
 * direction. On a connected socket login comes first; after it readReply collects an answer, whose
 * text parseBox can turn into a box, while acceptedFileUrls filters the URLs of a file list. The
 * end of an answer is found by silence, so each reading loop has a deadline besides its quiet
 * period.
 */
#include "serverplugin/ServerLineProtocol.h"

#include "Common/StringUtils.h"
#include "Common/TypedNumber.h"
#include "Common/UsableCoordinates.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTextCodec>
#include <QUrl>

#include <algorithm>
#include <cmath>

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

bool isLatin1(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

std::optional<quint16> portNumber(const QString& text, QString* why, const QLocale& locale)
{
    QString refused;
    if (const auto port = TypedNumber::readWhole(text, 1, 65535, &refused, locale))
        return quint16(*port);
    if (why)
        *why = QCoreApplication::translate("ServerLineProtocol", "Port: %1").arg(refused);
    return std::nullopt;
}

// A cut line has 203 characters: the first 200 and three dots.
QString loggable(const QString& line)
{
    return line.size() <= kMaxLoggedChars ? line : line.left(kMaxLoggedChars) + QStringLiteral("...");
}

bool login(QTcpSocket& socket, const QString& user, const QString& password, const LineSink& greeting, int loginMs)
{
    if (!isLatin1(user) || !isLatin1(password))
        return false;
    for (const QString& line : {user, password}) {
        socket.write(line.toLatin1() + "\n");
        socket.waitForBytesWritten(kLoginWriteMs);
    }
    const QDeadlineTimer deadline(loginMs);
    int lines = 0;
    // Bytes already in the buffer count too, since the wait reports only new ones. Lines past the
    // twentieth are not logged but still read, or they would be taken for the start of the next
    // reply.
    while (socket.waitForReadyRead(kLoginReadMs) || socket.bytesAvailable() > 0) {
        while (socket.bytesAvailable() > 0) {
            const QString line = decode(socket.readLine(kMaxLineBytes)).trimmed();
            if (++lines <= kMaxLoggedLines)
                greeting(loggable(line));
        }
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
        if (deadline.hasExpired()) {
            // Aborting leaves the socket unconnected, so the state test at the end returns false.
            socket.abort();
            break;
        }
    }
    return socket.state() == QAbstractSocket::ConnectedState;
}

// A server silent for the first kQuietMs yields an empty text and true, so a caller that expects a
// slow first byte has to wait for it before the call.
bool readReply(QTcpSocket& socket, QString& text, qint64 maxBytes, int replyMs)
{
    QByteArray bytes;
    bool overflow = false;
    const QDeadlineTimer deadline(replyMs);
    do {
        if (deadline.hasExpired()) {
            text.clear();
            return false;
        }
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

std::optional<SDoubleBBox> parseBox(const QString& reply)
{
    // The fields come in pairs, one per axis: 0:10:0:20:1:5 gives X 0 to 10, Y 0 to 20 and Z 1 to
    // 5.
    const std::optional<QVector<double>> v = StringUtils::machineNumbers(reply.section(';', 0, 0).split(':'), 0, 6);
    if (!v || !std::all_of(v->cbegin(), v->cend(), [](double c) { return isUsableCoordinate(c); }))
        return std::nullopt;
    SDoubleBBox box;
    box.m_XMin = (*v)[0];
    box.m_XMax = (*v)[1];
    box.m_YMin = (*v)[2];
    box.m_YMax = (*v)[3];
    box.m_ZMin = (*v)[4];
    box.m_ZMax = (*v)[5];
    return box;
}

QString coordinate(double value)
{
    return QString::number(value, 'g', 14);
}

QStringList acceptedFileUrls(const QStringList& hosts, int linePort, const QStringList& urls, const LineSink& refused)
{
    QStringList accepted;
    for (const QString& text : urls) {
        const QUrl url(text.trimmed(), QUrl::StrictMode);
        // A URL that names no port counts as using this one. With line port 5000, port 8080 passes
        // while 22 and 5000 are refused; https on port 80 is refused too, because its own port is
        // 443 and 80 is privileged.
        const int standard = url.scheme() == "https" ? 443 : 80;
        const int port = url.port(standard);
        // Files are never served from another privileged service of the host, nor from the
        // line protocol's own port.
        const bool portOk = port == standard || (port >= 1024 && port <= 65535 && port != linePort);
        const bool ok = url.isValid() && (url.scheme() == "http" || url.scheme() == "https")
                        && hosts.contains(url.host(), Qt::CaseInsensitive) && portOk;
        if (ok)
            accepted << text.trimmed();
        else
            refused(text);
    }
    return accepted;
}

} // namespace ServerLineProtocol
