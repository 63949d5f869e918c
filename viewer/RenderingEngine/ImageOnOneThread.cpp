#include "RenderingEngine/ImageOnOneThread.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Qt 6.4 keeps on the caller's thread a conversion or blit of fewer than 2 x 65536 pixels and
// a fill or transformed drawing of fewer than 96 rows; a band stays below both with room.
constexpr int kBandPixels = 65536;
constexpr int kBandMaxRows = 32;

bool hasColourTable(QImage::Format f)
{
    return f == QImage::Format_Indexed8 || f == QImage::Format_Mono || f == QImage::Format_MonoLSB;
}

bool isArgb32(QImage::Format f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// The pixel `p` of a 32-bit form `from` in the 32-bit form `to`.
QRgb pixelIn(QRgb p, QImage::Format from, QImage::Format to)
{
    if (from == QImage::Format_RGB32 || to == QImage::Format_RGB32)
        return p | 0xff000000u;
    if (from == QImage::Format_ARGB32 && to == QImage::Format_ARGB32_Premultiplied)
        return qPremultiply(p);
    if (from == QImage::Format_ARGB32_Premultiplied && to == QImage::Format_ARGB32)
        return qUnpremultiply(p);
    return p;
}

} // namespace

namespace ImageOnOneThread {

int bandRows(int width)
{
    return std::clamp(kBandPixels / std::max(width, 1), 1, kBandMaxRows);
}

QImage converted(const QImage& image, QImage::Format format)
{
    if (image.isNull() || image.format() == format)
        return image;
    if (hasColourTable(format))
        return image.convertToFormat(format);
    QImage out(image.size(), format);
    if (out.isNull())
        return out; // no memory for it, as Qt's own conversion says
    const int rows = bandRows(image.width());
    for (int y = 0; y < image.height(); y += rows) {
        const int n = std::min(rows, image.height() - y);
        const QImage band = image.copy(0, y, image.width(), n).convertToFormat(format);
        if (band.isNull())
            return QImage();
        const std::size_t bytes = std::size_t(std::min(band.bytesPerLine(), out.bytesPerLine()));
        for (int r = 0; r < n; ++r)
            std::memcpy(out.scanLine(y + r), band.constScanLine(r), bytes);
    }
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    for (const QString& key : image.textKeys())
        out.setText(key, image.text(key));
    return out;
}

QImage scaled(const QImage& image, const QSize& size)
{
    if (image.isNull() || size.isEmpty())
        return QImage();
    if (size == image.size())
        return image;
    // A painter paints into no image of a colour table; one is read as its colours.
    const QImage source = hasColourTable(image.format()) ? converted(image, QImage::Format_ARGB32_Premultiplied) : image;
    QImage out(size, source.format());
    if (out.isNull())
        return out;
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRectF target(out.rect());
    paintInBands(painter, target, [&] { painter.drawImage(target, source, QRectF(source.rect())); });
    painter.end();
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

void paintInBands(QPainter& painter, const QRectF& area, const std::function<void()>& paint)
{
    // Bands of the device's rows: the painter's transform (a scale and a move) may make one
    // of its rows several of the device's.
    const QTransform toDevice = painter.deviceTransform();
    bool invertible = false;
    const QTransform fromDevice = toDevice.inverted(&invertible);
    const QRectF device = toDevice.mapRect(area);
    if (!invertible || device.isEmpty()) {
        paint();
        return;
    }
    // Whole device pixels: a band edge through a pixel would cut what the drawing gives it.
    const double left = std::floor(device.left()), right = std::ceil(device.right());
    const int rows = bandRows(int(right - left));
    for (double y = std::floor(device.top()); y < device.bottom(); y += rows) {
        const QRectF band(left, y, right - left, rows);
        painter.save();
        painter.setClipRect(fromDevice.mapRect(band), Qt::IntersectClip);
        paint();
        painter.restore();
    }
}

void place(QImage& into, const QImage& from, QPoint at)
{
    if (from.isNull() || into.isNull())
        return;
    if (isArgb32(from.format()) && isArgb32(into.format())) {
        const QRect target = QRect(at, from.size()) & into.rect();
        const bool same = from.format() == into.format();
        for (int y = target.top(); y <= target.bottom(); ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(from.constScanLine(y - at.y())) + (target.left() - at.x());
            QRgb* dst = reinterpret_cast<QRgb*>(into.scanLine(y)) + target.left();
            if (same) {
                std::memcpy(dst, src, std::size_t(target.width()) * sizeof(QRgb));
                continue;
            }
            for (int x = 0; x < target.width(); ++x)
                dst[x] = pixelIn(src[x], from.format(), into.format());
        }
        return;
    }
    // Other forms through the painter, in its own terms: the image's pixel ratio makes them.
    QImage source = from;
    source.setDevicePixelRatio(into.devicePixelRatio());
    const QPointF corner = QPointF(at) / into.devicePixelRatio();
    QPainter painter(&into);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    paintInBands(painter, QRectF(corner, source.deviceIndependentSize()), [&] { painter.drawImage(corner, source); });
}

} // namespace ImageOnOneThread
