/*
 * Checks the class-list property along its whole way, from the property manager through the editor
 * factory to the dialog where ids are picked. Value and range are strings of ids parted by blanks;
 * the manager trims a value by the range when it is set, and the dialog shows a row for each valid
 * id of the range. Clicking the widget's button runs the dialog, and an accepted new value goes
 * back through the widget to the property. ScriptedDialogs acts for the user: its onExec gets the
 * dialog and returns the result.
 */
#include "ProjectManager/PropertyInspectors/ClassesEditDialog.h"
#include "ProjectManager/PropertyInspectors/ClassesEditWidget.h"
#include "ProjectManager/PropertyInspectors/QtCustomVariantEditorFactory.h"
#include "ProjectManager/PropertyInspectors/QtCustomVariantPropertyManager.h"

#include "ScriptedDialogs.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// An empty range means that the attribute is not set.
struct TrimCase {
    const char* name;
    const char* value;
    const char* range;
    const char* stored;
};

class ClassListTrimming : public ::testing::TestWithParam<TrimCase> {};

QListWidget* listOf(QDialog& dialog)
{
    return dialog.findChild<QListWidget*>("listWidget");
}

} // namespace

TEST_P(ClassListTrimming, KeepsOnlyIdsOfTheRange)
{
    QtCustomVariantPropertyManager m;
    QtVariantProperty* p = m.addProperty(QtCustomVariantPropertyManager::classesTypeId(), "Classes");
    // The range is set before the value, because the trimming happens in setValue().
    if (*GetParam().range)
        p->setAttribute("range", GetParam().range);
    p->setValue(GetParam().value);
    EXPECT_EQ(p->value().toString(), GetParam().stored);
    EXPECT_EQ(p->valueText(), GetParam().stored);
}

