/*
 * Describes raster files by opening them briefly through GDAL. The suffix test comes first, so
 * other files are not opened; a Look then holds the dataset for the length of one scope.
 * IMGFilePreviewOperator::print turns what it reads into HTML for the dialog's preview, and
 * withoutOverviews uses the same Look to pick out rasters that lack overviews. Text taken from the
 * file or its path is HTML-escaped where it could carry markup.
 */
#include "ProjectManager/RasterFileDialog.h"

#include "Common/GdalInput.h"
#include "Common/StringUtils.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cpl_error.h>
#include <gdal.h>

#include <iterator>
#include <mutex>

namespace {

// A raster dataset opened read-only for a look at its facts, closed with its scope;
// GDAL's messages are kept off the console meanwhile. A look says itself why a raster did not
// open, if at all.
class Look {
public:
    // The quiet handler is installed before the open, so messages from the open itself are caught
    // too. After a failed open ds is null and why holds the text to show.
    explicit Look(const QString& path)
    {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        const GdalInput::RefusalsSaidByCaller saidHere;
        ds = GdalInput::open(path, GdalInput::Kind::Raster, 0, &why, &withoutSystem);
    }
    // Closes the dataset before the handler is popped, so messages raised while closing stay quiet
    // as well. The pop matches the push in the constructor, which runs even when the open failed.
    ~Look()
    {
        if (ds)
            GDALClose(ds);
        CPLPopErrorHandler();
    }
    // A copy would close the same dataset twice and pop a handler it had not pushed.
    Look(const Look&) = delete;
    Look& operator=(const Look&) = delete;
    GDALDatasetH ds = nullptr;
    QString why;
    QString withoutSystem; // then GDAL is not asked for the system
};

// The index is GDAL's data type number, so the order of the table must follow GDALDataType: 1 is
// the byte type and gives "Eight bit unsigned integer". Numbers outside 0 to 11, such as those of
// types added to GDAL later, fall back to entry 0.
QString dataTypeName(int code)
{
    static const char* const names[] = {
        "Unknown or unspecified type", "Eight bit unsigned integer", "Sixteen bit unsigned integer",
        "Sixteen bit signed integer",  "Thirty two bit unsigned integer", "Thirty two bit signed integer",
        "Thirty two bit floating point", "Sixty four bit floating point", "Complex Int16",
        "Complex Int32", "Complex Float32", "Complex Float64"};
    if (code < 0 || code >= int(std::size(names)))
        code = 0;
    return QString::fromLatin1(names[code]);
}

// The element of a WKT split at "," with the `skip` characters from the keyword and its
// last character removed (its opening bracket and quotes).
QString named(const QString& element, const QString& keyword, int skip)
{
    // For PROJCS["WGS 84 / UTM zone 33N" a skip of 8 removes PROJCS[" and chop removes the closing
    // quote, leaving the bare name. UNIT[" is two characters shorter, hence its skip of 6. The
    // element must contain the keyword.
    QString text = element;
    text.remove(text.indexOf(keyword), skip);
    text.chop(1);
    return text;
}

// Cuts the WKT at its commas and looks for elements that begin with a keyword, without parsing the
// nesting. Text without a PROJCS element, such as a purely geographic system, gives an empty
// string and so no block in the preview.
QString georegistration(const QString& wkt)
{
    const QStringList parts = wkt.split(',');
    const QRegularExpression projcs(QStringLiteral("^PROJCS.*$"));
    const QRegularExpression geogcs(QStringLiteral("^GEOGCS.*$"));
    const QRegularExpression unit(QStringLiteral("^UNIT.*$"));
    QString proj, geog, unitText;
    for (const QString& p : parts) {
        if (proj.isNull() && projcs.match(p).hasMatch())
            proj = p;
        if (geogcs.match(p).hasMatch())
            geog = p;
        // The last match wins. A projected WKT usually names the degree inside GEOGCS first and
        // the projection's own unit, such as the metre, after it, so the later one is the unit of
        // the coordinates.
        if (unit.match(p).hasMatch())
            unitText = p;
    }
    if (proj.isNull())
        return {};
    QString block = QStringLiteral("<b>Georegistration</b><br/> \t<br/>");
    block += QStringLiteral("Cordinate system:\t") + named(proj, "PROJCS", 8).toHtmlEscaped() + "<br/>";
    block += geog.isNull() ? QStringLiteral("Geographic Citation:\t Unknown<br/>")
                           : QStringLiteral("Geographic Citation:\t") + named(geog, "GEOGCS", 8).toHtmlEscaped() + "<br/>";
    block += unitText.isNull() ? QStringLiteral("Unit:\t Unknown<br/>")
                               : QStringLiteral("Unit:\t") + named(unitText, "UNIT", 6).toHtmlEscaped() + "<br/>";
    return "<br/>" + block + "<br/>";
}

} // namespace

const QStringList& RasterFiles::suffixes()
{
    static const QStringList list{"jpg", "jpeg", "jp2", "j2k", "tif", "tiff", "ecw"};
    return list;
}

bool RasterFiles::isRasterPath(const QString& path)
{
    return suffixes().contains(QFileInfo(path).suffix().toLower());
}

