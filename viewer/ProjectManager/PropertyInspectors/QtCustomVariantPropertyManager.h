#pragma once
// The inspectors' property manager: the variant manager plus one value type, a list of LAS
// point classes. Its value is the class ids as decimal text separated by single blanks
// ("2 6"); attributes "single" (bool: exactly one class) and "range" (the ids that may be
// chosen, in the same form). Every value set is trimmed to the range; setting the range
// does not trim the value already stored. Other types behave as in the base. GUI thread only.
#include "PropertyBrowser/QtVariantPropertyManager.h"

#include <QMap>

struct ClassesPropertyType {};
Q_DECLARE_METATYPE(ClassesPropertyType)

class QtCustomVariantPropertyManager : public QtVariantPropertyManager {
    Q_OBJECT
public:
    QtCustomVariantPropertyManager() = default;

    // The type of class-list properties, registered as "ClassesPropertyType".
    static int classesTypeId();
    // The ids of `value` that are also in `range`, ascending, separated by single blanks.
    // A part that is not a number reads as class 0.
    static QString trimToRange(const QString& value, const QString& range);

    bool isPropertyTypeSupported(int propertyType) const override;
    QVariant value(const QtProperty* property) const override;
    QString valueText(const QtProperty* property) const override;
    QVariant attributeValue(const QtProperty* property, const QString& attribute) const override;

public slots:
    void setValue(QtProperty* property, const QVariant& value) override;
    void setAttribute(QtProperty* property, const QString& attribute, const QVariant& value) override;

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private:
    bool isClassList(const QtProperty* property) const { return values.contains(property); }

    QMap<const QtProperty*, QString> values;
    QMap<const QtProperty*, QMap<QString, QVariant>> attributes;
};
