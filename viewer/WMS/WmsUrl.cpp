#include "WMS/WmsUrl.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>

namespace {

// The parameters of a GetMap that this program sets; a stored URL's own values of them go.
const std::array<const char*, 16> kGetMapKeys = {
    "SERVICE", "VERSION", "REQUEST", "LAYERS", "CRS", "SRS", "FORMAT", "TRANSPARENT", "WIDTH",
    "HEIGHT", "STYLES", "BBOX", "MAP_RESOLUTION", "DPI", "FORMAT_OPTIONS", "EXCEPTIONS"};

// Parameter names whose values are secrets.
const QRegularExpression kSecretName(
    QStringLiteral("^(.*key|.*token|password|passwd|pwd|pass|secret|.*signature|sig|auth|authorization|"
                   "credential|credentials|session|sessionid)$"),
    QRegularExpression::CaseInsensitiveOption);

QString keyOf(const QString& pair)
{
    const int eq = pair.indexOf('=');
    return QUrl::fromPercentEncoding((eq < 0 ? pair : pair.left(eq)).toUtf8());
}

bool isGetMapKey(const QString& key)
{
    return std::any_of(kGetMapKeys.begin(), kGetMapKeys.end(),
                       [&](const char* k) { return key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0; });
}

// The URL split at its first "?" (and without a fragment): base and raw parameter pairs.
void split(const QString& url, QString& base, QStringList& pairs)
{
    QString u = url.trimmed();
    const int hash = u.indexOf('#');
    if (hash >= 0)
        u.truncate(hash);
    const int q = u.indexOf('?');
    base = q < 0 ? u : u.left(q);
    pairs.clear();
    if (q >= 0)
        for (const QString& p : u.mid(q + 1).split('&', Qt::SkipEmptyParts))
            pairs << p;
}

QString encoded(const QString& value)
{
    // ",", ":" and "/" stay readable (layer lists, "EPSG:2180", "image/png").
    return QString::fromLatin1(QUrl::toPercentEncoding(value, ",:/"));
}

QString join(const QString& base, const QStringList& pairs)
{
    return pairs.isEmpty() ? base : base + '?' + pairs.join('&');
}

} // namespace

namespace WmsUrl {

QString capabilities(const QString& serviceUrl)
{
    QString base;
    QStringList pairs;
    split(serviceUrl, base, pairs);
    auto has = [&](const char* key) {
        return std::any_of(pairs.begin(), pairs.end(), [&](const QString& p) {
            return keyOf(p).compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
        });
    };
    if (!has("SERVICE"))
        pairs << QStringLiteral("SERVICE=WMS");
    if (!has("VERSION"))
        pairs << QStringLiteral("VERSION=1.3.0");
    if (!has("REQUEST"))
        pairs << QStringLiteral("REQUEST=GetCapabilities");
    return join(base, pairs);
}

QString getMap(const QString& serviceUrl, const WmsGetMapParams& p)
{
    QString base;
    QStringList own;
    split(serviceUrl, base, own);
    QStringList pairs;
    for (const QString& pair : own)
        if (!isGetMapKey(keyOf(pair)))
            pairs << pair;
    pairs << QStringLiteral("SERVICE=WMS") << QStringLiteral("VERSION=1.3.0") << QStringLiteral("REQUEST=GetMap")
          << "LAYERS=" + encoded(p.layers) << "CRS=" + encoded(p.crs) << QStringLiteral("FORMAT=image/png")
          << QStringLiteral("TRANSPARENT=TRUE") << "WIDTH=" + QString::number(p.width)
          << "HEIGHT=" + QString::number(p.height) << QStringLiteral("STYLES=")
          << "BBOX=" + rangeToString(p.bbox, p.coordPrecision) << QStringLiteral("MAP_RESOLUTION=96")
          << QStringLiteral("DPI=184") << QStringLiteral("FORMAT_OPTIONS=dpi:184");
    return join(base, pairs);
}

QString withParameters(const QString& serviceUrl, const QList<QPair<QString, QString>>& params)
{
    QString base;
    QStringList own;
    split(serviceUrl, base, own);
    QStringList pairs;
    for (const QString& pair : own) {
        const QString key = keyOf(pair);
        if (std::none_of(params.begin(), params.end(),
                         [&](const auto& p) { return p.first.compare(key, Qt::CaseInsensitive) == 0; }))
            pairs << pair;
    }
    for (const auto& [key, value] : params)
        pairs << key + '=' + encoded(value);
    return join(base, pairs);
}

QString rangeToString(const SDoubleRect& box, int precision)
{
    const int prec = std::clamp(precision, 0, 17);
    return QString::asprintf("%.*lf,%.*lf,%.*lf,%.*lf", prec, box.m_XMin, prec, box.m_YMin, prec, box.m_XMax, prec,
                             box.m_YMax);
}

QString redacted(const QString& url)
{
    QString base;
    QStringList pairs;
    split(url, base, pairs);
    // The user info: "scheme://user:password@host" keeps the user.
    static const QRegularExpression userInfo(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://[^/@:]*):[^/@]*@"));
    base.replace(userInfo, QStringLiteral("\\1:***@"));
    for (QString& pair : pairs) {
        const int eq = pair.indexOf('=');
        if (eq > 0 && kSecretName.match(keyOf(pair)).hasMatch())
            pair = pair.left(eq) + QStringLiteral("=***");
    }
    const int q = url.indexOf('?');
    return q < 0 && pairs.isEmpty() ? base : base + '?' + pairs.join('&');
}

QString redactedText(const QString& text)
{
    static const QRegularExpression urls(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s\"'<>]+"));
    static const QRegularExpression pairs(QStringLiteral("([A-Za-z_]+)=([^&\\s\"'<>]+)"));
    QString out;
    qsizetype last = 0;
    auto it = urls.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += redacted(m.captured());
        last = m.capturedEnd();
    }
    out += text.mid(last);
    // Loose "key=value" pairs outside URLs.
    QString result;
    last = 0;
    auto pit = pairs.globalMatch(out);
    while (pit.hasNext()) {
        const QRegularExpressionMatch m = pit.next();
        result += out.mid(last, m.capturedStart() - last);
        if (kSecretName.match(m.captured(1)).hasMatch() && m.captured(2) != QLatin1String("***"))
            result += m.captured(1) + QStringLiteral("=***");
        else
            result += m.captured();
        last = m.capturedEnd();
    }
    result += out.mid(last);
    return result;
}

QString withoutPassword(const QString& url)
{
    QUrl u(url.trimmed());
    if (!u.isValid() || u.password().isEmpty())
        return url;
    static const QRegularExpression userInfo(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://[^/@:]*):[^/@]*@"));
    QString out = url.trimmed();
    out.replace(userInfo, QStringLiteral("\\1@"));
    return out;
}

QString withPassword(const QString& url, const QString& pw)
{
    QUrl u(url.trimmed());
    if (pw.isEmpty() || !u.isValid() || u.userName().isEmpty() || !u.password().isEmpty())
        return url;
    u.setPassword(pw);
    return u.toString(QUrl::FullyEncoded);
}

QString password(const QString& url)
{
    return QUrl(url.trimmed()).password();
}

QString secretKey(const QString& url)
{
    const QUrl u(url.trimmed());
    return QStringLiteral("wms:%1:%2:%3").arg(u.host().toLower(), QString::number(u.port(-1)), u.userName());
}

} // namespace WmsUrl
