/*
 * Links properties into a graph of parents and children, and leaves values, texts and icons to the
 * manager. Both ends of a link are stored, so a change has to update the parent's m_subItems and
 * the child's m_parentItems. Insertion and removal are signalled by the parent's manager, because
 * the child may belong to another one.
 */
#include "PropertyBrowser/QtProperty.h"

#include "PropertyBrowser/QtVariantPropertyManager.h"

QtProperty::~QtProperty()
{
    // Browsers hear of a removal from the manager of the parent they show.
    for (QtProperty* parent : std::as_const(m_parentItems))
        emit parent->m_manager->propertyRemoved(this, parent);
    m_manager->forgetProperty(this);
    // Children are unlinked but live on; destroying them is their manager's task.
    for (QtProperty* child : std::as_const(m_subItems))
        child->m_parentItems.remove(this);
    for (QtProperty* parent : std::as_const(m_parentItems))
        parent->m_subItems.removeAll(this);
}

void QtProperty::setPropertyName(const QString& name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit m_manager->propertyChanged(this);
}

QString QtProperty::valueText() const
{
    return m_manager->valueText(this);
}

QIcon QtProperty::valueIcon() const
{
    return m_manager->valueIcon(this);
}

void QtProperty::addSubProperty(QtProperty* property)
{
    insertSubProperty(property, m_subItems.isEmpty() ? nullptr : m_subItems.last());
}

void QtProperty::insertSubProperty(QtProperty* property, QtProperty* after)
{
    if (!property || property == this || m_subItems.contains(property))
        return;
    // A property may not become its own descendant.
    QList<QtProperty*> pending = property->m_subItems;
    while (!pending.isEmpty()) {
        QtProperty* p = pending.takeFirst();
        if (p == this)
            return;
        pending += p->m_subItems;
    }
    // With sub-properties a, b, c and `after` = b, indexOf gives 1 and the position is 2. An
    // unknown `after` gives -1 + 1 = 0, which the next test tells apart from null, the request for
    // the front.
    const int pos = after ? int(m_subItems.indexOf(after)) + 1 : 0;
    if (after && pos == 0)
        return; // `after` is not a sub-property
    m_subItems.insert(pos, property);
    property->m_parentItems.insert(this);
    // Sent last, so that receivers find the link in place at both ends.
    emit m_manager->propertyInserted(property, this, after);
}

void QtProperty::removeSubProperty(QtProperty* property)
{
    if (!m_subItems.removeOne(property))
        return;
    property->m_parentItems.remove(this);
    emit m_manager->propertyRemoved(property, this);
}

QVariant QtVariantProperty::value() const
{
    return propertyManager()->value(this);
}

void QtVariantProperty::setValue(const QVariant& value)
{
    propertyManager()->setValue(this, value);
}

QVariant QtVariantProperty::attributeValue(const QString& attribute) const
{
    return propertyManager()->attributeValue(this, attribute);
}

void QtVariantProperty::setAttribute(const QString& attribute, const QVariant& value)
{
    propertyManager()->setAttribute(this, attribute, value);
}

int QtVariantProperty::propertyType() const
{
    return propertyManager()->propertyType(this);
}
