#pragma once
// The texts of WMS requests and what of them may be shown: the GetCapabilities and GetMap
// URLs built from a source's stored URL, and URLs with their secrets hidden for the log and
// the status line. A stored URL keeps its own parameters (a map file, an access key): the
// WMS parameters replace theirs, the others go along unchanged. Values are percent-encoded,
// so a layer name can never add a parameter. Any thread.
#include "Common/GeometryStructs.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

struct WmsGetMapParams {
    QString layers; // names joined with ","
    QString crs;    // as stored, such as "EPSG:2180"
    int width = 0;
    int height = 0;
    SDoubleRect bbox; // in the source's system, in the server's axis order
    int coordPrecision = 10;
};

namespace WmsUrl {

// The service URL with "SERVICE=WMS", "VERSION=1.3.0" and "REQUEST=GetCapabilities" added
// where the URL does not already name them (letter case aside).
QString capabilities(const QString& serviceUrl);

// The GetMap URL: the stored URL's own parameters first, then the WMS ones in their fixed
// order (SERVICE, VERSION, REQUEST, LAYERS, CRS, FORMAT, TRANSPARENT, WIDTH, HEIGHT, STYLES,
// BBOX, MAP_RESOLUTION, DPI, FORMAT_OPTIONS).
QString getMap(const QString& serviceUrl, const WmsGetMapParams& params);

// The stored URL's own parameters (but for those named in `pairs`, letter case aside), then
// `pairs` in order with their values percent-encoded.
QString withParameters(const QString& serviceUrl, const QList<QPair<QString, QString>>& pairs);

// "%.*lf,%.*lf,%.*lf,%.*lf" of the box, the precision clamped to 0..17.
QString rangeToString(const SDoubleRect& box, int precision);

// The URL as it may be logged or shown: the password of the user info and the values of
// key-like parameters (key, token, password, signature...) become "***".
QString redacted(const QString& url);
// Every URL inside a text (a reply's bytes, an error message) redacted, and key-like
// "name=value" pairs too.
QString redactedText(const QString& text);

// The URL without the password of its user info, as projects and the history keep it.
QString withoutPassword(const QString& url);
// The URL with that password put into its user info (unchanged when either is empty or
// the URL names no user).
QString withPassword(const QString& url, const QString& password);
// The password of the URL's user info; empty when none.
QString password(const QString& url);
// The key under which a WMS URL's password is kept in the secret store.
QString secretKey(const QString& url);

} // namespace WmsUrl
