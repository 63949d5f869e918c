/*
 * Checks how the browser mirrors properties as rows of a tree widget. Adding a property creates a
 * browser item with a tree row, sub-properties become child rows, and later changes in a manager
 * update or remove those rows. One property can have several items, one for each place it is
 * shown. Whether a row can be edited depends on its manager having a factory in this browser.
 */
#include "PropertyBrowser/QtTreePropertyBrowser.h"
#include "PropertyBrowser/QtVariantEditorFactory.h"
#include "PropertyBrowser/QtVariantPropertyManager.h"

#include <QHeaderView>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The browser is declared last and so destroyed first, while the managers and the factory it uses
// still exist.
struct Fixture {
    QtVariantPropertyManager editable;
    QtVariantPropertyManager constant;
    QtVariantEditorFactory factory;
    QtTreePropertyBrowser browser;

    // Only the first manager gets a factory; that alone makes the properties of the other one
    // read-only.
    Fixture() { browser.setFactoryForManager(&editable, &factory); }

    // Looks at the first item only, so use it for a property that is shown, and in one place.
    QTreeWidgetItem* treeItemOf(QtProperty* p) { return browser.treeItem(browser.items(p).value(0)); }
};

} // namespace

TEST(QtTreePropertyBrowser, ShowsGroupsOfBothManagersWithTheirValues)
{
    Fixture f;
    QtVariantProperty* group = f.editable.addProperty(QtVariantPropertyManager::groupTypeId(), "Group");
    QtVariantProperty* count = f.constant.addProperty(QMetaType::Int, "Count");
    QtVariantProperty* name = f.editable.addProperty(QMetaType::QString, "Name");
    group->addSubProperty(count);
    count->setValue(1500);

    QtBrowserItem* top = f.browser.addProperty(group);
    // Adding it again returns the existing item and creates no second row.
    EXPECT_EQ(f.browser.addProperty(group), top); // once at the top level
    ASSERT_EQ(top->children().size(), 1);
    EXPECT_EQ(top->children()[0]->property(), count);
    // Column 1 holds the value as text, here set before the property was shown.
    EXPECT_EQ(f.treeItemOf(count)->text(1), "1 500");
    EXPECT_TRUE(f.browser.isExpanded(top));

    // Added to a shown group later: it appears below each item of the group.
    group->addSubProperty(name);
    ASSERT_EQ(top->children().size(), 2);
    name->setValue("abc");
    EXPECT_EQ(f.treeItemOf(name)->text(1), "abc");

    EXPECT_TRUE(f.browser.isEditable(name));
    EXPECT_FALSE(f.browser.isEditable(count)); // the read-only manager has no factory
    // The row itself must also lack the editable flag, so that the tree widget opens no editor by
    // its own means.
    EXPECT_FALSE(f.treeItemOf(count)->flags() & Qt::ItemIsEditable);

    // Takes the property out of the group without deleting it: its items go, the other child
    // stays.
    group->removeSubProperty(name);
    EXPECT_EQ(top->children().size(), 1);
    EXPECT_TRUE(f.browser.items(name).isEmpty());
}

// Shows one property in two places and then clears the managers one after the other, which must
// remove the rows in both places.
TEST(QtTreePropertyBrowser, DestroyedPropertiesAndClearedManagersLeaveNoItems)
{
    Fixture f;
    QtVariantProperty* group = f.editable.addProperty(QtVariantPropertyManager::groupTypeId(), "Group");
    QtVariantProperty* value = f.constant.addProperty(QMetaType::Double, "Value");
    group->addSubProperty(value);
    f.browser.addProperty(group);
    f.browser.addProperty(value); // also at the top level
    // Two items, one below the group and one at the top level; the top level has two rows as well,
    // the group and the value.
    EXPECT_EQ(f.browser.items(value).size(), 2);
    EXPECT_EQ(f.browser.treeWidget()->topLevelItemCount(), 2);

    f.constant.clear();
    EXPECT_TRUE(f.browser.items(value).isEmpty());
    EXPECT_EQ(f.browser.treeWidget()->topLevelItemCount(), 1);
    // The group belongs to the other manager and stays, now without a child.
    EXPECT_EQ(f.browser.treeWidget()->topLevelItem(0)->childCount(), 0);
    f.editable.clear();
    EXPECT_TRUE(f.browser.topLevelItems().isEmpty());
    EXPECT_EQ(f.browser.treeWidget()->topLevelItemCount(), 0);
}

TEST(QtTreePropertyBrowser, NameColumnWidthExpansionAndResizeMode)
{
    Fixture f;
    // Set before the width, because an interactive section keeps a size given by code, while a
    // stretched one is sized by the header.
    f.browser.setResizeMode(QtTreePropertyBrowser::Interactive);
    EXPECT_EQ(f.browser.treeWidget()->header()->sectionResizeMode(0), QHeaderView::Interactive);
    f.browser.setDefaultPropertyWidth(123);
    EXPECT_EQ(f.browser.defaultPropertyWidth(), 123);
    EXPECT_EQ(f.browser.treeWidget()->header()->sectionSize(0), 123);

    QtVariantProperty* group = f.editable.addProperty(QtVariantPropertyManager::groupTypeId(), "Group");
    // The group needs a child so that there is something to collapse.
    group->addSubProperty(f.editable.addProperty(QMetaType::Int, "A"));
    QtBrowserItem* item = f.browser.addProperty(group);
    f.browser.setExpanded(item, false);
    EXPECT_FALSE(f.browser.isExpanded(item));
}

// Making a row current is enough to open its editor, provided its manager has a factory.
TEST(QtTreePropertyBrowser, CurrentEditableRowOpensItsEditor)
{
    Fixture f;
    QtVariantProperty* count = f.editable.addProperty(QMetaType::Int, "Count");
    QtVariantProperty* fixed = f.constant.addProperty(QMetaType::Int, "Fixed");
    f.browser.addProperty(fixed);
    QtBrowserItem* item = f.browser.addProperty(count);
    f.browser.show();

    // The read-only row comes first, so the absence of a spin box is checked before one has been
    // opened.
    f.browser.setCurrentItem(f.browser.topLevelItem(fixed));
    EXPECT_EQ(f.browser.treeWidget()->findChild<QSpinBox*>(), nullptr);
    f.browser.setCurrentItem(item);
    EXPECT_EQ(f.browser.currentItem(), item);
    // findChild searches the whole subtree, so the test need not know which widget inside the tree
    // holds the editor.
    auto* editor = f.browser.treeWidget()->findChild<QSpinBox*>();
    ASSERT_NE(editor, nullptr);
    editor->setValue(42);
    EXPECT_EQ(count->value(), 42);
}
