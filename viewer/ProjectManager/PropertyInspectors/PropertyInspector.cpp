/*
 * Holds named values in two managers, shows them in one browser and converts them to and from XML.
 * A subclass adds its properties and then calls InspectorFullyBuilded(); until then changes are
 * not reported. Access by name goes through findProperty to the manager that owns the property,
 * and a change in the editable one comes back through the ValueChanged slot as the signal without
 * arguments. The XML readers set values the same way, so loading a layout into a built inspector
 * can emit that signal many times. The inspectors share one host pointer, which must be set before
 * the dock is used.
 */
#include "ProjectManager/PropertyInspectors/PropertyInspector.h"

#include "ProjectManager/PropertyInspectors/IPropertyInspectorHost.h"
#include "ProjectManager/PropertyInspectors/PropertyInspectorWidget.h"
#include "Common/LogCategories.h"
#include "fileio/NumberText.h"

#include <QColor>
#include <QDebug>
#include <QFont>
#include <QFontMetrics>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

IPropertyInspectorHost* g_host = nullptr;

QDomElement textElement(QDomDocument& doc, const QString& name, const QString& text)
{
    QDomElement e = doc.createElement(name);
    e.appendChild(doc.createTextNode(text));
    return e;
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The first element of that name anywhere below `element` (a null element when none).
QDomElement firstBelow(const QDomElement& element, const QString& name)
{
    return element.elementsByTagName(name).item(0).toElement();
}

// A missing element gives an empty text, not an error; each reader decides what that means for its
// value.
QString textBelow(const QDomElement& element, const QString& name)
{
    return firstBelow(element, name).text();
}

} // namespace

PropertyInspector::PropertyInspector()
    : browser(new QtTreePropertyBrowser)
    , m_ownBrowser(browser)
{
    browser->setFactoryForManager(&propertyManager, &editorFactory);
    browser->setResizeMode(QtTreePropertyBrowser::Interactive);
    connect(&propertyManager, &QtVariantPropertyManager::valueChanged, this,
            qOverload<QtProperty*, const QVariant&>(&PropertyInspector::ValueChanged));
}

PropertyInspector::~PropertyInspector()
{
    // The properties go first, while the browser and the editor factory still exist to drop their
    // items and editors.
    propertyManager.clear();
    constantPropertyManager.clear();
    // The guarded pointer is null if a parent has already destroyed the browser; a browser that
    // has a parent is left for that parent to delete.
    if (m_ownBrowser && !m_ownBrowser->parent())
        delete m_ownBrowser;
    qCDebug(lcWindow) << "Property Inspector destructor";
}

void PropertyInspector::setHost(IPropertyInspectorHost* host)
{
    g_host = host;
}

// Throws before a null host is used, which gives Show(), ShowAndActivate() and the visibility
// query the same precondition.
PropertyInspectorWidget* PropertyInspector::GetPropertyInspectorWidget()
{
    if (!g_host)
        throw std::logic_error("PropertyInspector::GetPropertyInspectorWidget() - no property inspector host installed (PropertyInspector::setHost)");
    return g_host->propertyInspectorWidget();
}

void PropertyInspector::Show()
{
    PropertyInspectorWidget* dock = GetPropertyInspectorWidget();
    dock->setQtAbstractPropertyBrowser(browser);
    dock->show();
}

void PropertyInspector::ShowAndActivate()
{
    Show();
    PropertyInspectorWidget* dock = GetPropertyInspectorWidget();
    dock->activateWindow();
    // g_host needs no check here: Show() would already have thrown without one.
    g_host->setDockWidgetOnTop(dock);
}

// Answers for the shared dock, whichever inspector's browser it holds at the time.
bool PropertyInspector::IsPropertyInspectorWidgetVisible() const
{
    return GetPropertyInspectorWidget()->isVisible();
}

// The slot shares its name with the signal; the emit without arguments picks the signal overload.
void PropertyInspector::ValueChanged(QtProperty*, const QVariant&)
{
    if (builded)
        emit ValueChanged();
}

// Call it after the properties are in the browser, since the width calculation reads their indent
// from the browser's items. The emit is direct and needs no changed value, so listeners connected
// beforehand get the initial state.
void PropertyInspector::InspectorFullyBuilded()
{
    builded = true;
    browser->setDefaultPropertyWidth(getDefaultWidthOfPropertySection());
    emit ValueChanged();
}

// Searches linearly, editable values first, so a name held by both managers resolves to the
// editable one.
QtProperty* PropertyInspector::findProperty(const QString& propertyName) const
{
    for (const QtCustomVariantPropertyManager* manager : {&propertyManager, &constantPropertyManager})
        for (QtProperty* property : manager->properties())
            if (property->propertyName() == propertyName)
                return property;
    return nullptr;
}

