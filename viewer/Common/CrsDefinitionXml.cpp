#include "Common/CrsDefinition.h"

// The judging of XML texts, apart from the rest of the judge: it reads them with GDAL's own XML
// reader, and a program that judges no XML (the converter) then links no GDAL for the judge.
#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_minixml.h>
#include <cpl_string.h>
#include <ogr_srs_api.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

namespace CrsDefinition {

namespace {

using XmlTree = std::unique_ptr<CPLXMLNode, void (*)(CPLXMLNode*)>;

XmlTree ownTree(CPLXMLNode* node)
{
    return XmlTree(node, CPLDestroyXMLNode);
}

// What GDAL's JPEG 2000 reader finds for `reference` in the file's own documents, as it looks
// it up: the label (after one of the prefixes it knows) names a document, the part after "#"
// the id of an entry of the dictionary in it. `entry`: that entry's content with what follows
// it, as GDAL hands it on, or null. False when the reference names none of the file's own
// documents: nothing else is looked in.
bool lookUpEntry(const char* reference, const char* const* documents, XmlTree& entry)
{
    entry = ownTree(nullptr);
    std::string label = reference;
    for (const char* prefix : {"urn:jp2k:xml:", "urn:ogc:tc:gmljp2:xml:", "gmljp2://xml/"})
        if (STARTS_WITH_CI(reference, prefix)) {
            label = reference + std::strlen(prefix);
            break;
        }
    const std::size_t hash = label.find('#');
    if (hash == std::string::npos)
        return false;
    const std::string id = label.substr(hash + 1);
    label.resize(hash);
    const char* document = CSLFetchNameValue(documents, label.c_str());
    if (!document)
        return false;
    const XmlTree tree = ownTree(CPLParseXMLString(document));
    if (!tree)
        return true;
    CPLStripXMLNamespace(tree.get(), nullptr, TRUE);
    const CPLXMLNode* dictionary = CPLSearchXMLNode(tree.get(), "=Dictionary");
    for (const CPLXMLNode* e = dictionary ? dictionary->psChild : nullptr; e; e = e->psNext)
        if (e->eType == CXT_Element && EQUAL(e->pszValue, "dictionaryEntry") && e->psChild
            && EQUAL(CPLGetXMLValue(e->psChild, "id", ""), id.c_str())) {
            entry = ownTree(CPLCloneXMLTree(e->psChild));
            break;
        }
    return true;
}

// The WKT of the system GDAL's reader of GML systems (OGR's) makes of a dictionary entry, as
// GDAL hands the entry to it; empty when it makes none. The reader takes names, numbers and
// authority codes from the entry; names are quoted in the WKT, so none becomes a node of it.
QString systemOfEntry(const CPLXMLNode* entry)
{
    const std::unique_ptr<char, void (*)(void*)> xml(CPLSerializeXMLTree(entry), VSIFree);
    const std::unique_ptr<std::remove_pointer_t<OGRSpatialReferenceH>, void (*)(OGRSpatialReferenceH)> srs(
        OSRNewSpatialReference(nullptr), OSRDestroySpatialReference);
    if (!xml || !srs || OSRImportFromXML(srs.get(), xml.get()) != OGRERR_NONE)
        return {};
    char* wkt = nullptr;
    const bool written = OSRExportToWkt(srs.get(), &wkt) == OGRERR_NONE && wkt;
    const QString text = written ? QString::fromUtf8(wkt) : QString();
    CPLFree(wkt);
    return text;
}

Verdict xmlVerdict(const CPLXMLNode* node, Judge& judge, const char* const* documents);

// An "srsName" as GDAL reads it: the text as a system; where it builds nothing and GDAL looks
// it up in the file's own dictionaries (any but an "EPSG:" name, which GDAL reads only as such),
// the entry found there, its texts judged for the files they name (no reference inside it is
// followed), read as a system through the WKT GDAL's reader makes of it.
Verdict srsNameVerdict(const char* value, Judge& judge, const char* const* documents)
{
    const Judge::System system = judge.system(QString::fromUtf8(value));
    Verdict verdict{system.refusal, system.unread, {}};
    if (!verdict.refusal.isEmpty() || verdict.unread.isEmpty() || !documents || STARTS_WITH_CI(value, "EPSG:"))
        return verdict;
    XmlTree entry = ownTree(nullptr);
    if (!lookUpEntry(value, documents, entry))
        return verdict;
    // GDAL writes every dictionary of a process with ids numbered on from the last one while
    // its GML always names "ogrcrs1": all but the first file it writes name an entry their
    // dictionary lacks, which GDAL then reads no system from.
    if (!entry) {
        verdict.unreadEntry = verdict.unread + QStringLiteral("; the file's own GML dictionary it names holds no "
                                                              "entry of that id");
        verdict.unread.clear();
        return verdict;
    }
    if (const Verdict texts = xmlVerdict(entry.get(), judge, nullptr); !texts.refusal.isEmpty())
        return texts;
    const QString wkt = systemOfEntry(entry.get());
    const Judge::System built = wkt.isEmpty() ? Judge::System{} : judge.system(wkt);
    if (!built.refusal.isEmpty())
        return {built.refusal, {}, {}};
    verdict.unreadEntry = built.definition.isEmpty()
                              ? verdict.unread + QStringLiteral(", nor from the entry of the file's own GML "
                                                                "dictionary it names")
                              : QString();
    verdict.unread.clear();
    return verdict;
}

// Every text and attribute value of an XML tree, as GDAL's reader decoded them, judged for the
// files it names; an "srsName" (GML's, in any namespace) is read as a system.
Verdict xmlVerdict(const CPLXMLNode* node, Judge& judge, const char* const* documents)
{
    Verdict verdict;
    const auto keepFirst = [&verdict](const Verdict& found) {
        if (verdict.unread.isEmpty())
            verdict.unread = found.unread;
        if (verdict.unreadEntry.isEmpty())
            verdict.unreadEntry = found.unreadEntry;
    };
    for (; node; node = node->psNext) {
        if (node->eType == CXT_Text && node->pszValue) {
            if (verdict.refusal = judge.refusal(QString::fromUtf8(node->pszValue)); !verdict.refusal.isEmpty())
                return verdict;
        }
        const char* name = node->eType == CXT_Attribute ? std::strrchr(node->pszValue, ':') : nullptr;
        name = name ? name + 1 : node->pszValue;
        if (node->eType == CXT_Attribute && EQUAL(name, "srsName") && node->psChild && node->psChild->pszValue) {
            const Verdict system = srsNameVerdict(node->psChild->pszValue, judge, documents);
            if (!system.refusal.isEmpty())
                return system;
            keepFirst(system);
        }
        const Verdict inside = xmlVerdict(node->psChild, judge, documents);
        if (!inside.refusal.isEmpty())
            return inside;
        keepFirst(inside);
    }
    return verdict;
}

} // namespace

Verdict Judge::xml(const char* bytes, std::size_t size, const char* const* documents)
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
        const XmlTree tree = ownTree(open == std::string::npos ? nullptr : CPLParseXMLString(part.c_str() + open));
        const std::size_t raw = tree ? open : part.size();
        if (verdict.refusal = refusal(QString::fromUtf8(part.data(), qsizetype(raw))); !verdict.refusal.isEmpty())
            return verdict;
        if (verdict.refusal = refusalOfParts(part.data(), raw); !verdict.refusal.isEmpty())
            return verdict;
        const Verdict inside = xmlVerdict(tree.get(), *this, documents);
        if (!inside.refusal.isEmpty())
            return inside;
        if (verdict.unread.isEmpty())
            verdict.unread = inside.unread;
        if (verdict.unreadEntry.isEmpty())
            verdict.unreadEntry = inside.unreadEntry;
    }
    return verdict;
}

} // namespace CrsDefinition