QStringList RasterFiles::withoutOverviews(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths) {
        if (!isRasterPath(path))
            continue;
        Look look(path);
        if (!look.ds)
            continue;
        const int bands = GDALGetRasterCount(look.ds);
        // GDAL numbers bands from 1. One band without overviews is enough to list the file: with
        // counts 4, 0 and 4 it is added at band 2, and the break keeps it from being added twice.
        for (int b = 1; b <= bands; ++b) {
            GDALRasterBandH band = GDALGetRasterBand(look.ds, b);
            if (band && GDALGetOverviewCount(band) == 0) {
                names << QFileInfo(path).fileName();
                break;
            }
        }
    }
    return names;
}

QString IMGFilePreviewOperator::print(const QString& path)
{
    if (!RasterFiles::isRasterPath(path))
        return {};
    const QFileInfo info(path);
    // The C locale keeps the date's form the same whatever language the user's system has.
    const QLocale c(QLocale::C, QLocale::UnitedStates);
    QString text = QStringLiteral("File Name:\t") + info.fileName().toHtmlEscaped() + "<br/>";
    text += QStringLiteral("File Date:\t") + c.toString(info.lastModified(), QLocale::ShortFormat) + "<br/>";
    text += QStringLiteral("File type:\t") + info.suffix().toHtmlEscaped() + "<br/><br/>";
    // Opened after the file's own facts are written, so a raster that GDAL refuses still shows
    // name, date and type, followed by the reason.
    Look look(path);
    if (!look.ds)
        return text + look.why.toHtmlEscaped() + "<br/>";
    GDALDriverH driver = GDALGetDatasetDriver(look.ds);
    text += QStringLiteral("Driver: ") + QString::fromUtf8(GDALGetDriverShortName(driver)) + "-"
            + QString::fromUtf8(GDALGetMetadataItem(driver, GDAL_DMD_LONGNAME, nullptr)).toHtmlEscaped() + "<br/>";
    text += QStringLiteral("<b>Width x Height [pixels] %1x%2</b><br/>")
                .arg(GDALGetRasterXSize(look.ds))
                .arg(GDALGetRasterYSize(look.ds));
    // Band 1 stands for the whole raster in the lines below. A dataset without bands ends the
    // preview after its size.
    GDALRasterBandH band = GDALGetRasterBand(look.ds, 1);
    if (!band)
        return text;
    const int type = int(GDALGetRasterDataType(band));
    text += QStringLiteral("<b>Bits per pixel-%1 </b><br/>").arg(dataTypeName(type));
    double t[6];
    // Without a geotransform both lines are left out. Elements 0 and 3 are the origin's x and y, 1
    // and 5 the pixel's width and height; the height is negative in a north-up image.
    if (GDALGetGeoTransform(look.ds, t) == CE_None) {
        text += QStringLiteral("Origin = ") + StringUtils::DoubleToMilions(t[0]) + " " + StringUtils::DoubleToMilions(t[3])
                + "<br/>";
        text += QStringLiteral("Pixel Size = ") + QStringLiteral("%1 ").arg(t[1]) + " " + QStringLiteral("%1 ").arg(t[5])
                + "<br/>";
    }
    int blockX = 0, blockY = 0;
    GDALGetBlockSize(band, &blockX, &blockY);
    text += QStringLiteral("Block=%1x%2<br/>").arg(blockX).arg(blockY);
    text += QStringLiteral("Color Interp=%1 <br/>")
                .arg(QString::fromUtf8(GDALGetColorInterpretationName(GDALGetRasterColorInterpretation(band))));
    text += QStringLiteral("Size pixel %1<br/>").arg(type);
    int hasMin = 0, hasMax = 0;
    // Minimum and maximum as the file or its driver knows them. If either is missing, both are
    // computed, and the TRUE below lets GDAL work from overviews or a sample of blocks, so the
    // figures may be approximate but large files stay quick to preview.
    double minMax[2] = {GDALGetRasterMinimum(band, &hasMin), GDALGetRasterMaximum(band, &hasMax)};
    // Computed without being stored: nothing is written beside the file.
    if (!hasMin || !hasMax)
        GDALComputeRasterMinMax(band, TRUE, minMax);
    text += QStringLiteral("Min=%1,").arg(minMax[0]) + QStringLiteral("Max=%1<br/>").arg(minMax[1]);
    if (const int overviews = GDALGetOverviewCount(band))
        text += QStringLiteral("Band has %1 overviews.<br/>").arg(overviews);
    if (GDALColorTableH table = GDALGetRasterColorTable(band))
        text += QStringLiteral("Band has a color table with %1 entries.<br/>").arg(GDALGetColorEntryCount(table));
    // A message from the open about the coordinate system takes the place of the system's block,
    // and the projection is then not queried.
    if (!look.withoutSystem.isEmpty())
        text += "<br/>" + look.withoutSystem.toHtmlEscaped() + "<br/>";
    else if (const char* wkt = GDALGetProjectionRef(look.ds); wkt && *wkt)
        text += georegistration(QString::fromUtf8(wkt));
    return text;
}

IMGFileDialogWithPreview::IMGFileDialogWithPreview(QWidget* parent) : FileDialogWithPreview(parent)
{
    setOutputStrategy(new IMGFilePreviewOperator);
}
