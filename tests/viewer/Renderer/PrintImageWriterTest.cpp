/*
 * Writes a small picture with PrintImageWriter::save, reads the file back and compares resolution,
 * size and pixels. The TIFF goes through libtiff itself and the other formats through QImage, so
 * the tests measure what the file holds and not what save reports. The last case gives save a
 * suffix it has to refuse and expects the old content untouched.
 */
#include "Renderer/PrintImageWriter.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <tiffio.h>

#include <gtest/gtest.h>

namespace {
QImage sample()
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // A single black row at y 10 on white makes a flipped or shifted image show up in the pixel
    // comparison.
    for (int x = 0; x < 40; ++x)
        image.setPixel(x, 10, qRgb(0, 0, 0));
    return image;
}
} // namespace

TEST(PrintImageWriter, TiffCarriesSixHundredDotsPerInchAndItsPixels)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sheet.tiff");
    QString error;
    ASSERT_TRUE(PrintImageWriter::save(sample(), path, 600.0, error)) << error.toStdString();
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t w = 0, h = 0;
    float xres = 0, yres = 0;
    uint16_t unit = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    EXPECT_EQ(w, 40u);
    EXPECT_EQ(h, 30u);
    EXPECT_FLOAT_EQ(xres, 600.0f);
    EXPECT_FLOAT_EQ(yres, 600.0f);
    EXPECT_EQ(unit, RESUNIT_INCH);
    std::vector<uint32_t> raster(size_t(w) * h);
    // Top-left orientation makes row 0 the top one, so index 10 * 40 + 5 = 405 falls on the black
    // row and 445 on the white row below it.
    ASSERT_TRUE(TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0));
    EXPECT_EQ(TIFFGetR(raster[10 * w + 5]), 0u);
    EXPECT_EQ(TIFFGetR(raster[11 * w + 5]), 255u);
    TIFFClose(tif);
}

TEST(PrintImageWriter, PngAndJpegCarryTheirResolution)
{
    QTemporaryDir dir;
    QString error;
    for (const char* name : {"sheet.png", "sheet.jpg", "sheet.bmp"}) {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(PrintImageWriter::save(sample(), path, 600.0, error)) << name;
        const QImage back(path);
        // QImage holds whole dots per metre: 600 / 0.0254 = 23622.05 becomes 23622, which is
        // 599.999 per inch, hence the tolerance.
        EXPECT_NEAR(back.dotsPerMeterX() * 0.0254, 600.0, 0.5) << name;
    }
}

TEST(PrintImageWriter, AFailedWriteLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sheet.unknownformat");
    {
        // The inner block closes the file, so "old" is on disk before save runs.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    QString error;
    EXPECT_FALSE(PrintImageWriter::save(sample(), path, 600.0, error));
    EXPECT_FALSE(error.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
}
