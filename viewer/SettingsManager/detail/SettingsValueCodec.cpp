#include "SettingsManager/detail/SettingsValueCodec.h"

#include "Common/LocalPath.h"
#include <QFileInfo>
#include <QStringList>

#include <cstring>

namespace SettingsValueCodec {

qint32 colorToInt(const SRGBA& c)
{
    const quint32 bits = quint32(c.r) | (quint32(c.g) << 8) | (quint32(c.b) << 16) | (quint32(c.a) << 24);
    qint32 v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

SRGBA colorFromInt(qint32 v)
{
    quint32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return SRGBA(quint8(bits & 0xff), quint8((bits >> 8) & 0xff), quint8((bits >> 16) & 0xff),
                 quint8((bits >> 24) & 0xff));
}

QString colorToText(const QColor& c)
{
    return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

QColor colorFromText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() < 3)
        return QColor(255, 0, 0);
    QColor c;
    c.setRgb(parts[0].toInt(nullptr, 10), parts[1].toInt(nullptr, 10), parts[2].toInt(nullptr, 10), 255);
    return c;
}

QString textOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

QString directoryPart(const QString& path)
{
    const int cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? QStringLiteral(".") : path.left(cut);
}

namespace {
// A relative name is never looked up in the working directory: the program's own
// directory holds the shipped palettes, which would otherwise hide the user's copies.
bool needsCompletion(const QString& stored)
{
    const QFileInfo file(stored);
    const bool exists = !file.isRelative() && LocalPath::exists(stored);
    return !exists && directoryPart(stored).size() < 3;
}
} // namespace

QString completeElevationPalette(const QString& stored, const QString& paletteDir)
{
    return needsCompletion(stored) ? paletteDir + stored : stored;
}

QString completeClassesPalette(const QString& stored, const QString& paletteDir)
{
    if (!needsCompletion(stored))
        return stored;
    const QString fallback = paletteDir + QStringLiteral("classcolors.cls");
    return LocalPath::exists(fallback) ? fallback : paletteDir + stored;
}

} // namespace SettingsValueCodec

#include <cmath>
#include <limits>

qint32 SettingsValueCodec::wholeNumber(double v)
{
    if (std::isnan(v))
        return 0;
    const double t = std::trunc(v);
    if (t <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    if (t >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    return qint32(t);
}
