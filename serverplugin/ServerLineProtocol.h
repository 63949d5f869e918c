#pragma once
// What both clients of the remote data server share about its line protocol: the limits on
// what a peer may send, the login exchange, reading a reply that has no end marker (it is
// complete when the server has been quiet for a while), and which file URLs of a reply are
// taken. Every function blocks the calling thread on the socket; call it in the client's own
// thread.
#include "Common/GeometryStructs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QTcpSocket;

namespace ServerLineProtocol {

constexpr qint64 kMaxLineBytes = 10485760;   // one line of a reply
constexpr qint64 kMaxReplyBytes = 67108864;  // a whole reply; more is dropped
constexpr int kConnectMs = 3000;
constexpr int kLoginWriteMs = 30000;         // for each login line to be written
constexpr int kLoginReadMs = 300;            // quiet period that ends the greeting
constexpr int kQuietMs = 500;                // quiet period that ends every other reply

using LineSink = std::function<void(const QString&)>;

// A request line carries its parameters between blanks and ends at the line feed: a
// parameter holding a line break (or a NUL) would make a second request.
bool isPlainParameter(const QString& text);

// Reply bytes as text, in the 8-bit codec the server writes (Windows-1250).
QString decode(const QByteArray& bytes);

// Sends the user line and the password line, then reads the greeting until the server falls
// quiet, handing each greeting line to `greeting` (the password itself goes nowhere else).
// True when the socket is still connected afterwards: the server closes it on a refused
// login.
bool login(QTcpSocket& socket, const QString& user, const QString& password, const LineSink& greeting);

// Reads lines (each at most kMaxLineBytes) until no more data arrives for kQuietMs. A reply
// that grows past `maxBytes` is read to its end and dropped: `text` is empty and the result
// false.
bool readReply(QTcpSocket& socket, QString& text, qint64 maxBytes = kMaxReplyBytes);

// A project-box reply: its first ";"-part holds XMin, XMax, YMin, YMax, ZMin and ZMax
// separated by ":" (a field that is not a number reads as 0); fewer fields give the all-zero
// box.
SDoubleBBox parseBox(const QString& reply);

// A coordinate in a request line: general format, 14 significant digits.
QString coordinate(double value);

// The URLs of a file list that the client may fetch: http or https, naming one of `hosts`
// (the server as typed and its address). Each refused one goes to `refused`.
QStringList acceptedFileUrls(const QStringList& hosts, const QStringList& urls, const LineSink& refused);

} // namespace ServerLineProtocol
