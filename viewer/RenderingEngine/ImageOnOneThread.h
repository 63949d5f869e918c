#pragma once
// Large image work done on the calling thread alone. Qt 6.4 cuts a large image's conversion,
// scaling, fill or drawing into pieces for its global thread pool and waits for them; a pool
// that cannot start a thread (under an address-space limit each thread wants its stack) never
// runs them, and the caller waits for good: a window that still runs would hang at its next
// large paint. Here Qt is handed the work in bands small enough that it does each on the
// caller's thread. Plain functions, any thread (a painter on a widget: the GUI thread).
#include <QImage>
#include <QPainter>

#include <functional>

namespace ImageOnOneThread {

// The rows of one band `width` device pixels wide: Qt keeps a piece of at most 32 rows and
// 65536 pixels on the caller's thread.
int bandRows(int width);

// `image` in `format` (the image itself when it is in it already), its pixel ratio, dots per
// metre and texts kept. A target of a colour table (indexed, mono) is Qt's own conversion.
QImage converted(const QImage& image, QImage::Format format);

// `image` scaled to `size`, each pixel the source's nearest (Qt::FastTransformation), in the
// image's format when Qt paints into it, else ARGB32 premultiplied.
QImage scaled(const QImage& image, const QSize& size);

// `paint` run once per band of `area` (the painter's own coordinates, under a transform that
// scales and moves), with the painter clipped to the band (within any clip it has): what
// `paint` draws lands band by band, pixel for pixel as it would at once. This holds Qt on the
// thread for drawings of a few pieces a row (images, scaled or not, filled rectangles, shapes
// and lines without antialiasing); an antialiased edge is a piece at every pixel it crosses,
// which a band does not bound.
void paintInBands(QPainter& painter, const QRectF& area, const std::function<void()>& paint);

// `from` put into `into` with its top-left corner at `at` (pixels of `into`), replacing what
// lies under it (QPainter::CompositionMode_Source), ignoring both pixel ratios.
void place(QImage& into, const QImage& from, QPoint at);

} // namespace ImageOnOneThread