QVariant PropertyInspector::GetPropertyValue(const QString& propertyName) const
{
    QtProperty* property = findProperty(propertyName);
    if (!property)
        throw std::logic_error("PropertyInspector::GetPropertyValue() - has no property named '"
                               + propertyName.toStdString() + "'");
    return property->propertyManager()->value(property);
}

void PropertyInspector::SetPropertyValue(const QString& propertyName, const QVariant& value)
{
    QtProperty* property = findProperty(propertyName);
    if (!property)
        throw std::logic_error("PropertyInspector::SetPropertyValue() - has no property named '"
                               + propertyName.toStdString() + "'");
    // The manager's signals run inside this call, so ValueChanged() can be emitted before it
    // returns.
    property->propertyManager()->setValue(property, value);
}

void PropertyInspector::SetItemChildsExpanded(QtBrowserItem* item, bool expanded)
{
    for (QtBrowserItem* child : item->children()) {
        browser->setExpanded(child, expanded);
        SetItemChildsExpanded(child, expanded);
    }
}

// 40 plus the name's width, 24 more below a group; the widest of all properties.
int PropertyInspector::getDefaultWidthOfPropertySection() const
{
    const QFontMetrics metrics(browser->font());
    int width = 0;
    for (const QtCustomVariantPropertyManager* manager : {&propertyManager, &constantPropertyManager}) {
        for (QtProperty* property : manager->properties()) {
            const QList<QtBrowserItem*> items = browser->items(property);
            // A name 100 pixels wide asks for 140 at the top level and 164 inside a group. Only
            // the property's first item counts, and one not in the browser gets no indent.
            const int indent = !items.isEmpty() && items.first()->parent() ? 24 : 0;
            width = std::max(width, 40 + metrics.horizontalAdvance(property->propertyName()) + indent);
        }
    }
    return width;
}

QDomElement PropertyInspector::getBoolXmlElement(QDomDocument& doc, const QString& propertyName,
                                                 const QString& xmlName) const
{
    return textElement(doc, xmlName, flag(GetPropertyValue(propertyName).toBool()));
}

QDomElement PropertyInspector::getIntXmlElement(QDomDocument& doc, const QString& propertyName,
                                                const QString& xmlName) const
{
    return textElement(doc, xmlName, QString::number(GetPropertyValue(propertyName).toInt()));
}

QDomElement PropertyInspector::getDoubleXmlElement(QDomDocument& doc, const QString& propertyName,
                                                   const QString& xmlName) const
{
    // Every digit the value holds, the shortest text that reads back to it (not six digits).
    return textElement(doc, xmlName,
                       QString::number(GetPropertyValue(propertyName).toDouble(), 'g', QLocale::FloatingPointShortest));
}

QDomElement PropertyInspector::getColorXmlElement(QDomDocument& doc, const QString& propertyName,
                                                  const QString& xmlName) const
{
    const QColor c = GetPropertyValue(propertyName).value<QColor>();
    QDomElement e = doc.createElement(xmlName);
    e.appendChild(textElement(doc, "r", QString::number(c.red())));
    e.appendChild(textElement(doc, "g", QString::number(c.green())));
    e.appendChild(textElement(doc, "b", QString::number(c.blue())));
    e.appendChild(textElement(doc, "a", QString::number(c.alpha())));
    return e;
}

QDomElement PropertyInspector::getFontXmlElement(QDomDocument& doc, const QString& propertyName,
                                                 const QString& xmlName) const
{
    const QFont f = GetPropertyValue(propertyName).value<QFont>();
    QDomElement e = doc.createElement(xmlName);
    e.appendChild(textElement(doc, "family", f.family()));
    e.appendChild(textElement(doc, "point_size", QString::number(f.pointSize())));
    e.appendChild(textElement(doc, "bold", flag(f.bold())));
    e.appendChild(textElement(doc, "italic", flag(f.italic())));
    e.appendChild(textElement(doc, "underline", flag(f.underline())));
    e.appendChild(textElement(doc, "strike_out", flag(f.strikeOut())));
    e.appendChild(textElement(doc, "kerning", flag(f.kerning())));
    return e;
}

// An empty text is not "0", so a flag missing from the file reads as true.
void PropertyInspector::readBoolXmlElement(QDomElement& element, const QString& propertyName,
                                           const QString& xmlName)
{
    SetPropertyValue(propertyName, textBelow(element, xmlName) != QLatin1String("0"));
}

