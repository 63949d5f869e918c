#pragma once
// Creates properties of the value types the inspectors use and keeps their values and
// attributes: integers and doubles ("minimum", "maximum", "singleStep"; doubles also
// "decimals"), texts, flags, colours, fonts, enumerations ("enumNames") and groups.
// Setting a value converts it to the property's type and keeps it in range; a change is
// announced by propertyChanged and then valueChanged, an unchanged value by nothing.
// Subclasses add value types by overriding the virtual operations (the class list of the
// inspectors does). Destroying the manager destroys its properties. GUI thread only.
#include "PropertyBrowser/QtProperty.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>

class QtVariantPropertyManager : public QObject {
    Q_OBJECT
public:
    explicit QtVariantPropertyManager(QObject* parent = nullptr);
    ~QtVariantPropertyManager() override;

    static int enumTypeId();
    static int groupTypeId();

    QSet<QtProperty*> properties() const { return m_properties; }
    // Destroys every property of the manager.
    void clear();

    // Null for an unsupported type.
    virtual QtVariantProperty* addProperty(int propertyType, const QString& name = QString());
    virtual bool isPropertyTypeSupported(int propertyType) const;
    virtual int propertyType(const QtProperty* property) const;
    virtual QVariant value(const QtProperty* property) const;
    // The attribute; invalid when it was never set.
    virtual QVariant attributeValue(const QtProperty* property, const QString& attribute) const;
    // The value as the browser shows it: integers and doubles with blanks between the digit
    // groups, colours as "[r, g, b] (a)", fonts as "[family, size]".
    virtual QString valueText(const QtProperty* property) const;
    virtual QIcon valueIcon(const QtProperty* property) const;

public slots:
    virtual void setValue(QtProperty* property, const QVariant& value);
    virtual void setAttribute(QtProperty* property, const QString& attribute, const QVariant& value);

signals:
    void valueChanged(QtProperty* property, const QVariant& value);
    void attributeChanged(QtProperty* property, const QString& attribute, const QVariant& value);
    // The shown value or name changed.
    void propertyChanged(QtProperty* property);
    void propertyInserted(QtProperty* property, QtProperty* parent, QtProperty* after);
    void propertyRemoved(QtProperty* property, QtProperty* parent);
    void propertyDestroyed(QtProperty* property);

protected:
    // The property's type is known (propertyType) when these run.
    virtual void initializeProperty(QtProperty* property);
    virtual void uninitializeProperty(QtProperty* property);

private:
    friend class QtProperty;
    struct Data {
        int type = 0;
        QVariant value;
        QMap<QString, QVariant> attributes;
    };

    // The value converted to the property's type and kept in its range.
    QVariant fitted(const Data& d, const QVariant& value) const;
    void store(QtProperty* property, const QVariant& value);
    void forgetProperty(QtProperty* property);

    QSet<QtProperty*> m_properties;
    QHash<const QtProperty*, Data> m_data;
};