// "3 1 3" is stored as a sorted set, "1 3". The "x 2" case has 0 in its range on purpose: a failed
// number conversion yields 0, so taking x for class 0 would store "0 2" and not "2".
INSTANTIATE_TEST_SUITE_P(All, ClassListTrimming,
    ::testing::Values(TrimCase{"DropsIdsOutsideRange", "1 2 99", "1 2 3", "1 2"},
                      TrimCase{"NothingLeft", "7", "1 2 3", ""},
                      TrimCase{"SortedWithoutRepeats", "3 1 3", "1 2 3", "1 3"},
                      TrimCase{"NotANumberIsNoClassZero", "x 2 2.5 0", "0 2", "0 2"},
                      TrimCase{"NotANumberIsNoClass", "x 2", "0 2", "2"},
                      TrimCase{"NotANumberDroppedOutsideRange", "x 2", "1 2", "2"},
                      TrimCase{"LooseBlanksInRange", "2  6 ", " 2  6 ", "2 6"},
                      TrimCase{"WithoutRangeAlwaysEmpty", "2 6", "", ""}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(QtCustomVariantPropertyManager, ClassListChangesAreReportedOnceAndRangeDoesNotRetrim)
{
    QtCustomVariantPropertyManager m;
    EXPECT_TRUE(m.isPropertyTypeSupported(QtCustomVariantPropertyManager::classesTypeId()));
    EXPECT_STREQ(QMetaType(QtCustomVariantPropertyManager::classesTypeId()).name(), "ClassesPropertyType");
    QtVariantProperty* p = m.addProperty(QtCustomVariantPropertyManager::classesTypeId(), "Classes");
    EXPECT_EQ(p->value(), QString());
    EXPECT_FALSE(p->attributeValue("single").isValid());
    p->setAttribute("range", "1 2 3");

    QSignalSpy values(&m, &QtVariantPropertyManager::valueChanged);
    QSignalSpy attributes(&m, &QtVariantPropertyManager::attributeChanged);
    p->setValue("1 2");
    // Sorted, this is "1 2" again, so nothing changed and no second signal is sent.
    p->setValue("2 1"); // the same set
    EXPECT_EQ(values.size(), 1);
    // Neither 1 nor 2 is in the new range, yet the stored value stays: a change of range trims
    // nothing by itself.
    p->setAttribute("range", "3");
    EXPECT_EQ(attributes.size(), 1);
    EXPECT_EQ(values.size(), 1);
    EXPECT_EQ(p->value(), "1 2");

    // Other types stay the base's.
    QtVariantProperty* i = m.addProperty(QMetaType::Int, "Int");
    i->setValue(5);
    EXPECT_EQ(i->value(), 5);
    p->setAttribute("single", true);
    delete p; // forgotten by the manager
    // The one left is the Int property, so deleting the other took it out of the manager.
    EXPECT_EQ(m.properties().size(), 1);
}

TEST(ClassesEditDialog, ChecksTheValueAmongTheRangeAndReturnsTheCheckedIds)
{
    ClassesEditDialog dialog(false);
    dialog.setRange(" 2  6 x 40 2.5 70000 ");  // parts that are no class code are no row (not class 0)
    QListWidget* list = listOf(dialog);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "2. Ground");
    EXPECT_EQ(list->item(1)->text(), "6. Building");
    // A code without a name of its own gets a general label made from its number.
    EXPECT_EQ(list->item(2)->text(), "40. Class 40");
    dialog.setValue("6 40 x");
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(dialog.getValue(), "6 40");
    list->item(0)->setCheckState(Qt::Checked);
    // Ids come back in the order of the rows, not in the order they were checked.
    EXPECT_EQ(dialog.getValue(), "2 6 40");
}

TEST(ClassesEditDialog, SingleClassPicksOneRow)
{
    ClassesEditDialog dialog(true);
    dialog.setRange("2 16");
    QListWidget* list = listOf(dialog);
    // With a single class the choice is the current row, so the rows have no check boxes.
    EXPECT_FALSE(list->item(0)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(list->item(1)->text(), "16. Wire-Structure Connector (Insulator)");
    EXPECT_EQ(dialog.getValue(), ""); // no current row
    dialog.setValue("16 2");
    // The value lists 16 first, but 2 is the earlier row of the range and wins.
    EXPECT_EQ(dialog.getValue(), "2"); // the first row of the value
}

TEST(ClassesEditWidget, AcceptedNewValueIsShownAndReportedCancelChangesNothing)
{
    ScriptedDialogs dialogs;
    ClassesEditWidget widget(false);
    widget.setRange("1 2 3");
    widget.setValue("1");
    QSignalSpy changed(&widget, &ClassesEditWidget::valueChanged);
    auto* button = widget.findChild<QPushButton*>("pushButton");
    ASSERT_NE(button, nullptr);

    // Checks another class and then cancels, so the change stays in the dialog.
    dialogs.onExec = [](QDialog& d) {
        listOf(d)->item(2)->setCheckState(Qt::Checked);
        return int(QDialog::Rejected);
    };
    button->click();
    EXPECT_EQ(widget.value(), "1");

    // Accepts without touching a row. The value is the same as before, so valueChanged must stay
    // silent.
    dialogs.onExec = [](QDialog& d) { return int(d.findChild<QListWidget*>() ? QDialog::Accepted : QDialog::Rejected); };
    button->click(); // accepted with the same value
    EXPECT_EQ(changed.size(), 0);

    dialogs.onExec = [](QDialog& d) {
        EXPECT_EQ(listOf(d)->item(0)->checkState(), Qt::Checked); // the shown value
        listOf(d)->item(2)->setCheckState(Qt::Checked);
        return int(QDialog::Accepted);
    };
    // Row 2 is class 3 of the range "1 2 3", so together with the shown 1 the result is "1 3".
    button->click();
    EXPECT_EQ(widget.value(), "1 3");
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toString(), "1 3");
}

TEST(QtCustomVariantEditorFactory, ClassListEditorWritesTrimmedValuesToItsProperty)
{
    QtCustomVariantPropertyManager m;
    QtCustomVariantEditorFactory factory;
    factory.addPropertyManager(&m);
    QWidget parent;
    QtVariantProperty* p = m.addProperty(QtCustomVariantPropertyManager::classesTypeId(), "Classes");
    // Range and single are set before the editor is created, which takes them over from the
    // property.
    p->setAttribute("range", "2 6");
    p->setAttribute("single", true);
    p->setValue("6");

    auto* editor = qobject_cast<ClassesEditWidget*>(factory.createEditorFor(p, &parent));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->value(), "6");
    ScriptedDialogs dialogs;
    dialogs.onExec = [](QDialog& d) {
        EXPECT_FALSE(listOf(d)->item(0)->flags() & Qt::ItemIsUserCheckable); // single
        listOf(d)->setCurrentRow(0);
        return int(QDialog::Accepted);
    };
    editor->findChild<QPushButton*>("pushButton")->click();
    // Row 0 of the range "2 6" is class 2. It reaches the property through the factory, without
    // help from the test.
    EXPECT_EQ(p->value(), "2");

    // Types other than the class list still get the editor of the base factory.
    EXPECT_NE(qobject_cast<QSpinBox*>(factory.createEditorFor(m.addProperty(QMetaType::Int, "i"), &parent)), nullptr);

    // The editor outlives its property here. A later click must not write through the deleted
    // pointer; the one property left is the Int made just above.
    delete p;
    dialogs.onExec = [](QDialog& d) {
        listOf(d)->setCurrentRow(1);
        return int(QDialog::Accepted);
    };
    editor->findChild<QPushButton*>("pushButton")->click(); // its property is gone: ignored
    EXPECT_EQ(m.properties().size(), 1);
}
