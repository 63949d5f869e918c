#pragma once
// What a GetMap answer holds: a map image, or why there is none, told as the user sees it
// (the server's own exception text, "text/html instead of an image", "image of W × H pixels
// refused") and as the log keeps it (at most 300 bytes of the answer, secrets redacted). An
// image is decoded only after its declared size was found within bounds. Any thread.
#include <QByteArray>
#include <QImage>
#include <QString>

class QNetworkReply;

struct WmsMapReply {
    QImage image;    // ARGB32; null when the answer is no usable map
    QString cause;   // for the status line; empty with an image
    QString logText; // for the debug log; empty with an image
};

namespace WmsMapReplyReader {

constexpr int kMaxSide = 4096;                      // pixels, either side
constexpr qint64 kMaxAnswerBytes = 64 * 1024 * 1024; // more is aborted while it arrives
constexpr int kLoggedBytes = 300;

WmsMapReply read(const QByteArray& body, const QString& contentType, int maxSide = kMaxSide);

// The text of the first ServiceException of an exception report; empty when none.
QString serviceException(const QByteArray& body);

// Called as a reply finishes. One that failed (a server that refused the connection) may still
// have a second report of the failure queued from Qt's network thread; delivered to the
// finished reply it only makes Qt complain on the terminal ("this method must only be called
// once"). Nothing else it could receive matters then. The reply's thread.
void dropLateFailureReports(QNetworkReply* reply);

} // namespace WmsMapReplyReader
