#include "HistogramRequest.h"

#include "Common/BoundedXml.h"
#include "Common/RegularFile.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

namespace {

constexpr qint64 kMaxRequestBytes = 16ll << 20;
// The viewer's request nests three levels (Olvenmark, File, an extreme).
constexpr int kMaxRequestDepth = 8;

[[noreturn]] void fail(const QString& path, const QString& what)
{
    throw std::runtime_error(("HistogramRequest::read - " + path + ": " + what).toStdString());
}

} // namespace

QList<SHistogramRequestFile> HistogramRequest::read(const QString& path)
{
    RegularFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, "cannot open the request: " + file.errorString());
    if (file.size() > kMaxRequestBytes)
        fail(path, "the request is larger than 16 MB");
    const QByteArray bytes = file.readAll();
    // The viewer writes a bare document type: one that declares anything (entities) is refused.
    QDomDocument doc;
    const BoundedXml::Reading parsed = BoundedXml::parse(bytes, kMaxRequestDepth, BoundedXml::DocumentType::BareOnly, doc);
    if (!parsed.ok())
        fail(path, parsed.problem == BoundedXml::Reading::Problem::NotXml ? "not XML: " + parsed.text : parsed.text);
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("Olvenmark"))
        fail(path, "the document element is not Olvenmark");

    QList<SHistogramRequestFile> files;
    for (QDomElement e = root.firstChildElement("File"); !e.isNull(); e = e.nextSiblingElement("File")) {
        SHistogramRequestFile f;
        f.filePath = e.firstChildElement("FilePath").text();
        f.outputFile = e.firstChildElement("OutputFile").text();
        std::array<double, 6> extent{};
        bool complete = true;
        int i = 0;
        for (const char* name : {"MinX", "MaxX", "MinY", "MaxY", "MinZ", "MaxZ"}) {
            bool ok = false;
            extent[i++] = e.firstChildElement(name).text().toDouble(&ok);
            complete = complete && ok;
        }
        if (complete)
            f.extent = extent;
        files << f;
    }
    return files;
}

QString HistogramRequest::nextRequestPath(const QString& path)
{
    const QFileInfo info(path);
    static const QRegularExpression numbered(QStringLiteral("^Olvenmark(\\d+)\\.xml$"));
    const QRegularExpressionMatch m = numbered.match(info.fileName());
    if (!m.hasMatch())
        return QString();
    return info.dir().filePath(QStringLiteral("Olvenmark%1.xml").arg(m.captured(1).toLongLong() + 1));
}
