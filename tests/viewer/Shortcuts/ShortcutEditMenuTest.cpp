// The edit dialog: lists of categories, commands and parameters, and the refusals of a key
// holding "|", a key or command already bound, and an empty key.
#include "../Commands/FakeCommandTargets.h"
#include "Commands/CmdCamera.h"
#include "Commands/CmdClassOn.h"
#include "Commands/CmdIndex.h"
#include "Commands/CmdMoveView.h"
#include "Commands/CmdPlacePointMarker.h"
#include "Commands/CmdSplitViewVertical.h"
#include "ScriptedShortcutPrompts.h"
#include "Shortcuts/CmdShortcut.h"
#include "Shortcuts/IHotKeyRegistry.h"
#include "Shortcuts/ShortcutEditMenu.h"
#include "Shortcuts/ShortcutLineEdit.h"
#include "Widgets/NumberFieldMark.h"
#include "support/TypedText.h"
#include "support/UsersQLocale.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Stands in for the window's registry with six commands and a list of bound keys that a test fills
// in before it opens the dialog. A bound entry is the key paired with the command, followed by a
// bar and the parameter if there is one, as in "View.Camera|Manager".
class FakeRegistry : public IHotKeyRegistry {
public:
    // The commands are added out of alphabetical order on purpose to the test: the lists expected
    // from the dialog are sorted by name.
    FakeRegistry()
    {
        functions << new CmdShortcut(std::make_shared<CmdIndex>()) << new CmdShortcut(std::make_shared<CmdCamera>())
                  << new CmdShortcut(std::make_shared<CmdPlacePointMarker>())
                  << new CmdShortcut(std::make_shared<CmdSplitViewVertical>())
                  << new CmdShortcut(std::make_shared<CmdMoveView>()) << new CmdShortcut(std::make_shared<CmdClassOn>());
    }
    // The registry owns the shortcuts; getFunctions hands out bare pointers, so a dialog must not
    // outlive it.
    ~FakeRegistry() override { qDeleteAll(functions); }
    QList<QPair<QString, QString>> getCurrentHotKeys() const override { return keys; }
    QMap<CmdCategory, QString> getCategoriesMap() const override
    {
        return {{Cmd_All, "All"}, {Cmd_Markers, "Markers"}, {Cmd_View, "View"}, {Cmd_Tools, "Tools"}};
    }
    QList<CmdShortcut*> getFunctions() const override { return functions; }

    QList<QPair<QString, QString>> keys;
    QList<CmdShortcut*> functions;
};

// sendEvent delivers the key at once and straight to the widget, so the result can be checked on
// return and the dialog needs neither to be shown nor to have the focus.
void press(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &event);
}

QStringList items(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Dialogs are locals of the tests and are given the registry and the prompts, so these members
// outlive them.
class ShortcutEditMenuTest : public ::testing::Test {
protected:
    FakeCommandTargets targets;
    FakeRegistry registry;
    ScriptedShortcutPrompts prompts;
};

} // namespace

// Choosing a category narrows the commands, and choosing a command decides how its parameter is
// entered: from a box of fixed choices or as free text with a hint.
TEST_F(ShortcutEditMenuTest, ListsCategoriesCommandsAndParameters)
{
    ShortcutEditMenu dialog(registry, prompts);
    EXPECT_EQ(dialog.windowTitle(), "Add hot key");
    EXPECT_EQ(dialog.size(), QSize(301, 274));
    EXPECT_EQ(items(dialog.categoriesBox()), QStringList({"All", "Markers", "Tools", "View"}));
    EXPECT_EQ(items(dialog.functionsBox()), QStringList({"Markers.Point", "Tools.Help", "View.Camera", "View.ClassOn",
                                                         "View.Move", "View.SplitV"}));

    dialog.setCategory("View");
    EXPECT_EQ(items(dialog.functionsBox()), QStringList({"View.Camera", "View.ClassOn", "View.Move", "View.SplitV"}));
    dialog.setFunction("View.Camera");
    // The dialog is never shown, so isVisible would be false for both fields. isHidden tells which
    // one the dialog itself has put away.
    EXPECT_FALSE(dialog.paramsBox()->isHidden());
    EXPECT_TRUE(dialog.paramsText()->isHidden());
    EXPECT_EQ(items(dialog.paramsBox()), QStringList({"Manager", "Define camera"}));
    dialog.setParameter("Define camera");
    EXPECT_EQ(dialog.getParameter(), "Define camera");

    dialog.setCategory("Markers");
    dialog.setFunction("Markers.Point");
    EXPECT_TRUE(dialog.paramsBox()->isHidden());
    EXPECT_FALSE(dialog.paramsText()->isHidden());
    EXPECT_EQ(dialog.hintLabel()->text(), "Markername;GroupName");
    dialog.setParameter("a|b");  // a typed parameter is taken as it is
    EXPECT_EQ(dialog.getParameter(), "a|b");

    dialog.setCategory("Nothing");  // no such category: every command
    EXPECT_EQ(dialog.categoriesBox()->currentIndex(), -1);
    EXPECT_EQ(dialog.functionsBox()->count(), 6);
}

