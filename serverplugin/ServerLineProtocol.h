#pragma once
// What both clients of the remote data server share about its line protocol: the limits on
// what a peer may send, the login exchange, reading a reply that has no end marker (it is
// complete when the server has been quiet for a while), and which file URLs of a reply are
// taken. Every function blocks the calling thread on the socket; call it in the client's own
// thread.
#include "Common/GeometryStructs.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTcpSocket;

namespace ServerLineProtocol {

constexpr qint64 kMaxLineBytes = 10485760;   // one line of a reply
constexpr qint64 kMaxReplyBytes = 67108864;  // a whole reply; more is dropped
constexpr int kConnectMs = 3000;
constexpr int kLoginWriteMs = 30000;         // for each login line to be written
constexpr int kLoginReadMs = 300;            // quiet period that ends the greeting
constexpr int kQuietMs = 500;                // quiet period that ends every other reply
constexpr int kMaxProjects = 10000;          // entries of a project list
constexpr int kMaxFiles = 200000;            // URLs of a file list
constexpr int kMaxLoggedChars = 200;         // of one server line in the log
constexpr int kMaxLoggedLines = 20;          // of one greeting in the log

// How long a server may take. The quiet periods above end a reply; these end a server
// that never falls quiet, or never answers. The defaults suit real servers; tests shorten
// them.
struct SLimits {
    int connectMs = kConnectMs;
    int loginMs = 20000;       // from the connection to the greeting's end
    int firstByteMs = 30000;   // from a request to the first byte of its reply
    int replyMs = 120000;      // from a request to its reply's end
};

using LineSink = std::function<void(const QString&)>;

// A request line carries its parameters between blanks and ends at the line feed: a
// parameter holding a line break (or a NUL) would make a second request.
bool isPlainParameter(const QString& text);

// Reply bytes as text, in the 8-bit codec the server writes (Windows-1250).
QString decode(const QByteArray& bytes);

// The protocol sends its lines in Latin-1: a text with other characters cannot be sent.
bool isLatin1(const QString& text);

// The port a text names, from 1 to 65535, read by the reader of typed numbers in the form of
// `locale` ("8 080", "8’080", "٨٠٨٠" typed on the user's desktop; a stored record's "8080" in
// C); none for any other text, and then `why` says why ("“70000” is out of range: ...").
std::optional<quint16> portNumber(const QString& text, QString* why, const QLocale& locale = QLocale());

// A server's line as the log may hold it: at most kMaxLoggedChars characters.
QString loggable(const QString& line);

// Sends the user line and the password line, then reads the greeting until the server falls
// quiet, handing each greeting line to `greeting` (the password itself goes nowhere else).
// True when the socket is still connected afterwards: the server closes it on a refused
// login. A greeting that does not end within loginMs fails the login.
bool login(QTcpSocket& socket, const QString& user, const QString& password, const LineSink& greeting,
           int loginMs = SLimits().loginMs);

// Reads lines (each at most kMaxLineBytes) until no more data arrives for kQuietMs. A reply
// that grows past `maxBytes`, or does not end within replyMs, is dropped: `text` is empty
// and the result false.
bool readReply(QTcpSocket& socket, QString& text, qint64 maxBytes = kMaxReplyBytes, int replyMs = SLimits().replyMs);

// A project-box reply: its first ";"-part holds XMin, XMax, YMin, YMax, ZMin and ZMax
// separated by ":". Nothing when a field is missing, is not a number, or is not a usable
// coordinate (Common/UsableCoordinates.h): such a box must never become a project's extent.
std::optional<SDoubleBBox> parseBox(const QString& reply);

// A coordinate in a request line: general format, 14 significant digits.
QString coordinate(double value);

// The URLs of a file list that the client may fetch: http or https, naming one of `hosts`
// (the server as typed and its address), on the scheme's own port or an unprivileged one
// other than the line protocol's `linePort`. Each refused one goes to `refused`.
QStringList acceptedFileUrls(const QStringList& hosts, int linePort, const QStringList& urls, const LineSink& refused);

} // namespace ServerLineProtocol
