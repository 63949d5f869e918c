/*
 * Stores class lists in two maps of its own and hands other types to the base manager. A property
 * counts as a class list while it has an entry in values, which initializeProperty adds and
 * uninitializeProperty removes; the overrides for values and attributes branch on that. Set the
 * range attribute before the value, because setValue trims against the range stored at that
 * moment.
 */
#include "ProjectManager/PropertyInspectors/QtCustomVariantPropertyManager.h"

#include "fileio/NumberText.h"

#include <QStringList>

#include <set>

namespace {
// The set sorts the ids and drops repeats, so "6 2 2" yields 2 and 6.
std::set<int> idsOf(const QString& text)
{
    std::set<int> ids;
    // A part that is no class code (a word, a fraction) is none, never class 0.
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (const auto id = NumberText::wholeNumber(part.toStdString(), 0, 65535))
            ids.insert(int(*id));
    return ids;
}
} // namespace

int QtCustomVariantPropertyManager::classesTypeId()
{
    // The static runs the registration once; later calls return the same id.
    static const int id = qRegisterMetaType<ClassesPropertyType>("ClassesPropertyType");
    return id;
}

// With value "6 2 9" and range "2 3 6" the result is "2 6"; an empty range keeps nothing.
QString QtCustomVariantPropertyManager::trimToRange(const QString& value, const QString& range)
{
    const std::set<int> allowed = idsOf(range);
    QStringList kept;
    for (int id : idsOf(value))
        if (allowed.count(id))
            kept << QString::number(id);
    return kept.join(QLatin1Char(' '));
}

bool QtCustomVariantPropertyManager::isPropertyTypeSupported(int propertyType) const
{
    return propertyType == classesTypeId() || QtVariantPropertyManager::isPropertyTypeSupported(propertyType);
}

QVariant QtCustomVariantPropertyManager::value(const QtProperty* property) const
{
    return isClassList(property) ? QVariant(values.value(property)) : QtVariantPropertyManager::value(property);
}

QString QtCustomVariantPropertyManager::valueText(const QtProperty* property) const
{
    return isClassList(property) ? values.value(property) : QtVariantPropertyManager::valueText(property);
}

QVariant QtCustomVariantPropertyManager::attributeValue(const QtProperty* property,
                                                        const QString& attribute) const
{
    if (!isClassList(property))
        return QtVariantPropertyManager::attributeValue(property, attribute);
    return attributes.value(property).value(attribute);
}

void QtCustomVariantPropertyManager::setValue(QtProperty* property, const QVariant& value)
{
    if (!isClassList(property)) {
        QtVariantPropertyManager::setValue(property, value);
        return;
    }
    const QString text = trimToRange(value.toString(), attributes.value(property).value("range").toString());
    // The trimmed text is compared, so setting "6 2" over a stored "2 6" emits nothing when the
    // range allows both. Without a range attribute the trimmed text is empty.
    if (values.value(property) == text)
        return;
    values[property] = text;
    emit propertyChanged(property);
    emit valueChanged(property, text);
}

void QtCustomVariantPropertyManager::setAttribute(QtProperty* property, const QString& attribute,
                                                  const QVariant& value)
{
    if (!isClassList(property)) {
        QtVariantPropertyManager::setAttribute(property, attribute, value);
        return;
    }
    attributes[property][attribute] = value;
    emit attributeChanged(property, attribute, value);
}

void QtCustomVariantPropertyManager::initializeProperty(QtProperty* property)
{
    // The entry is the mark isClassList() looks for, so it is made even though the text is empty.
    // The type has to be asked here because the mark does not exist yet.
    if (propertyType(property) == classesTypeId())
        values[property] = QString();
    QtVariantPropertyManager::initializeProperty(property);
}

void QtCustomVariantPropertyManager::uninitializeProperty(QtProperty* property)
{
    values.remove(property);
    attributes.remove(property);
    QtVariantPropertyManager::uninitializeProperty(property);
}
