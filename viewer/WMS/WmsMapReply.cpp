/*
 * Decides whether the body of a GetMap answer is a usable map. The tests run from cheap to costly:
 * exception text, content type, the size the image header declares, and then decoding. The first
 * that fails supplies the cause, and the image stays null.
 */
#include "WMS/WmsMapReply.h"

#include "RenderingEngine/ImageOnOneThread.h"

#include "WMS/WmsUrl.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QImageReader>
#include <QNetworkReply>
#include <QRegularExpression>

namespace WmsMapReplyReader {

QString serviceException(const QByteArray& body)
{
    // The prefix is optional, so "ogc:ServiceException" matches too, while the \b keeps the
    // enclosing ServiceExceptionReport from matching.
    static const QRegularExpression exception(
        QStringLiteral("<(?:\\w+:)?ServiceException\\b[^>]*>(.*?)</(?:\\w+:)?ServiceException>"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = exception.match(QString::fromUtf8(body.left(64 * 1024)));
    if (!m.hasMatch())
        return {};
    QString text = m.captured(1);
    text.replace(QStringLiteral("<![CDATA["), QString()).replace(QStringLiteral("]]>"), QString());
    return WmsUrl::redactedText(text.simplified().left(kLoggedBytes));
}

WmsMapReply read(const QByteArray& body, const QString& contentType, int maxSide)
{
    WmsMapReply r;
    auto refuse = [&](const QString& cause) {
        r.cause = cause;
        r.logText = WmsUrl::redactedText(QString::fromUtf8(body.left(kLoggedBytes)));
        return r;
    };
    // Parameters are cut off: "image/png; mode=8bit" becomes "image/png".
    const QString type = contentType.section(';', 0, 0).trimmed().toLower();
    const QString exception = serviceException(body);
    if (!exception.isEmpty())
        return refuse(exception);
    if (type == QLatin1String("text/html"))
        return refuse(QStringLiteral("text/html instead of an image"));
    if (type.contains(QLatin1String("xml")) || type.startsWith(QLatin1String("text/")))
        return refuse(QStringLiteral("%1 instead of an image").arg(type));

    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the header, before any pixels are allocated. A format that does not tell
    // it gives an invalid size, which is why the decoded image is measured again below.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > maxSide || size.height() > maxSide))
        return refuse(QStringLiteral("image of %1 × %2 pixels refused").arg(size.width()).arg(size.height()));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return refuse(QStringLiteral("the answer is not an image"));
    if (image.width() > maxSide || image.height() > maxSide)
        return refuse(QStringLiteral("image of %1 × %2 pixels refused").arg(image.width()).arg(image.height()));
    r.image = ImageOnOneThread::converted(image, QImage::Format_ARGB32);
    return r;
}

void dropLateFailureReports(QNetworkReply* reply)
{
    // A deleteLater() made earlier survives this, since it posts a DeferredDelete event and not a
    // MetaCall.
    if (reply->error() != QNetworkReply::NoError)
        QCoreApplication::removePostedEvents(reply, QEvent::MetaCall);
}

} // namespace WmsMapReplyReader
