#include "Renderer/DxfProcessor.h"
#include "Common/FileReplace.h"
#include "Common/LocalPath.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Up to six significant digits, exponent notation below 0.0001 and from a million on.
QByteArray number(double value)
{
    return QByteArray::number(value, 'g', 6);
}

// The template's line before the objects it defines.
constexpr const char* kObjectsMarker = "#objects#\n";

// The proxy graphics of the IMAGE entity (140 bytes with the second chunk).
const char kProxyGraphics[] =
    "8C0000000100000084000000060000000500000000000000000000000000000000000000000000000000000060C5DDDB84FD"
    "3F3D07AC15B056009D4000000000000000009B116F46BC81944007AC15B056009D4000000000000000009B116F46BC819440"
    "000000000000000000000000000000000000000000000000000000";

} // namespace

QByteArray DxfProcessor::drawingText(const QByteArray& templateText, const QString& imageFileName, int width,
                                     int height, double pixelSize)
{
    const QByteArray imageRef = ".\\" + LocalPath::toBytes(QFileInfo(imageFileName).fileName()); // beside the drawing, by its bytes
    const QByteArray w = QByteArray::number(width);
    const QByteArray h = QByteArray::number(height);
    const QByteArray s = number(pixelSize * 10.0);
    QByteArray text = templateText;
    // The longer placeholders first, so that "#width#" does not eat the start of another.
    text.replace("#width-pol#", number(width - 0.5));
    text.replace("#heigth-pol#", number(height - 0.5));
    text.replace("#scaleScale#", number(pixelSize / 200.0));
    text.replace("#width#", w);
    text.replace("#heigth#", h);
    text.replace("#scale#", number(pixelSize / 2.0));
    text.replace("#imgName#", imageRef);
    // The template defines what the image refers to: the model space's block record (1F)
    // among its tables, and the image dictionary (269) among the objects after its line
    // "#objects#". A drawing opens with its HEADER section and keeps its sections in their
    // order, so the tables go after the header and the dictionaries open the OBJECTS section.
    QByteArray objects;
    if (const qsizetype split = text.indexOf(kObjectsMarker); split >= 0) {
        objects = text.mid(split + qsizetype(qstrlen(kObjectsMarker)));
        text.truncate(split);
    }

    using Rows = QList<QPair<QByteArray, QByteArray>>;
    const Rows header = {
        {"  0", "SECTION"}, {"  2", "HEADER"}, {"  9", "$ACADVER"}, {"  1", "AC1024"}, {"  9", "$INSUNITS"},
        {" 70", "  6"}, {"  0", "ENDSEC"},
    };
    const Rows entities = {
        {"  0", "SECTION"}, {"  2", "ENTITIES"}, {" 0", "IMAGE"},
        {"  5", "26D"}, {"330", "1F"}, {"100", "AcDbEntity"}, {"  8", "0"}, {"160", "               140"},
        {"310", kProxyGraphics}, {"310", "00000000000000000000000000"}, {"100", "AcDbRasterImage"},
        {" 90", "        0"}, {" 10", "0.0"}, {" 20", "0.0"}, {" 30", "0.0"}, {" 11", s}, {" 21", "0.0"},
        {" 31", "0.0"}, {" 12", "0.0"}, {" 22", s}, {" 32", "0.0"}, {" 13", w}, {" 23", h}, {"340", "26B"},
        {" 70", "     7"}, {"280", "     0"}, {"281", "    50"}, {"282", "    50"}, {"283", "     0"},
        {"290", "     0"}, {"360", "26C"}, {" 71", "    2"}, {" 91", "       2"}, {" 14", "-0.5"}, {" 24", "-0.5"},
        {" 14", number(width - 0.5)}, {" 24", number(height - 0.5)}, {"  0", "ENDSEC"}, {"  0", "SECTION"},
        {"  2", "OBJECTS"},
    };
    const Rows imageObjects = {
        {"  0", "IMAGEDEF_REACTOR"}, {"  5", "26C"}, {"330", "26D"},
        {"100", "AcDbRasterImageDefReactor"}, {" 90", "       2"}, {"330", "26D"}, {"  0", "IMAGEDEF"},
        {"  5", "26B"}, {"102", "{ACAD_REACTORS"}, {"330", "269"}, {"330", "26C"}, {"102", "}"}, {"330", "269"},
        {"100", "AcDbRasterImageDef"}, {" 90", "        0"}, {"  1", imageRef}, {" 10", w}, {" 20", h},
        {" 11", s}, {" 21", s}, {"280", "     1"}, {"281", "     2"}, {"  0", "ENDSEC"}, {"  0", "EOF"},
    };
    const auto write = [](QByteArray& out, const Rows& rows) {
        for (const auto& row : rows)
            out += row.first + '\n' + row.second + '\n';
    };
    QByteArray drawing;
    write(drawing, header);
    drawing += text;
    write(drawing, entities);
    drawing += objects;
    write(drawing, imageObjects);
    return drawing;
}

bool DxfProcessor::SafeImageToDXF(const QString& appDir, const QString& dxfFileName, const QString& imageFileName,
                                  int width, int height, double mmHiResPixelSize)
{
    // A missing template leaves the fixed sections alone.
    QByteArray templateText;
    QFile templateFile(appDir + QStringLiteral("/ref.img"));
    if (templateFile.open(QIODevice::ReadOnly))
        templateText = templateFile.readAll();
    FileReplace::Output drawing(dxfFileName);
    if (!drawing.open(QIODevice::WriteOnly)
        || drawing.write(drawingText(templateText, imageFileName, width, height, mmHiResPixelSize)) < 0
        || !drawing.commit()) {
        emit emitErrorMessage(tr("Unable to open %1 file!").arg(dxfFileName) + QStringLiteral(" ")
                              + drawing.errorString());
        return false;
    }
    emit emitInfoMessage(tr("DXF saved"));
    return true;
}
