/*
 * Keeps a record of type, value and attributes for each property in m_data and answers the queries
 * from it. A new value goes through fitted(), which converts it and holds it in range, and then
 * store(), which writes it and signals. Attribute changes take the same path, because a new range
 * or list of names can move the value. The record has to exist before initializeProperty() runs
 * and is dropped only after uninitializeProperty(), so that overrides can read the type in both.
 */
#include "PropertyBrowser/QtVariantPropertyManager.h"

#include "Common/StringUtils.h"

#include <QColor>
#include <QFont>
#include <QPixmap>


namespace {
// Marker types that identify enumeration and group properties.
struct QtEnumPropertyType {};
struct QtGroupPropertyType {};
} // namespace
Q_DECLARE_METATYPE(QtEnumPropertyType)
Q_DECLARE_METATYPE(QtGroupPropertyType)

namespace {

const QString kMinimum = QStringLiteral("minimum");
const QString kMaximum = QStringLiteral("maximum");
const QString kDecimals = QStringLiteral("decimals");
const QString kEnumNames = QStringLiteral("enumNames");

// A bound that was never set leaves its side open. The maximum is applied last and wins over a
// larger minimum: 7 with minimum 10 and maximum 5 becomes 10, then 5.
template <typename T>
T clamped(T v, const QMap<QString, QVariant>& attributes)
{
    if (attributes.contains(kMinimum))
        v = std::max(v, attributes.value(kMinimum).value<T>());
    if (attributes.contains(kMaximum))
        v = std::min(v, attributes.value(kMaximum).value<T>());
    return v;
}

} // namespace

QtVariantPropertyManager::QtVariantPropertyManager(QObject* parent) : QObject(parent) {}

QtVariantPropertyManager::~QtVariantPropertyManager()
{
    // The subclass part is already gone here, so virtual calls reach this class's versions only. A
    // subclass that needs its own uninitializeProperty() to run must call clear() in its own
    // destructor.
    clear();
}

int QtVariantPropertyManager::enumTypeId()
{
    // The id is assigned at run time and is no constant, which is why the switches below test
    // enumerations and groups under default instead of in a case.
    return qMetaTypeId<QtEnumPropertyType>();
}

int QtVariantPropertyManager::groupTypeId()
{
    return qMetaTypeId<QtGroupPropertyType>();
}

void QtVariantPropertyManager::clear()
{
    // The first element is fetched anew each round, since an iterator held across the delete would
    // not survive the change to the set. The loop ends only if deleting a property takes it out of
    // m_properties, as forgetProperty() does.
    while (!m_properties.isEmpty())
        delete *m_properties.begin();
}

QtVariantProperty* QtVariantPropertyManager::addProperty(int propertyType, const QString& name)
{
    if (!isPropertyTypeSupported(propertyType))
        return nullptr;
    auto* property = new QtVariantProperty(this);
    property->m_name = name;
    // Stored before initializeProperty(), which picks the starting value by this type.
    m_data[property].type = propertyType;
    m_properties.insert(property);
    initializeProperty(property);
    return property;
}

bool QtVariantPropertyManager::isPropertyTypeSupported(int t) const
{
    return t == QMetaType::Int || t == QMetaType::Double || t == QMetaType::QString
           || t == QMetaType::Bool || t == QMetaType::QColor || t == QMetaType::QFont
           || t == enumTypeId() || t == groupTypeId();
}

int QtVariantPropertyManager::propertyType(const QtProperty* property) const
{
    // An unknown property yields a default record: type 0 here, an invalid value in value().
    return m_data.value(property).type;
}

QVariant QtVariantPropertyManager::value(const QtProperty* property) const
{
    return m_data.value(property).value;
}

QVariant QtVariantPropertyManager::attributeValue(const QtProperty* property, const QString& attribute) const
{
    return m_data.value(property).attributes.value(attribute);
}

