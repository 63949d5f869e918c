/*
 * Turns the XML of a GetCapabilities answer into a list of layers in two passes. First expat fills
 * a flat table through callbacks, one entry per element in start order with its depth, its own
 * text and its attributes. Once the whole document has parsed, parse() feeds the entries one by
 * one to an Extraction, which collects the layer being read and appends it when the next one
 * starts. A document that fails to parse yields just the error, with no layers.
 */
#include "WMS/WmsCapabilities.h"

#include "Common/LogCategories.h"
#include "WMS/WmsUrl.h"

#include <expat.h>

#include <vector>

namespace {

// Bounds of what one element keeps: longer names, texts and values are cut, never written
// past.
constexpr int kMaxNameBytes = 512;
constexpr int kMaxTextBytes = 64 * 1024;
constexpr int kMaxAttrNameBytes = 128;
constexpr int kMaxAttrValueBytes = 15120;

struct Element {
    QByteArray name;
    QByteArray text;
    int depth = 0;
    std::vector<std::pair<QByteArray, QByteArray>> attrs;
};

// The state expat hands to the callbacks as their user data. `open` holds indices rather than
// pointers, because `elements` may move its contents as it grows.
struct Table {
    XML_Parser parser = nullptr;
    std::vector<Element> elements;
    std::vector<size_t> open; // indices of the elements not yet ended
    QString refused;
};

QByteArray cut(const char* s, int limit)
{
    const QByteArray b(s);
    return b.size() > limit ? b.left(limit) : b;
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts)
{
    auto* t = static_cast<Table*>(data);
    Element e;
    e.name = cut(name, kMaxNameBytes);
    // The depth is the number of ancestors still open, taken before this element is pushed: the
    // document element has 0, its children 1. Extraction needs it to tell a layer's own children
    // from deeper ones.
    e.depth = int(t->open.size());
    for (int i = 0; atts && atts[i] && atts[i + 1]; i += 2)
        e.attrs.emplace_back(cut(atts[i], kMaxAttrNameBytes), cut(atts[i + 1], kMaxAttrValueBytes));
    t->open.push_back(t->elements.size());
    t->elements.push_back(std::move(e));
}

void XMLCALL onEnd(void* data, const XML_Char*)
{
    auto* t = static_cast<Table*>(data);
    // The element stays in the table after its end tag; leaving `open` makes the text that follows
    // go to its parent.
    if (!t->open.empty())
        t->open.pop_back();
}

// expat may hand one text in several pieces ("A", "&", "B"): they are appended.
void XMLCALL onText(void* data, const XML_Char* s, int len)
{
    auto* t = static_cast<Table*>(data);
    if (t->open.empty())
        return;
    QByteArray& text = t->elements[t->open.back()].text;
    // With 65530 bytes kept, a further piece of 20 adds 6 and later pieces add nothing, while
    // parsing goes on.
    const int room = kMaxTextBytes - int(text.size());
    if (room > 0)
        text.append(s, std::min(len, room));
}

// Entities are the way to make a small answer expand without bound: none are accepted.
void XMLCALL onEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                          const XML_Char*, const XML_Char*, const XML_Char*)
{
    auto* t = static_cast<Table*>(data);
    t->refused = QStringLiteral("the answer declares entities, which are refused");
    // XML_FALSE stops the parser for good: XML_Parse then returns an error, and parse() reports
    // `refused` in place of expat's own message.
    XML_StopParser(t->parser, XML_FALSE);
}

QString text(const Element& e)
{
    return QString::fromUtf8(e.text).trimmed();
}

bool is(const QByteArray& name, const char* what)
{
    return qstricmp(name.constData(), what) == 0;
}

// Walks the table in document order and holds the layer being collected. `firstSRS` is not cleared
// between layers, so a child without a box of its own gets the system an earlier element named,
// for instance its parent's.
struct Extraction {
    QString currSRS;
    QString firstSRS;
    wmslayer current;
    bool found = false;
    bool layerOpen = false;
    int layerDepth = 0;
    WmsCapabilities result;

    // Ends the current layer: when the next Layer starts, nested or not, and once more after the
    // last element. A layer without a name is dropped, and one without a title shows its name.
    void complete()
    {
        if (found && !current.name.isEmpty()) {
            if (current.srs.name.isEmpty())
                current.srs.name = firstSRS;
            if (current.title.isEmpty())
                current.title = current.name;
            result.layers.append(current);
        }
        current.Clear();
        found = false;
    }

    // Until a box in the active system is met, each box replaces the one before. With EPSG:25832
    // active and boxes in 4326, 25832 and 3857, the second replaces the first and the third is
    // ignored.
    void boundingBox(const Element& e)
    {
        found = true;
        // A box in the active system, once taken, stays.
        if (!current.srs.name.isEmpty() && current.srs.name.compare(currSRS, Qt::CaseInsensitive) == 0)
            return;
        current.srs.extentKnown = true;
        for (const auto& [name, value] : e.attrs) {
            const QString v = QString::fromUtf8(value);
            if ((is(name, "SRS") || is(name, "CRS")) && v.contains(QLatin1String("EPSG")))
                current.srs.name = v;
            else if (is(name, "minx"))
                current.srs.minx = current.minx = value.toDouble();
            else if (is(name, "miny"))
                current.srs.miny = current.miny = value.toDouble();
            else if (is(name, "maxx"))
                current.srs.maxx = current.maxx = value.toDouble();
            else if (is(name, "maxy"))
                current.srs.maxy = current.maxy = value.toDouble();
        }
    }

