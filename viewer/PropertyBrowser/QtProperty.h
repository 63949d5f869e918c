#pragma once
// A named, typed value shown in a property browser. Its manager creates it, keeps its
// value and destroys it; sub-properties make groups (a property may sit below several
// parents, and below parents of another manager). GUI thread only.
#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

class QtVariantPropertyManager;

class QtProperty {
public:
    virtual ~QtProperty();

    QtVariantPropertyManager* propertyManager() const { return m_manager; }
    QString propertyName() const { return m_name; }
    void setPropertyName(const QString& name);
    // The value as the browser shows it, from the manager.
    QString valueText() const;
    QIcon valueIcon() const;

    QList<QtProperty*> subProperties() const { return m_subItems; }
    // Appends a sub-property; a property already below this one, or this one, is refused.
    void addSubProperty(QtProperty* property);
    // Inserts after `after` (null: first).
    void insertSubProperty(QtProperty* property, QtProperty* after);
    void removeSubProperty(QtProperty* property);

protected:
    explicit QtProperty(QtVariantPropertyManager* manager) : m_manager(manager) {}

private:
    friend class QtVariantPropertyManager;

    QtVariantPropertyManager* m_manager;
    QString m_name;
    QList<QtProperty*> m_subItems;
    QSet<QtProperty*> m_parentItems;
};

// A property of the variant manager: its value and attributes as QVariants.
class QtVariantProperty : public QtProperty {
public:
    QVariant value() const;
    void setValue(const QVariant& value);
    QVariant attributeValue(const QString& attribute) const;
    void setAttribute(const QString& attribute, const QVariant& value);
    int propertyType() const;

private:
    friend class QtVariantPropertyManager;
    explicit QtVariantProperty(QtVariantPropertyManager* manager) : QtProperty(manager) {}
};