QString QtVariantPropertyManager::valueText(const QtProperty* property) const
{
    const Data d = m_data.value(property);
    switch (d.type) {
    case QMetaType::Int: {
        // Widened to 64 bits because negating the smallest int, -2147483648, would overflow.
        const qint64 v = d.value.toInt();
        return v < 0 ? "-" + StringUtils::IntToMilions(-v) : StringUtils::IntToMilions(v);
    }
    case QMetaType::Double:
        return StringUtils::DoubleToMilions(d.value.toDouble(), d.attributes.value(kDecimals, 2).toInt());
    case QMetaType::QString:
        return d.value.toString();
    case QMetaType::Bool:
        return d.value.toBool() ? tr("True") : tr("False");
    case QMetaType::QColor: {
        const QColor c = d.value.value<QColor>();
        return QStringLiteral("[%1, %2, %3] (%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    }
    case QMetaType::QFont: {
        const QFont f = d.value.value<QFont>();
        return QStringLiteral("[%1, %2]").arg(f.family()).arg(f.pointSize());
    }
    default:
        // An index without a name, such as the initial -1, gives an empty text.
        if (d.type == enumTypeId())
            return d.attributes.value(kEnumNames).toStringList().value(d.value.toInt());
        return QString();
    }
}

QIcon QtVariantPropertyManager::valueIcon(const QtProperty* property) const
{
    const Data d = m_data.value(property);
    if (d.type != QMetaType::QColor)
        return QIcon();
    QPixmap swatch(16, 16);
    swatch.fill(d.value.value<QColor>());
    return QIcon(swatch);
}

QVariant QtVariantPropertyManager::fitted(const Data& d, const QVariant& v) const
{
    switch (d.type) {
    case QMetaType::Int:
        return clamped(v.toInt(), d.attributes);
    case QMetaType::Double:
        return clamped(v.toDouble(), d.attributes);
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QColor:
        return v.value<QColor>();
    case QMetaType::QFont:
        return v.value<QFont>();
    default:
        if (d.type == enumTypeId()) {
            const int i = v.toInt();
            const bool inRange = i >= 0 && i < d.attributes.value(kEnumNames).toStringList().size();
            // An index outside the names keeps the old value: with three names, 3 is refused and 2
            // accepted.
            return inRange ? QVariant(i) : d.value;
        }
        if (d.type == groupTypeId())
            return d.value;
        // Types added by subclasses pass unconverted and unchecked.
        return v;
    }
}

void QtVariantPropertyManager::setValue(QtProperty* property, const QVariant& value)
{
    auto it = m_data.constFind(property);
    if (it == m_data.constEnd())
        return;
    const QVariant v = fitted(*it, value);
    // Compared after fitting: at value 10 with maximum 10, setting 15 is fitted to 10 and signals
    // nothing.
    if (v == it->value)
        return;
    store(property, v);
}

void QtVariantPropertyManager::store(QtProperty* property, const QVariant& value)
{
    // Written before the signals, so that slots calling value() read the new one.
    m_data[property].value = value;
    emit propertyChanged(property);
    emit valueChanged(property, value);
}

void QtVariantPropertyManager::setAttribute(QtProperty* property, const QString& attribute,
                                            const QVariant& value)
{
    auto it = m_data.find(property);
    if (it == m_data.end() || it->attributes.value(attribute) == value)
        return;
    // Inserted before fitted() below, which must see the new bound.
    it->attributes.insert(attribute, value);
    emit attributeChanged(property, attribute, value);
    // Ranges and names may move the value; the shown text may change with them.
    QVariant v = fitted(*it, it->value);
    // fitted() would keep an index that the new names no longer cover, so it is chosen here. No
    // names give -1; with three names 2 stays, while 4 or the initial -1 becomes 0.
    if (it->type == enumTypeId() && attribute == kEnumNames) {
        const int n = int(value.toStringList().size());
        const int i = it->value.toInt();
        v = n == 0 ? -1 : (i >= 0 && i < n ? i : 0);
    }
    // store() emits propertyChanged itself. Otherwise it is emitted alone, since new decimals, for
    // instance, alter the text but not the value.
    if (v != it->value)
        store(property, v);
    else
        emit propertyChanged(property);
}

void QtVariantPropertyManager::initializeProperty(QtProperty* property)
{
    // Written directly rather than through store(), so a new property announces no change. Groups
    // keep an invalid value.
    Data& d = m_data[property];
    switch (d.type) {
    case QMetaType::Int: d.value = 0; break;
    case QMetaType::Double: d.value = 0.0; break;
    case QMetaType::QString: d.value = QString(); break;
    case QMetaType::Bool: d.value = false; break;
    case QMetaType::QColor: d.value = QColor(); break;
    case QMetaType::QFont: d.value = QFont(); break;
    default:
        if (d.type == enumTypeId())
            d.value = -1; // no names yet
        break;
    }
}

void QtVariantPropertyManager::uninitializeProperty(QtProperty*) {}

void QtVariantPropertyManager::forgetProperty(QtProperty* property)
{
    // Runs while the record still exists. The signal comes after its removal, so slots can no
    // longer look up the type or value.
    uninitializeProperty(property);
    m_properties.remove(property);
    m_data.remove(property);
    emit propertyDestroyed(property);
}
