/*
 * Encodes an image into an output file together with its print resolution and commits the file
 * only after the encoder has reported success. save() stamps the resolution on its own copy of the
 * image and picks the encoder by the file suffix: libtiff for tif and tiff, Qt's writers for the
 * rest. writeTiff() runs libtiff through the device callbacks, so both ways fill the same open
 * output and share its cancel and commit steps.
 */
#include "Renderer/PrintImageWriter.h"
#include "Common/FileReplace.h"
#include "RenderingEngine/ImageOnOneThread.h"

#include <QFileInfo>

#include <tiffio.h>

#include <cstdio>

namespace {
// libtiff over a QIODevice: the save file's temporary.
tsize_t readDevice(thandle_t, tdata_t, tsize_t) { return 0; }
tsize_t writeDevice(thandle_t h, tdata_t data, tsize_t size)
{
    return tsize_t(static_cast<QIODevice*>(h)->write(static_cast<const char*>(data), qint64(size)));
}
// QIODevice seeks to absolute positions only, so the two relative modes are converted first:
// SEEK_END with offset 0 becomes the device's size. toff_t(-1) tells libtiff that the seek failed.
toff_t seekDevice(thandle_t h, toff_t offset, int whence)
{
    auto* device = static_cast<QIODevice*>(h);
    qint64 pos = qint64(offset);
    if (whence == SEEK_CUR)
        pos += device->pos();
    else if (whence == SEEK_END)
        pos += device->size();
    return device->seek(pos) ? toff_t(pos) : toff_t(-1);
}
// Leaves the device open, because save() still has to commit or cancel it after TIFFClose().
int closeDevice(thandle_t) { return 0; }
toff_t sizeDevice(thandle_t h) { return toff_t(static_cast<QIODevice*>(h)->size()); }
// 0 means that no memory mapping is available, so libtiff falls back to the other callbacks.
int mapDevice(thandle_t, tdata_t*, toff_t*) { return 0; }
void unmapDevice(thandle_t, tdata_t, toff_t) {}

bool writeTiff(const QImage& source, QIODevice& device, double dpi)
{
    // RGB888 matches the tags set below, three samples of 8 bits; an alpha channel is dropped.
    const QImage image = ImageOnOneThread::converted(source, QImage::Format_RGB888);
    TIFF* tif = TIFFClientOpen("sheet", "w", &device, readDevice, writeDevice, seekDevice, closeDevice, sizeDevice,
                               mapDevice, unmapDevice);
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Must follow the width, sample and bit tags, since libtiff works out its default strip from
    // the length of a row.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (dpi > 0.0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dpi));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dpi));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    bool ok = true;
    // Rows are handed over one by one because QImage pads each to a multiple of four bytes: 5
    // pixels take 15 bytes but occupy 16.
    for (int y = 0; y < image.height() && ok; ++y)
        ok = TIFFWriteScanline(tif, const_cast<uchar*>(image.constScanLine(y)), uint32_t(y), 0) >= 0;
    // Writes what is still buffered and the directory to the device, so it has to run before
    // save() commits.
    TIFFClose(tif);
    return ok;
}
} // namespace

bool PrintImageWriter::save(const QImage& source, const QString& fileName, double dpi, QString& error)
{
    QImage image = source;
    if (dpi > 0.0) {
        // An inch is 0.0254 m, so 300 dpi becomes 11811 dots per metre.
        const int perMetre = qRound(dpi / 0.0254);
        image.setDotsPerMeterX(perMetre);
        image.setDotsPerMeterY(perMetre);
    }
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    FileReplace::Output file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    bool written;
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        written = writeTiff(image, file, dpi);
    else
        written = image.save(&file, suffix.isEmpty() ? nullptr : suffix.toLatin1().constData());
    if (!written) {
        file.cancelWriting();
        error = QStringLiteral("the picture could not be encoded");
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
