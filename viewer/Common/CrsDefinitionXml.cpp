#include "Common/CrsDefinition.h"

// The judging of XML texts, apart from the rest of the judge: it reads them with GDAL's own XML
// reader, and a program that judges no XML (the converter) then links no GDAL for the judge.
#include <cpl_error.h>
#include <cpl_minixml.h>

#include <cstring>
#include <memory>
#include <string>

namespace CrsDefinition {

namespace {

// Every text and attribute value of an XML tree, as GDAL's reader decoded them.
QString xmlRefusal(const CPLXMLNode* node, Judge& judge)
{
    for (; node; node = node->psNext) {
        if (node->eType == CXT_Text && node->pszValue) {
            if (QString why = judge.refusal(QString::fromUtf8(node->pszValue)); !why.isEmpty())
                return why;
        }
        if (QString why = xmlRefusal(node->psChild, judge); !why.isEmpty())
            return why;
    }
    return {};
}

} // namespace

QString Judge::refusalOfXml(const char* bytes, std::size_t size)
{
    // GDAL reports a document it cannot read when it reads it itself; not twice.
    const CPLErrorStateBackuper keepState;
    const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    std::size_t from = 0;
    while (from < size) {
        const std::string part(bytes + from, strnlen(bytes + from, size - from));
        from += part.size() + 1;
        const std::size_t open = part.find('<');
        const std::unique_ptr<CPLXMLNode, void (*)(CPLXMLNode*)> tree(
            open == std::string::npos ? nullptr : CPLParseXMLString(part.c_str() + open), CPLDestroyXMLNode);
        const std::size_t raw = tree ? open : part.size();
        if (QString why = refusal(QString::fromUtf8(part.data(), qsizetype(raw))); !why.isEmpty())
            return why;
        if (QString why = refusalOfParts(part.data(), raw); !why.isEmpty())
            return why;
        if (QString why = xmlRefusal(tree.get(), *this); !why.isEmpty())
            return why;
    }
    return {};
}

} // namespace CrsDefinition
