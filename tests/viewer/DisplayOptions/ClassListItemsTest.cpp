// The class items of the display-mode dock: only classes present and within the class
// table, ascending, one leading blank for a single digit, each item with its own number.
#include "DisplayOptions/ClassListItems.h"

#include <gtest/gtest.h>

namespace {
classificationColorEntries table(const QStringList& names)
{
    classificationColorEntries t;
    for (int i = 0; i < names.size(); ++i)
        t.Add(classificationColorEntry(names[i], i, rgb8(i, 2 * i, 3 * i), true));
    return t;
}
} // namespace

TEST(ClassListItems, TextsOrderAndRange)
{
    QStringList names;
    for (int i = 0; i < 13; ++i)
        names << QStringLiteral("C%1").arg(i);
    names[2] = "Ground";
    const QList<ClassListItem> items = classListItems({12, 2, -1, 2, 13, 40}, table(names));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].text, " 2 :: Ground");
    EXPECT_EQ(items[0].classNo, 2);
    EXPECT_EQ(items[1].text, "12 :: C12");
    EXPECT_EQ(items[1].classNo, 12);
}

TEST(ClassListItems, TwoClassesOfOneNameKeepTheirOwnNumbers)
{
    const classificationColorEntries t = table({"Unused", "Vegetation", "Vegetation"});
    const QList<ClassListItem> items = classListItems({1, 2}, t);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].classNo, 1);
    EXPECT_EQ(items[1].classNo, 2);
    EXPECT_EQ(t.getClassIdFromName("Vegetation"), 2) << "the name alone would give the other class";

    rgb8 c;
    ASSERT_TRUE(classColor(t, 1, c));
    EXPECT_EQ(int(c.getG()), 2);
    EXPECT_FALSE(classColor(t, 7, c));
}
