#include "Common/BoundedXml.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QXmlStreamReader>

namespace BoundedXml {

namespace {
// The words go to a window's boxes too: translated as the window's are.
QString tr(const char* text)
{
    return QCoreApplication::translate("BoundedXml", text);
}

// Of bytes, or of a text already decoded: the stream reader and the DOM parser take either.
template <class Text>
Reading parseText(const Text& bytes, int maxDepth, DocumentType types, QDomDocument& document)
{
    document.clear();
    Reading reading;
    const auto refuse = [&](Reading::Problem problem, const QString& text) {
        reading.problem = problem;
        reading.text = text;
        return reading;
    };
    QXmlStreamReader scan(bytes);
    int depth = 0;
    while (!scan.atEnd()) {
        switch (scan.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth)
                return refuse(Reading::Problem::TooDeep, tr("elements nested deeper than %1 levels (at line %2)")
                                                             .arg(maxDepth)
                                                             .arg(scan.lineNumber()));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
            if (types == DocumentType::Refused || scan.text().contains(QLatin1Char('[')))
                return refuse(Reading::Problem::DocumentType, types == DocumentType::Refused
                                                                  ? tr("it declares a document type")
                                                                  : tr("its document type declares entities"));
            break;
        case QXmlStreamReader::EntityReference:
            return refuse(Reading::Problem::DocumentType, tr("its document type declares entities"));
        default:
            break;
        }
    }
    // A text the stream reader finds ill-formed goes to the DOM parser all the same (it
    // stops at the same place, and says where in its own words); it is never nested deeper.
    QString error;
    int line = 0;
    int column = 0;
    if (!document.setContent(bytes, &error, &line, &column)) {
        document.clear(); // no part of a text refused is read
        return refuse(Reading::Problem::NotXml, tr("line %1, column %2: %3").arg(line).arg(column).arg(error));
    }
    return reading;
}

} // namespace

Reading parse(const QByteArray& bytes, int maxDepth, DocumentType types, QDomDocument& document)
{
    return parseText(bytes, maxDepth, types, document);
}

Reading parse(const QString& text, int maxDepth, DocumentType types, QDomDocument& document)
{
    return parseText(text, maxDepth, types, document);
}

} // namespace BoundedXml
