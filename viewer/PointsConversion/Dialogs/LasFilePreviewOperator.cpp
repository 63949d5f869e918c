#include "PointsConversion/Dialogs/LasFilePreviewOperator.h"

#include "Common/LocalPath.h"
#include "Common/ErrorText.h"
#include "Common/RegularFile.h"
#include "Common/StringUtils.h"
#include "pointread/TextPointFile.h"
#include "PointsConversion/SupportedFormats.h"

#include "las/LasReader.h"

#include <QDataStream>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <cmath>
#include <exception>

namespace {

constexpr int kAsciiLines = 8;
constexpr qint64 kAsciiHeadBytes = 1 << 20; // the lines shown and the head before them

QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

QString line(const QString& label, const QString& value, bool blankAfter = false)
{
    return label + value + (blankAfter ? "<br/><br/>" : "<br/>");
}

// A line as labelled numbers by the layout the conversion reads it with, or as it stands when it
// gives no point (never with a 0 for what is no number).
QString asciiLine(const TextPointFile::SLook& looked)
{
    if (!looked.layout)
        return esc(QString::fromUtf8(looked.text).trimmed());
    const TextPointLine::SLayout& layout = *looked.layout;
    const TextPointLine::SValues& v = looked.values;
    QString out;
    for (int i = 0; i < layout.needed; ++i) {
        double value = 0.0;
        switch (layout.letters.at(i).toLatin1()) {
        case 'X': value = v.x; break;
        case 'Y': value = v.y; break;
        case 'Z': value = v.z; break;
        case 'R': value = v.red; break;
        case 'G': value = v.green; break;
        case 'B': value = v.blue; break;
        case 'I': value = v.intensity; break;
        case 'C': value = v.cls; break;
        default: continue; // a column the layout passes over
        }
        out += (out.isEmpty() ? QString() : QStringLiteral(" ")) + layout.letters.at(i) + QStringLiteral("= ")
               + StringUtils::DoubleToMilions(value, 2);
    }
    return out;
}

// The quoted name of a WKT piece such as PROJCS["name" (keyword, bracket and quote cut off).
QString wktName(const QString& piece, int cut)
{
    return piece.mid(cut).chopped(piece.size() > cut ? 1 : 0);
}

} // namespace

QString LasFilePreviewOperator::convertByteToPrefix(quint64 bytes)
{
    constexpr double k = 1024.0;
    const double b = double(bytes);
    if (bytes < 1024)
        return QString::number(bytes) + "B";
    if (b <= k * k)
        return QString::number(std::llround(b / k)) + "KB";
    if (b <= k * k * k)
        return QString::number(std::llround(b / (k * k))) + "MB";
    if (b <= k * k * k * k)
        return QString::number(std::llround(b / (k * k * k))) + "GB";
    return QString::number(std::llround(b / (k * k * k * k))) + "TB";
}

QString LasFilePreviewOperator::print(const QString& path)
{
    // By the suffix, as the file is opened.
    switch (VtFormats.GetType(QFileInfo(path).suffix())) {
    case etTXT: return asciiLines(path);
    case etLAS: return lasLines(path);
    case etLoaded: return downloadListLines(path);
    default: return {};
    }
}

QString LasFilePreviewOperator::commonLines(const QString& path, const QString& type)
{
    const QFileInfo info(path);
    return line("File Name:\t", esc(info.fileName())) + line("File Date:\t", QLocale::c().toString(info.lastModified(), QLocale::ShortFormat))
        + line("File size:\t", convertByteToPrefix(quint64(info.size()))) + line("File type:\t", esc(type), true);
}

QString LasFilePreviewOperator::asciiLines(const QString& path)
{
    // Through the conversion's own reader: its layout file, its count line, its line ends. Only
    // the head of the file is read, however long it is.
    TextPointFile file(path);
    file.setReadLimit(kAsciiHeadBytes);
    const TextPointFile::Opened opened = file.open();
    if (opened == TextPointFile::Opened::CannotOpen)
        return QStringLiteral("Error open file");
    QString text = commonLines(path, QFileInfo(path).suffix());
    if (opened != TextPointFile::Opened::Points)
        return text + esc(file.errorText()) + "<br/>";
    for (const QString& said : file.changes().texts())
        text += esc(said) + "<br/>";
    if (!file.headerNotice().isEmpty())
        text += esc(file.headerNotice()) + "<br/>";
    TextPointFile::SLook looked;
    for (int i = 0; i < kAsciiLines && file.look(looked); ++i)
        text += asciiLine(looked) + "<br/>";
    return text;
}

