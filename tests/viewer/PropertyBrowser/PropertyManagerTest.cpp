/*
 * Tests the manager without widgets: which types it accepts, how values become texts, and how
 * attributes limit them. Properties are created by addProperty, configured by setAttribute and
 * then given a value. Attributes and value act on each other, since a changed range or name list
 * also corrects the value already held. The manager lists its properties until they are deleted or
 * cleared.
 */
#include "PropertyBrowser/QtVariantPropertyManager.h"

#include <QColor>
#include <QFont>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
// Sets the attributes before the value, so that an enum index finds its names already there. The
// property stays in the manager; repeated calls simply add more with the same name.
QString textOf(QtVariantPropertyManager& m, int type, const QVariant& value,
               const QMap<QString, QVariant>& attributes = {})
{
    QtVariantProperty* p = m.addProperty(type, "p");
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        p->setAttribute(it.key(), it.value());
    p->setValue(value);
    return p->valueText();
}
} // namespace

TEST(QtVariantPropertyManager, SupportsTheInspectorsTypesOnly)
{
    QtVariantPropertyManager m;
    for (int t : {int(QMetaType::Int), int(QMetaType::Double), int(QMetaType::QString), int(QMetaType::Bool),
                  int(QMetaType::QColor), int(QMetaType::QFont), QtVariantPropertyManager::enumTypeId(),
                  QtVariantPropertyManager::groupTypeId()})
        EXPECT_NE(m.addProperty(t, "x"), nullptr) << t;
    // An unsupported type gives null and adds nothing, so the count below stays at the eight
    // created in the loop.
    EXPECT_EQ(m.addProperty(QMetaType::QDate, "date"), nullptr);
    EXPECT_EQ(m.properties().size(), 8);
    m.clear();
    EXPECT_TRUE(m.properties().isEmpty());
}

TEST(QtVariantPropertyManager, ShownTexts)
{
    QtVariantPropertyManager m;
    EXPECT_EQ(textOf(m, QMetaType::Int, 1234567), "1 234 567");
    EXPECT_EQ(textOf(m, QMetaType::Int, -1234), "-1 234");
    // Rounded to three decimals, 1234.5678 becomes 1234.568, and then the thousands are grouped.
    EXPECT_EQ(textOf(m, QMetaType::Double, 1234.5678, {{"decimals", 3}}), "1 234.568");
    EXPECT_EQ(textOf(m, QMetaType::QColor, QColor(1, 2, 3, 4)), "[1, 2, 3] (4)");
    // The value is an index from 0, so 1 shows the second name.
    EXPECT_EQ(textOf(m, QtVariantPropertyManager::enumTypeId(), 1, {{"enumNames", QStringList{"a", "b"}}}), "b");
    QFont f("Sans");
    f.setPointSize(13);
    EXPECT_EQ(textOf(m, QMetaType::QFont, f), "[Sans, 13]");
    EXPECT_EQ(textOf(m, QMetaType::QString, "text"), "text");
}

// Both signals write into one list, which shows their order as well as their number. They are
// connected after the range is set, so only the later calls are recorded.
TEST(QtVariantPropertyManager, ValuesAreConvertedKeptInRangeAndReportedOnChangeOnly)
{
    QtVariantPropertyManager m;
    QtVariantProperty* p = m.addProperty(QMetaType::Int, "count");
    p->setAttribute("minimum", 0);
    p->setAttribute("maximum", 10);
    QStringList order;
    QObject::connect(&m, &QtVariantPropertyManager::propertyChanged, [&] { order << "property"; });
    QObject::connect(&m, &QtVariantPropertyManager::valueChanged, [&] { order << "value"; });

    p->setValue("7"); // a text converts
    EXPECT_EQ(p->value(), 7);
    p->setValue(99);
    EXPECT_EQ(p->value(), 10);
    p->setValue(10); // unchanged
    // Two pairs for three calls: 7 and the 10 that 99 was cut to are changes, the second 10 is
    // not.
    EXPECT_EQ(order, (QStringList{"property", "value", "property", "value"}));

    p->setAttribute("maximum", 5); // the value follows the new range
    EXPECT_EQ(p->value(), 5);
}

TEST(QtVariantPropertyManager, EnumIgnoresIndexesOutsideItsNames)
{
    QtVariantPropertyManager m;
    QtVariantProperty* p = m.addProperty(QtVariantPropertyManager::enumTypeId(), "mode");
    // Without names there is no valid index, which -1 expresses; the first names move it to 0.
    EXPECT_EQ(p->value(), -1);
    p->setAttribute("enumNames", QStringList{"a", "b", "c"});
    EXPECT_EQ(p->value(), 0);
    p->setValue(2);
    // The names have indexes 0 to 2, so 3 is ignored and the 2 is kept, not cut to the range as an
    // int would be.
    p->setValue(3);
    EXPECT_EQ(p->value(), 2);
    p->setAttribute("enumNames", QStringList{"a"});
    // Index 2 no longer exists in the shorter list, so the value returns to the first name.
    EXPECT_EQ(p->value(), 0);
}

// Builds the chain group, inner, leaf and then tries to close it into a ring, which has to leave
// both lists unchanged.
TEST(QtVariantPropertyManager, SubPropertiesRefuseCyclesAndForgetDestroyedOnes)
{
    QtVariantPropertyManager m;
    QtVariantProperty* group = m.addProperty(QtVariantPropertyManager::groupTypeId(), "group");
    QtVariantProperty* inner = m.addProperty(QtVariantPropertyManager::groupTypeId(), "inner");
    QtVariantProperty* leaf = m.addProperty(QMetaType::Int, "leaf");
    group->addSubProperty(inner);
    inner->addSubProperty(leaf);
    inner->addSubProperty(group); // would be its own ancestor
    group->addSubProperty(group);
    EXPECT_EQ(inner->subProperties(), QList<QtProperty*>{leaf});
    EXPECT_EQ(group->subProperties(), QList<QtProperty*>{inner});

    QSignalSpy destroyed(&m, &QtVariantPropertyManager::propertyDestroyed);
    delete inner;
    EXPECT_TRUE(group->subProperties().isEmpty());
    EXPECT_EQ(destroyed.size(), 1);
    // Deleting a property does not delete its sub-properties: group and leaf remain.
    EXPECT_EQ(m.properties().size(), 2);
}
