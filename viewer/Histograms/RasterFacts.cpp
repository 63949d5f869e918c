/*
 * Collects what GDAL and the file system tell about one raster into ready display strings. The
 * read opens the dataset, fills the facts through the two text helpers and the disk size
 * formatter, and closes it before returning. Whatever the image lacks, such as a band or a
 * geotransform, leaves its field empty, so callers test for that.
 */
#include "Histograms/RasterFacts.h"

#include "Common/GdalInput.h"
#include "Histograms/HistogramText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

#include <cpl_error.h>
#include <gdal.h>

namespace {

QString tr(const char* text)
{
    // The fixed context must match the one in the QT_TRANSLATE_NOOP marks below, or the lookup
    // finds no translation.
    return QCoreApplication::translate("PropertiesDialogRaster", text);
}

} // namespace

QString SRasterFacts::sizeText(qint64 columns, qint64 rows)
{
    return QString::number(columns) + "x" + tr("%1 Pixels ").arg(rows) + " ("
        + QString::number(double(columns) * double(rows) / 1000000.0, 'f', 2) + tr(" MPixels)");
}

QString SRasterFacts::colorDepthText(int gdalDataType)
{
    static const char* const kTexts[] = {
        QT_TRANSLATE_NOOP("PropertiesDialogRaster", "Unknown or unspecified type"),
        QT_TRANSLATE_NOOP("PropertiesDialogRaster", "255 colors, bits per pixel-eight bit unsigned integer"),
        QT_TRANSLATE_NOOP("PropertiesDialogRaster", "65536 colors ,bits per pixel-sixteen bit unsigned integer"),
        QT_TRANSLATE_NOOP("PropertiesDialogRaster", "65536 colors, bits per pixel-sixteen bit signed integer"),
        QT_TRANSLATE_NOOP("PropertiesDialogRaster", "16.7 million colors, bits per pixel- thirty two bit unsigned integer"),
        QT_TRANSLATE_NOOP("PropertiesDialogRaster", "16.7 million colors, bits per pixel- thirty two bit signed integer"),
        QT_TRANSLATE_NOOP("PropertiesDialogRaster", "16.7 million colors, bits per pixel- thirty two bit floating point"),
        QT_TRANSLATE_NOOP("PropertiesDialogRaster", "Sixty four bit floating point"),
        QT_TRANSLATE_NOOP("PropertiesDialogRaster", "Complex Int16"),
        QT_TRANSLATE_NOOP("PropertiesDialogRaster", "Complex Int32"),
        QT_TRANSLATE_NOOP("PropertiesDialogRaster", "Complex Float32"),
        QT_TRANSLATE_NOOP("PropertiesDialogRaster", "Complex Float64"),
    };
    constexpr int kCount = int(sizeof(kTexts) / sizeof(kTexts[0]));
    // The table follows the order of GDAL's GDALDataType numbers, so 1 is a byte and 6 a 32-bit
    // float. It has 12 entries: a number below 0 or above 11 takes the text of entry 0.
    return tr(kTexts[gdalDataType >= 0 && gdalDataType < kCount ? gdalDataType : 0]);
}

SRasterFacts SRasterFacts::read(const QString& path)
{
    SRasterFacts facts;
    facts.fileName = path;
    CPLPushErrorHandler(CPLQuietErrorHandler);
    QString why;
    GDALDatasetH ds = GdalInput::open(path, GdalInput::Kind::Raster, 0, &why);
    // Popped before the early return, so that each push has its pop on both paths; the reason for
    // a failure comes back in the string instead.
    CPLPopErrorHandler();
    if (!ds) {
        qDebug().noquote() << "SRasterFacts::read -" << why;
        return facts;
    }
    facts.opened = true;
    GDALDriverH driver = GDALGetDatasetDriver(ds);
    const char* longName = GDALGetMetadataItem(driver, GDAL_DMD_LONGNAME, nullptr);
    // A driver may have no long name, hence the empty string after the dash.
    facts.format = QString::fromUtf8(GDALGetDriverShortName(driver)) + "-" + QString::fromUtf8(longName ? longName : "");
    const int cols = GDALGetRasterXSize(ds), rows = GDALGetRasterYSize(ds);
    facts.size = sizeText(cols, rows);
    // Band numbers start at 1, and a dataset may hold no band at all; the colours then stay empty.
    if (GDALGetRasterCount(ds) > 0)
        facts.colors = colorDepthText(int(GDALGetRasterDataType(GDALGetRasterBand(ds, 1)))) + " ";
    const QFileInfo info(path);
    facts.diskSize = HistogramText::convertByteToPrefix(quint64(std::max<qint64>(info.size(), 0)));
    // Not every file system keeps a creation time: the last change stands in for it.
    const QDateTime born = info.birthTime();
    facts.fileDate = (born.isValid() ? born : info.lastModified()).toString();
    double gt[6];
    // The row step is negative in a north-up image, so the bottom edge comes from adding it: with
    // top 500, 10 rows and a step of -2, minY is 480 and maxY 500.
    if (GDALGetGeoTransform(ds, gt) == CE_None)
        facts.extents = Extents{gt[0], gt[0] + cols * gt[1], gt[3] + rows * gt[5], gt[3]};
    GDALClose(ds);
    return facts;
}
