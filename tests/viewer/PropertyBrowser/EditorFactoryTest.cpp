/*
 * Checks the path between a property and its editor in both directions. A property is made by the
 * manager, the factory builds a widget of the matching type for it, and edits in the widget arrive
 * as the property's value. The factory serves only managers registered with addPropertyManager, so
 * the fixture does this before a test asks for an editor.
 */
#include "PropertyBrowser/QtVariantEditorFactory.h"
#include "PropertyBrowser/QtVariantPropertyManager.h"
#include "PropertyBrowser/ValueButtonEditor.h"

#include "ScriptedDialogs.h"
#include "support/WaitFor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Members are destroyed in reverse order: the parent takes its editors with it while factory and
// manager still exist.
struct Fixture {
    QtVariantPropertyManager manager;
    QtVariantEditorFactory factory;
    QWidget parent;
    Fixture() { factory.addPropertyManager(&manager); }

    template <class Editor>
    Editor* editorFor(QtProperty* p)
    {
        // Null both when no editor was made and when it has another type, so one null check in the
        // test covers both.
        return qobject_cast<Editor*>(factory.createEditorFor(p, &parent));
    }
};

} // namespace

TEST(QtVariantEditorFactory, EditorsWriteIntoTheManagerAndFollowIt)
{
    Fixture f;
    QtVariantProperty* count = f.manager.addProperty(QMetaType::Int, "count");
    // Set before the editor is created, which must take over the limit.
    count->setAttribute("maximum", 50);
    auto* spin = f.editorFor<QSpinBox>(count);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->maximum(), 50);
    spin->setValue(12);
    EXPECT_EQ(count->value(), 12);
    // The other direction: a value set on the property reaches the open editor.
    count->setValue(30);
    EXPECT_EQ(spin->value(), 30);

    QtVariantProperty* ratio = f.manager.addProperty(QMetaType::Double, "ratio");
    auto* dspin = f.editorFor<QDoubleSpinBox>(ratio);
    ASSERT_NE(dspin, nullptr);
    dspin->setValue(1234.5);
    EXPECT_DOUBLE_EQ(ratio->value().toDouble(), 1234.5);
    // The text groups thousands with a space and shows two decimals, though 1234.5 needs one.
    EXPECT_EQ(dspin->text(), "1 234.50");

    QtVariantProperty* text = f.manager.addProperty(QMetaType::QString, "text");
    auto* edit = f.editorFor<QLineEdit>(text);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "ab");
    EXPECT_EQ(text->value(), "ab");

    QtVariantProperty* flag = f.manager.addProperty(QMetaType::Bool, "flag");
    auto* check = f.editorFor<QCheckBox>(flag);
    ASSERT_NE(check, nullptr);
    check->setChecked(true);
    EXPECT_TRUE(flag->value().toBool());

    QtVariantProperty* mode = f.manager.addProperty(QtVariantPropertyManager::enumTypeId(), "mode");
    mode->setAttribute("enumNames", QStringList{"one", "two"});
    auto* combo = f.editorFor<QComboBox>(mode);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    combo->setCurrentIndex(1);
    // A pick is applied once the drop-down's own handling has returned.
    EXPECT_EQ(mode->value(), 0);
    // The value changes later through the event loop, so the test waits for index 1 instead of
    // comparing at once.
    VX_EXPECT_WITHIN(15000, mode->value() == QVariant(1));
}

TEST(QtVariantEditorFactory, ColourAndFontComeFromTheirDialogs)
{
    Fixture f;
    ScriptedDialogs dialogs;
    QtVariantProperty* colour = f.manager.addProperty(QMetaType::QColor, "colour");
    auto* button = f.editorFor<ValueButtonEditor>(colour);
    ASSERT_NE(button, nullptr);
    // The scripted colour is still empty, which counts as a cancelled dialog and leaves the
    // property without a valid colour.
    button->chooseValue(); // cancelled
    EXPECT_FALSE(colour->value().value<QColor>().isValid());
    dialogs.color = QColor(10, 20, 30, 40);
    button->chooseValue();
    EXPECT_EQ(colour->value().value<QColor>(), QColor(10, 20, 30, 40));
    // Red, green and blue stand in brackets, the alpha value in parentheses.
    EXPECT_EQ(button->text(), "[10, 20, 30] (40)");

    QtVariantProperty* font = f.manager.addProperty(QMetaType::QFont, "font");
    auto* fontButton = f.editorFor<ValueButtonEditor>(font);
    ASSERT_NE(fontButton, nullptr);
    QFont chosen("Serif");
    chosen.setPointSize(17);
    dialogs.font = chosen;
    fontButton->chooseValue();
    EXPECT_EQ(font->value().value<QFont>().pointSize(), 17);
    // The cancelled colour, the accepted colour and the font: a cancelled run counts too.
    EXPECT_EQ(dialogs.runs, 3);
}

TEST(QtVariantEditorFactory, NoEditorForGroupsForeignManagersOrDestroyedProperties)
{
    Fixture f;
    EXPECT_EQ(f.factory.createEditorFor(f.manager.addProperty(QtVariantPropertyManager::groupTypeId(), "g"), &f.parent),
              nullptr);
    // This manager was not added to the factory, so its int property gets no editor although the
    // type has one.
    QtVariantPropertyManager other;
    EXPECT_EQ(f.factory.createEditorFor(other.addProperty(QMetaType::Int, "i"), &f.parent), nullptr);

    QtVariantProperty* count = f.manager.addProperty(QMetaType::Int, "count");
    auto* spin = f.editorFor<QSpinBox>(count);
    ASSERT_NE(spin, nullptr);
    // The editor outlives its property here and has to let go of it.
    delete count;
    spin->setValue(5); // writes nowhere
    // The group "g" is left; "i" belongs to the other manager.
    EXPECT_EQ(f.manager.properties().size(), 1);
}