QString LasFilePreviewOperator::lasLines(const QString& path)
{
    {
        RegularFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            return "Unable to open file: " + esc(path);
    }
    try {
        const LasReader reader(LocalPath::toBytes(path).toStdString(), LasReader::Open::HeaderOnly);
        const LasHeader& h = reader.header();
        QString text = commonLines(path, QFileInfo(path).suffix());
        if (h.creationYear == 0) {
            text += "File Creation Date: Unknown<br/>";
        } else {
            const QDate date = QDate(h.creationYear, 1, 1).addDays(qint64(h.creationDayOfYear) - 1);
            text += line("File Creation Date:\t", QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QLocale::LongFormat));
        }
        text += line("File Signature:\t", esc(QString::fromLatin1(h.fileSignature.data(), 4)));
        text += line("File Source ID:\t", QString::number(h.fileSourceId));
        text += line("File Compressed:\t", reader.isCompressed() ? "YES" : "NO");
        text += line("Global Encoding:\t", QString::number(h.globalEncoding), true);
        text += line("Las Version:\t", QString("%1.%2").arg(h.versionMajor).arg(h.versionMinor));
        text += line("System Identifier:\t", esc(QString::fromStdString(h.systemIdentifierText())));
        text += line("Generating Software:\t", esc(QString::fromStdString(h.generatingSoftwareText())), true);
        const auto d = [](double v) { return StringUtils::DoubleToMilions(v, 2); };
        text += line("Min X:\t", d(h.minX)) + line("Max X:\t", d(h.maxX)) + line("Min Y:\t", d(h.minY))
            + line("Max Y:\t", d(h.maxY)) + line("Min Z:\t", d(h.minZ)) + line("Max Z:\t", d(h.maxZ), true);
        text += line("Total Points:\t", StringUtils::IntToMilions(qint64(h.pointCount())));
        static const char* kReturns[] = {"First Return:\t", "Second Return:\t", "Third Return:\t", "Fourth Return:\t",
                                         "Fifth Return:\t"};
        for (int r = 1; r <= 5; ++r)
            text += line(kReturns[r - 1], StringUtils::IntToMilions(qint64(h.pointsByReturn(r))), r == 5);
        const int format = h.pointFormat();
        const bool rgb = format == 2 || format == 3 || format == 5 || format == 7 || format == 8 || format == 10;
        const bool time = format == 1 || format > 2;
        text += line("Pre-point RGB:\t ", rgb ? "YES" : "NO");
        text += line("Pre-point Time:\t ", time ? "YES" : "NO", true);
        text += line("Scale Factor X:\t", QString::number(h.scaleX, 'g', 6)) + line("Scale Factor Y:\t", QString::number(h.scaleY, 'g', 6))
            + line("Scale Factor Z:\t", QString::number(h.scaleZ, 'g', 6), true);
        text += "<b>Georegistration</b><br/> \t<br/>";

        QString system, citation, unit;
        for (const QString& piece : QString::fromStdString(reader.crs().wkt).split(',')) {
            if (system.isEmpty() && piece.startsWith("PROJCS"))
                system = wktName(piece, 8);
            if (piece.startsWith("GEOGCS"))
                citation = wktName(piece, 8);
            if (piece.startsWith("UNIT"))
                unit = wktName(piece, 6);
        }
        text += system.isEmpty() ? QString("Coordinate Systems:\t Unknown<br/>") : line("Cordinate system:\t", esc(system));
        text += citation.isEmpty() ? QString("Geographic Citation:\t Unknown<br/>") : line("Geographic Citation:\t", esc(citation));
        text += unit.isEmpty() ? QString("Unit:\t Unknown<br/>") : line("Unit:\t", esc(unit));
        return text;
    } catch (const std::exception& e) {
        return esc(userErrorText(e));
    }
}

QString LasFilePreviewOperator::downloadListLines(const QString& path)
{
    QString text = commonLines(path, QStringLiteral("Vexal Server Download Header"));
    RegularFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return text;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_4_8);
    // A string list: its count, then each string (at least its 4-byte length). The count is
    // checked against what the file can hold before any string is read.
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count == 0xFFFFFFFFu || quint64(count) * 4 > quint64(file.size()))
        return text;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        quint32 bytes = 0;
        in >> bytes;
        if (bytes == 0xFFFFFFFFu)
            continue; // a null string
        if (qint64(bytes) > file.bytesAvailable() || in.skipRawData(int(bytes)) != int(bytes))
            return text;
    }
    if (in.status() != QDataStream::Ok)
        return text;
    return text + line("Data subfiles:\t", QString::number(count));
}