// A refused key leaves the field empty. Messages are recorded as "title|text", and the bound
// command is shown with its parameter in brackets, which stay empty for Tools.Help.
TEST_F(ShortcutEditMenuTest, RefusesTheBarSymbolAndKeysInUse)
{
    registry.keys = {{"F5", "Tools.Help"}, {"F6", "View.Camera|Manager"}};
    ShortcutEditMenu dialog(registry, prompts);
    press(dialog.keyField(), Qt::Key_Bar, Qt::ShiftModifier, "|");
    EXPECT_EQ(prompts.messages, QStringList({"Invalid symbol|Cannot use \"|\" symbol."}));
    EXPECT_EQ(dialog.getShortcut(), "");
    prompts.messages.clear();
    press(dialog.keyField(), Qt::Key_F6);
    EXPECT_EQ(prompts.messages,
              QStringList({"Duplicate Hot Key|Hot Key \"F6\" already in use for View.Camera(Manager)."}));
    EXPECT_EQ(dialog.getShortcut(), "");
    prompts.messages.clear();
    press(dialog.keyField(), Qt::Key_F5);
    EXPECT_EQ(prompts.messages, QStringList({"Duplicate Hot Key|Hot Key \"F5\" already in use for Tools.Help()."}));
}

TEST_F(ShortcutEditMenuTest, RowsWithoutAKeyAreNoDuplicates)
{
    // A layout line whose key did not parse gives a row with an empty key: clearing the
    // field must not report it again and again.
    registry.keys = {{"", "Tools.Help"}, {"F6", "View.SplitV"}};
    ShortcutEditMenu dialog(registry, prompts);
    press(dialog.keyField(), Qt::Key_F6);
    EXPECT_EQ(prompts.messages.size(), 1);
    // The keyless row names Tools.Help as well. Accepting F7 for that command must still work, so
    // such a row blocks neither a key nor a command.
    dialog.setFunction("Tools.Help");
    dialog.setShortcut("F7");
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Accepting is refused twice before it succeeds, and after a refusal the result stays Rejected.
// The key is checked for being empty first: the command is already a duplicate in the first
// attempt, but only the missing key is reported.
TEST_F(ShortcutEditMenuTest, AcceptingNeedsAKeyAndAnUnboundCommand)
{
    registry.keys = {{"F5", "View.Camera|Manager"}};
    ShortcutEditMenu dialog(registry, prompts);
    dialog.setCategory("View");
    dialog.setFunction("View.Camera");
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(prompts.messages, QStringList({"Hot Key required|Hot Key cannot be empty."}));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    prompts.messages.clear();
    dialog.setShortcut("F9");
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(prompts.messages,
              QStringList({"Duplicate function|Selected function View.Camera(Manager) already in use for \"F5\" hotkey."}));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // A command counts as bound together with its parameter, so View.Camera is free again once
    // Manager is replaced by another choice.
    dialog.setParameter("Define camera");
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ShortcutEditMenuTest, AnEditedHotKeyIsNoDuplicateOfItself)
{
    registry.keys = {{"F5", "View.Camera|Manager"}, {"F6", "Tools.Help"}};
    ShortcutEditMenu dialog(registry, prompts);
    // Names the row being edited, so that neither its key nor its command with parameter is
    // reported as taken when left unchanged.
    dialog.setEditedEntry("F5", "View.Camera", "Manager");
    dialog.setShortcut("F5");
    dialog.setCategory("View");
    dialog.setFunction("View.Camera");
    dialog.setParameter("Manager");
    press(dialog.keyField(), Qt::Key_F5);
    EXPECT_TRUE(prompts.messages.isEmpty());
    dialog.done(QDialog::Accepted);
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The other rows still count.
    press(dialog.keyField(), Qt::Key_F6);
    EXPECT_EQ(prompts.messages.size(), 1);
}

// 0x0118 is the code point of Ę, which Right Alt with E types; the stored shortcut has to name the
// plain E.
TEST_F(ShortcutEditMenuTest, PolishLettersAreShownAsTheirBaseLetters)
{
    registry.keys = {{"Ctrl+Alt+E", "Tools.Help"}};
    ShortcutEditMenu dialog(registry, prompts);
    // Right Alt with E on a Polish keyboard: checked as typed, then shown corrected.
    press(dialog.keyField(), 0x0118, Qt::ControlModifier | Qt::AltModifier, QString(QChar(0x0118)));
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(dialog.getShortcut(), "Ctrl+Alt+E");
}

// A parameter typed in the desktop's own form is kept in the form the command reads when it
// runs; one whose number is none, or out of its range, is refused at the field, naming it
// (the command ran with 0 in its place).
namespace {

// One text typed into the parameter field under a given desktop locale, with the form to be
// stored. For a refused text, the last field holds the beginning of the expected tooltip; it stays
// empty for an accepted one.
struct TypedParameter {
    const char* name;
    QLocale locale;
    const char* function;
    const char* typed;  // UTF-8
    const char* stored; // nullptr: refused
    const char* why;
};

// Digits and decimal signs of the locale are turned into plain ones: 12,5 typed in Polish is
// stored as 12.5, and full-width digits become 50. The German 1.500 could mean 1500 or 1.5, so it
// is refused rather than guessed. In a class list the comma parts the codes and is no decimal
// sign, so 2,7 stays two classes.
const TypedParameter kTypedParameters[] = {
    {"DistancePolish", QLocale(QLocale::Polish, QLocale::Poland), "View.Move", "1;U;12,5", "1;U;12.5", ""},
    {"DistanceEgyptian", QLocale(QLocale::Arabic, QLocale::Egypt), "View.Move", "\u0662;D;\u0662\u0665\u066b\u0665",
     "2;D;25.5", ""},
    {"DistanceJapanese", QLocale(QLocale::Japanese, QLocale::Japan), "View.Move", "1;L;\uff15\uff10", "1;L;50", ""},
    {"DistanceWord", QLocale(QLocale::English, QLocale::UnitedStates), "View.Move", "1;U;far", nullptr,
     "\u201cfar\u201d is not a number."},
    {"DistanceTwoWaysGerman", QLocale(QLocale::German, QLocale::Germany), "View.Move", "1;U;1.500", nullptr,
     "\u201c1.500\u201d is read two ways"},
    {"NoSuchView", QLocale(QLocale::French, QLocale::France), "View.Move", "5;U;10", nullptr,
     "\u201c5\u201d is out of range: the value lies from 1 to 4."},
    {"ClassesFullWidth", QLocale(QLocale::Japanese, QLocale::Japan), "View.ClassOn", "1,2;C;\uff12,\uff17",
     "1,2;C;2,7", ""},
    {"ClassBeyondCodes", QLocale(QLocale::English, QLocale::UnitedStates), "View.ClassOn", "1;C;70000", nullptr,
     "\u201c70000\u201d is out of range: the value lies from 0 to 65 535."},
    {"ClassAFraction", QLocale(QLocale::English, QLocale::UnitedStates), "View.ClassOn", "1;C;2.5", nullptr,
     "\u201c2.5\u201d is not a whole number."},
};

// Adds the parameter to the dialog fixture, which is already a Test and so cannot be combined with
// TestWithParam.
class TypedParameters : public ShortcutEditMenuTest, public ::testing::WithParamInterface<TypedParameter> {};

} // namespace

// An accepted text is rewritten only in what getParameter returns after the dialog is accepted. A
// refused one keeps the dialog open for correction, marks the field and leaves the typed text in
// it.
TEST_P(TypedParameters, AreStoredInTheCommandsFormOrRefusedAtTheField)
{
    const TypedParameter& t = GetParam();
    // Set up before the dialog is built and kept until the test ends, so that building, typing and
    // accepting run under the same locale.
    const vxtest::UsersQLocale users(t.locale);
    ShortcutEditMenu dialog(registry, prompts);
    dialog.setCategory("View");
    dialog.setFunction(t.function);
    dialog.setShortcut("F9");
    QLineEdit* field = dialog.paramsText();
    ASSERT_FALSE(field->isHidden());
    field->setFocus(Qt::OtherFocusReason);
    vxtest::typeText(field, QString::fromUtf8(t.typed));
    // Makes sure that the field took the whole text. If characters were lost while typing, the
    // checks below would judge another input.
    ASSERT_EQ(field->text(), QString::fromUtf8(t.typed));
    dialog.done(QDialog::Accepted);
    if (t.stored) {
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.getParameter(), t.stored);
        EXPECT_FALSE(NumberFieldMark::isRefused(field));
        return;
    }
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(NumberFieldMark::isRefused(field));
    // Only the beginning is compared, so the tooltip may go on after the reason, as it does for
    // the number that reads two ways.
    EXPECT_TRUE(field->toolTip().startsWith(QString::fromUtf8(t.why))) << field->toolTip().toStdString();
    EXPECT_EQ(field->text(), QString::fromUtf8(t.typed)) << "kept, to be mended";
}

INSTANTIATE_TEST_SUITE_P(Desktops, TypedParameters, ::testing::ValuesIn(kTypedParameters),
                         [](const auto& i) { return std::string(i.param.name); });
