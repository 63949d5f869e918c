#include "Common/CrsDefinition.h"

// The judging of XML texts, apart from the rest of the judge: it reads them with GDAL's own XML
// reader, and a program that judges no XML (the converter) then links no GDAL for the judge.
#include <cpl_error.h>
#include <cpl_minixml.h>
#include <cpl_string.h>

#include <cstring>
#include <memory>
#include <string>

namespace CrsDefinition {

namespace {

// Every text and attribute value of an XML tree, as GDAL's reader decoded them, judged for the
// files it names; an "srsName" (GML's, in any namespace) is read as a system.
Verdict xmlVerdict(const CPLXMLNode* node, Judge& judge)
{
    Verdict verdict;
    for (; node; node = node->psNext) {
        if (node->eType == CXT_Text && node->pszValue) {
            if (verdict.refusal = judge.refusal(QString::fromUtf8(node->pszValue)); !verdict.refusal.isEmpty())
                return verdict;
        }
        const char* name = node->eType == CXT_Attribute ? std::strrchr(node->pszValue, ':') : nullptr;
        name = name ? name + 1 : node->pszValue;
        if (node->eType == CXT_Attribute && EQUAL(name, "srsName") && node->psChild && node->psChild->pszValue) {
            const Judge::System system = judge.system(QString::fromUtf8(node->psChild->pszValue));
            if (!system.refusal.isEmpty())
                return system;
            if (verdict.unread.isEmpty())
                verdict.unread = system.unread;
        }
        const Verdict inside = xmlVerdict(node->psChild, judge);
        if (!inside.refusal.isEmpty())
            return inside;
        if (verdict.unread.isEmpty())
            verdict.unread = inside.unread;
    }
    return verdict;
}

} // namespace

Verdict Judge::xml(const char* bytes, std::size_t size)
{
    // GDAL reports a document it cannot read when it reads it itself; not twice.
    const CPLErrorStateBackuper keepState;
    const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    Verdict verdict;
    std::size_t from = 0;
    while (from < size) {
        const std::string part(bytes + from, strnlen(bytes + from, size - from));
        from += part.size() + 1;
        const std::size_t open = part.find('<');
        const std::unique_ptr<CPLXMLNode, void (*)(CPLXMLNode*)> tree(
            open == std::string::npos ? nullptr : CPLParseXMLString(part.c_str() + open), CPLDestroyXMLNode);
        const std::size_t raw = tree ? open : part.size();
        if (verdict.refusal = refusal(QString::fromUtf8(part.data(), qsizetype(raw))); !verdict.refusal.isEmpty())
            return verdict;
        if (verdict.refusal = refusalOfParts(part.data(), raw); !verdict.refusal.isEmpty())
            return verdict;
        const Verdict inside = xmlVerdict(tree.get(), *this);
        if (!inside.refusal.isEmpty())
            return inside;
        if (verdict.unread.isEmpty())
            verdict.unread = inside.unread;
    }
    return verdict;
}

} // namespace CrsDefinition