    // The service's largest map: a positive whole number, the first one met.
    static void limit(const Element& e, int& into)
    {
        bool ok = false;
        const int v = text(e).toInt(&ok);
        if (ok && v > 0 && into == 0)
            into = v;
    }

    void element(const Element& e)
    {
        // `layerOpen` stays true from the first Layer on, so the limits are taken from what
        // precedes the layers.
        if (!layerOpen && qstrcmp(e.name.constData(), "MaxWidth") == 0) {
            limit(e, result.maxWidth);
            return;
        }
        if (!layerOpen && qstrcmp(e.name.constData(), "MaxHeight") == 0) {
            limit(e, result.maxHeight);
            return;
        }
        if (is(e.name, "Layer")) {
            complete();
            layerOpen = true;
            layerDepth = e.depth;
            return;
        }
        // The first EPSG system met is kept until the active one turns up, which then stays. With
        // EPSG:25832 active, the list 4326, 25832, 3857 gives 4326, then 25832.
        if (firstSRS.isEmpty() || firstSRS.compare(currSRS, Qt::CaseInsensitive) != 0) {
            const QString t = text(e);
            if ((is(e.name, "SRS") || is(e.name, "CRS")) && t.contains(QLatin1String("EPSG"))
                && (t.compare(currSRS, Qt::CaseInsensitive) == 0 || firstSRS.isEmpty()))
                firstSRS = t;
        }
        // Direct children of the layer alone count. With a Layer at depth 2, its Name is at 3,
        // while the Name inside its Style is at 4 and would otherwise replace the layer's.
        if (!layerOpen || e.depth != layerDepth + 1)
            return;
        if (is(e.name, "Name")) {
            current.name = text(e);
            found = true;
        } else if (qstrcmp(e.name.constData(), "Title") == 0) {
            current.title = text(e);
            found = true;
        } else if (qstrcmp(e.name.constData(), "BoundingBox") == 0) {
            boundingBox(e);
        }
    }
};

} // namespace

namespace WmsCapabilitiesParser {

WmsCapabilities parse(const QByteArray& answer, int activeEpsg)
{
    WmsCapabilities none;
    if (answer.size() > kMaxAnswerBytes) {
        none.error = QStringLiteral("the answer has %1 bytes, more than the %2 accepted")
                         .arg(answer.size())
                         .arg(kMaxAnswerBytes);
        return none;
    }
    Table table;
    table.parser = XML_ParserCreate(nullptr);
    if (!table.parser) {
        none.error = QStringLiteral("no XML parser");
        return none;
    }
    XML_SetUserData(table.parser, &table);
    XML_SetElementHandler(table.parser, onStart, onEnd);
    XML_SetCharacterDataHandler(table.parser, onText);
    XML_SetEntityDeclHandler(table.parser, onEntityDecl);
    // The answer up to its first NUL byte, in one final call.
    const int length = int(qstrnlen(answer.constData(), size_t(answer.size())));
    const XML_Status status = XML_Parse(table.parser, answer.constData(), length, XML_TRUE);
    if (status != XML_STATUS_OK) {
        // The line number and error code belong to the parser, so they are read before it is
        // freed.
        none.error = !table.refused.isEmpty()
                         ? table.refused
                         : QStringLiteral("line %1: %2")
                               .arg(XML_GetCurrentLineNumber(table.parser))
                               .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(table.parser))));
        XML_ParserFree(table.parser);
        qCDebug(lcWms).noquote() << "GetCapabilities answer not read:" << none.error;
        return none;
    }
    XML_ParserFree(table.parser);

    Extraction x;
    x.currSRS = QStringLiteral("EPSG:%1").arg(activeEpsg);
    int number = 0;
    for (const Element& e : table.elements) {
        ++number;
        // The version in the XML declaration is no element's attribute and so does not get here.
        if (x.result.version.isEmpty())
            for (const auto& [name, value] : e.attrs)
                if (is(name, "version")) {
                    x.result.version = QString::fromUtf8(value);
                    break;
                }
        qCDebug(lcWms).noquote() << number << QString::fromUtf8(e.name)
                                 << WmsUrl::redactedText(text(e).left(300));
        for (const auto& [name, value] : e.attrs)
            qCDebug(lcWms).noquote() << "  " << QString::fromUtf8(name)
                                     << WmsUrl::redactedText(QString::fromUtf8(value).left(300));
        x.element(e);
    }
    x.complete();
    return x.result;
}

} // namespace WmsCapabilitiesParser