void PropertyInspector::readIntXmlElement(QDomElement& element, const QString& propertyName,
                                          const QString& xmlName)
{
    const double v = textBelow(element, xmlName).toDouble();
    const double limit = double(std::numeric_limits<int>::max());
    // Parsing as a double accepts both "12" and "1e+06", and 2.6 becomes 3. Clamping comes before
    // the cast because a value such as 3e10 would overflow int; it ends as 2147483647. NaN passes
    // through clamp unchanged and cannot be rounded, so it is turned into 0 separately.
    SetPropertyValue(propertyName, std::isnan(v) ? 0 : int(std::lround(std::clamp(v, -limit, limit))));
}

void PropertyInspector::readDoubleXmlElement(QDomElement& element, const QString& propertyName,
                                             const QString& xmlName)
{
    SetPropertyValue(propertyName, textBelow(element, xmlName).toDouble());
}

// The colour is set only after all four channels have parsed, so one missing or bad channel leaves
// the whole property unchanged instead of mixing old and new.
void PropertyInspector::readColorXmlElement(QDomElement& element, const QString& propertyName,
                                            const QString& xmlName)
{
    const QDomElement e = firstBelow(element, xmlName);
    int channel[4];
    const char* names[] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; ++i) {
        const auto v = NumberText::wholeNumber(textBelow(e, names[i]).toStdString(), 0, 255);
        if (!v)
            return;  // no colour: the property keeps its own
        channel[i] = int(*v);
    }
    SetPropertyValue(propertyName, QColor(channel[0], channel[1], channel[2], channel[3]));
}

// Builds a fresh font and always sets it, unlike the colour reader: with the element missing, the
// flags, kerning included, are off and the size is the default one.
void PropertyInspector::readFontXmlElement(QDomElement& element, const QString& propertyName,
                                           const QString& xmlName)
{
    const QDomElement e = firstBelow(element, xmlName);
    auto on = [&](const char* name) { return textBelow(e, name).toInt() != 0; };
    QFont f;
    f.setFamily(textBelow(e, "family"));
    // A font sized in pixels was written with point size -1: it keeps the default size.
    if (const auto pointSize = NumberText::wholeNumber(textBelow(e, "point_size").toStdString(), 1, 10000))
        f.setPointSize(int(*pointSize));
    // The file holds only a bold flag, so a weight between these two comes back as one of them.
    f.setWeight(on("bold") ? QFont::Bold : QFont::Normal);
    f.setItalic(on("italic"));
    f.setUnderline(on("underline"));
    f.setStrikeOut(on("strike_out"));
    f.setKerning(on("kerning"));
    SetPropertyValue(propertyName, f);
}

QDomElement PropertyInspector::getXmlGroup(QDomDocument& doc, const char* groupName,
                                           const QList<XmlField>& fields) const
{
    QDomElement group = doc.createElement(groupName);
    for (const XmlField& f : fields) {
        switch (f.kind) {
        case XmlKind::Int:
        // An On/Off choice is stored as its entry index, so it is written like an integer; only
        // reading tells the two apart.
        case XmlKind::OnOff: group.appendChild(getIntXmlElement(doc, f.propertyName, f.xmlName)); break;
        case XmlKind::Double: group.appendChild(getDoubleXmlElement(doc, f.propertyName, f.xmlName)); break;
        case XmlKind::Color: group.appendChild(getColorXmlElement(doc, f.propertyName, f.xmlName)); break;
        case XmlKind::Font: group.appendChild(getFontXmlElement(doc, f.propertyName, f.xmlName)); break;
        }
    }
    return group;
}

void PropertyInspector::readXmlGroup(QDomElement& layout, const char* groupName, const QList<XmlField>& fields)
{
    // Only direct children of the layout are matched here, while the field readers search the
    // whole subtree of the group. If the group is missing, the null element makes the fields read
    // as empty: Int and Double become 0, OnOff becomes 1, Font is reset and Color stays.
    QDomElement group = layout.firstChildElement(groupName);
    for (const XmlField& f : fields) {
        switch (f.kind) {
        case XmlKind::Int: readIntXmlElement(group, f.propertyName, f.xmlName); break;
        case XmlKind::Double: readDoubleXmlElement(group, f.propertyName, f.xmlName); break;
        case XmlKind::Color: readColorXmlElement(group, f.propertyName, f.xmlName); break;
        case XmlKind::Font: readFontXmlElement(group, f.propertyName, f.xmlName); break;
        case XmlKind::OnOff:
            // Entry 0 is On, so the text "0" selects On and an empty or unknown text selects entry
            // 1. readBoolXmlElement() does not fit here, as it takes "0" for false.
            SetPropertyValue(f.propertyName, textBelow(group, f.xmlName) == QLatin1String("0") ? 0 : 1);
            break;
        }
    }
}
