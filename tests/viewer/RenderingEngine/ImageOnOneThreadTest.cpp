// Large image work in bands gives the pixels Qt gives the whole image: conversions, a scale, a
// drawing moved by a fraction of a pixel and smoothly scaled, and a frame put into a picture.
// (That the bands stay on the caller's thread is tested where a window paints under a memory
// limit.)
#include "RenderingEngine/ImageOnOneThread.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A picture whose every pixel differs from its neighbours, with alpha.
QImage gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba((x * 7) & 255, (y * 5) & 255, (x + y) & 255, 55 + (x * y) % 200));
    return image;
}

// How many pixels of two pictures of one size differ (a band's edge shows as a row or a column).
int differing(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

TEST(ImageOnOneThread, ConversionsInBandsGiveQtsPixels)
{
    const QImage source = gradient(1500, 301); // bands of 32 rows, the last one short
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888, QImage::Format_RGB32,
                                        QImage::Format_Grayscale8, QImage::Format_RGBA64, QImage::Format_ARGB32}) {
        SCOPED_TRACE(int(format));
        const QImage banded = ImageOnOneThread::converted(source, format);
        EXPECT_EQ(banded.format(), format);
        EXPECT_EQ(banded, source.convertToFormat(format));
    }
    EXPECT_EQ(ImageOnOneThread::bandRows(1500), 32);
    EXPECT_EQ(ImageOnOneThread::bandRows(8000), 8);
    EXPECT_EQ(ImageOnOneThread::bandRows(100000), 1);
}

TEST(ImageOnOneThread, PaintingInBandsGivesTheWholePaintsPixels)
{
    const QImage source = gradient(900, 700);
    const auto painted = [&](bool banded, const QTransform& transform, bool smooth) {
        QImage target(640, 480, QImage::Format_ARGB32_Premultiplied);
        target.fill(QColor(10, 20, 30));
        QPainter painter(&target);
        painter.setTransform(transform);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        const QRectF where(3.5, 2.25, 500.0, 380.0);
        const auto paint = [&] { painter.drawImage(where, source); };
        if (banded)
            ImageOnOneThread::paintInBands(painter, where, paint);
        else
            paint();
        painter.end();
        return target;
    };
    for (const bool smooth : {false, true})
        for (const QTransform& t : {QTransform(), QTransform::fromScale(1.25, 0.75), QTransform::fromTranslate(0.5, 7)}) {
            SCOPED_TRACE(smooth);
            EXPECT_EQ(differing(painted(true, t, smooth), painted(false, t, smooth)), 0)
                << "scale " << t.m11() << " x " << t.m22() << ", moved " << t.dx() << ", " << t.dy();
        }

    const QImage small = ImageOnOneThread::scaled(source, QSize(300, 233));
    ASSERT_EQ(small.size(), QSize(300, 233));
    EXPECT_EQ(small.pixel(0, 0), source.pixel(1, 1)) << "each pixel the source's nearest";
    EXPECT_EQ(differing(small, source.scaled(300, 233)), 0);
}

TEST(ImageOnOneThread, AFramePutIntoAPictureReplacesWhatLiesUnder)
{
    const QImage frame = gradient(400, 300);
    for (const QImage::Format form : {QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_RGB888}) {
        SCOPED_TRACE(int(form));
        const QImage shown = frame.convertToFormat(form);
        QImage ours(500, 350, QImage::Format_ARGB32_Premultiplied);
        ours.fill(Qt::gray);
        QImage qts = ours;
        ImageOnOneThread::place(ours, shown, QPoint(30, 17));
        QPainter painter(&qts);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(30, 17), shown);
        painter.end();
        EXPECT_EQ(ours, qts);
    }
}

} // namespace
