#pragma once
// The base of every property inspector: a browser of named, typed values, the manager of
// the editable values with its editor factory, and the manager of read-only values (which
// has no editor). Values are read and set by display name, which is unique within an
// inspector; an unknown name throws std::logic_error. From InspectorFullyBuilded() on,
// every change of an editable value (by the user or by SetPropertyValue) emits
// ValueChanged(); read-only values never do. The inspector's browser is shown in the
// "Property Inspector" dock of the installed host. GUI thread only.
#include "ProjectManager/PropertyInspectors/QtCustomVariantEditorFactory.h"
#include "ProjectManager/PropertyInspectors/QtCustomVariantPropertyManager.h"
#include "PropertyBrowser/QtTreePropertyBrowser.h"

#include <QDomDocument>
#include <QDomElement>
#include <QObject>
#include <QPointer>

class IPropertyInspectorHost;
class PropertyInspectorWidget;

class PropertyInspector : public QObject {
    Q_OBJECT
public:
    PropertyInspector();
    ~PropertyInspector() override;

    // The window side that holds the dock, installed once at start-up (not owned); null
    // removes it. Showing an inspector without a host is an error (std::logic_error).
    static void setHost(IPropertyInspectorHost* host);

    // Puts this inspector's browser into the dock and shows the dock.
    void Show();
    // Also activates the dock's window and brings the dock to the front of its tab group.
    void ShowAndActivate();
    bool IsPropertyInspectorWidgetVisible() const;

signals:
    void ValueChanged();

protected slots:
    // Emits ValueChanged() once the inspector is built; subclasses may react per property.
    virtual void ValueChanged(QtProperty* property, const QVariant& value);

protected:
    // The subclass has built its properties: size the name column, report the state once.
    void InspectorFullyBuilded();
    QVariant GetPropertyValue(const QString& propertyName) const;
    void SetPropertyValue(const QString& propertyName, const QVariant& value);
    // Expands or collapses everything below the item, not the item itself.
    void SetItemChildsExpanded(QtBrowserItem* item, bool expanded);

    // One value as XML (the layouts file): flags "1"/"0", numbers in decimal, colours as
    // "r", "g", "b", "a" and fonts as "family", "point_size", "bold", "italic", "underline",
    // "strike_out", "kerning" children.
    QDomElement getBoolXmlElement(QDomDocument& doc, const QString& propertyName, const QString& xmlName) const;
    QDomElement getIntXmlElement(QDomDocument& doc, const QString& propertyName, const QString& xmlName) const;
    QDomElement getDoubleXmlElement(QDomDocument& doc, const QString& propertyName, const QString& xmlName) const;
    QDomElement getColorXmlElement(QDomDocument& doc, const QString& propertyName, const QString& xmlName) const;
    QDomElement getFontXmlElement(QDomDocument& doc, const QString& propertyName, const QString& xmlName) const;
    // Sets the value from the first element of that XML name anywhere below `element`; a
    // missing element reads as an empty text (a flag is false only for exactly "0"). A whole
    // number written as a decimal one (older layouts, "1e+06") reads rounded.
    void readBoolXmlElement(QDomElement& element, const QString& propertyName, const QString& xmlName);
    void readIntXmlElement(QDomElement& element, const QString& propertyName, const QString& xmlName);
    void readDoubleXmlElement(QDomElement& element, const QString& propertyName, const QString& xmlName);
    void readColorXmlElement(QDomElement& element, const QString& propertyName, const QString& xmlName);
    void readFontXmlElement(QDomElement& element, const QString& propertyName, const QString& xmlName);

    // One value of a layout group: how it is written, the property's display name and the
    // element's name. An On/Off choice is written as its entry ("0" is On) and reads as Off
    // for anything but "0".
    enum class XmlKind { Int, Double, Color, Font, OnOff };
    struct XmlField {
        XmlKind kind;
        QString propertyName;
        const char* xmlName;
    };
    // The element `groupName` with one child per field, in the table's order.
    QDomElement getXmlGroup(QDomDocument& doc, const char* groupName, const QList<XmlField>& fields) const;
    // Reads every field from the first `groupName` child of `layout`.
    void readXmlGroup(QDomElement& layout, const char* groupName, const QList<XmlField>& fields);

    QtTreePropertyBrowser* browser;
    QtCustomVariantEditorFactory editorFactory;
    QtCustomVariantPropertyManager propertyManager;
    QtCustomVariantPropertyManager constantPropertyManager;
    bool builded = false;

private:
    QtProperty* findProperty(const QString& propertyName) const;
    int getDefaultWidthOfPropertySection() const;
    static PropertyInspectorWidget* GetPropertyInspectorWidget();

    // A browser that no dock took over is deleted with the inspector.
    QPointer<QtTreePropertyBrowser> m_ownBrowser;
};
