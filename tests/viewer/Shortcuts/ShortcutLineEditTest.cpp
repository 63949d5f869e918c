// Key capture: one combination at a time, Shift dropped for symbols, Escape and lone
// modifiers empty the field.
#include "Shortcuts/ShortcutLineEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// sendEvent() delivers the event before it returns, so the field already holds its new text on the
// next line of a test, and the event can live on the stack. The field needs neither focus nor a
// shown window.
void press(QWidget& w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&w, &event);
}

} // namespace

TEST(ShortcutLineEdit, CapturesOneCombinationAtATime)
{
    ShortcutLineEdit field;
    QSignalSpy changed(&field, &ShortcutLineEdit::contentsChanged);
    // Ctrl with a letter types a control character, here 5 for E, the fifth letter. The captured
    // name has to come from the key code and not from this text.
    press(field, Qt::Key_E, Qt::ControlModifier, QString(QChar(5)));
    EXPECT_EQ(field.text(), "Ctrl+E");
    press(field, Qt::Key_F5);
    EXPECT_EQ(field.text(), "F5");
    EXPECT_EQ(field.getKeySequence(), QKeySequence(Qt::Key_F5));
    // Return is a key like any other.
    press(field, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(field.text(), "Return");
    EXPECT_GE(changed.size(), 4);
}

TEST(ShortcutLineEdit, ShiftIsDroppedForSymbolsItTypes)
{
    struct Case {
        int key;
        QString text;
        const char* captured;
    };
    // Key_Exclam already stands for the shifted symbol, so "Shift+!" would name Shift twice. A
    // letter, Space, a function key and a digit that still types "1" keep their Shift.
    const Case cases[] = {{Qt::Key_Exclam, "!", "!"}, {Qt::Key_A, "A", "Shift+A"}, {Qt::Key_1, "1", "Shift+1"},
                          {Qt::Key_Space, " ", "Shift+Space"}, {Qt::Key_F2, "", "Shift+F2"}};
    for (const Case& c : cases) {
        ShortcutLineEdit field;
        press(field, c.key, Qt::ShiftModifier, c.text);
        EXPECT_EQ(field.text(), c.captured);
    }
}

TEST(ShortcutLineEdit, ModifierEscapeAndBackspaceEmptyTheField)
{
    for (int key : {int(Qt::Key_Control), int(Qt::Key_Shift), int(Qt::Key_Alt), int(Qt::Key_Meta),
                    int(Qt::Key_Escape), int(Qt::Key_Backspace)}) {
        ShortcutLineEdit field;
        press(field, Qt::Key_F5);
        // The event is built here and not in press() because its accepted flag is read afterwards.
        // An ignored key press goes on to the parent widget, and Escape there would close a
        // QDialog.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&field, &event);
        EXPECT_TRUE(event.isAccepted());
        EXPECT_EQ(field.text(), "") << key;
        EXPECT_EQ(field.getKeySequence(), QKeySequence());
    }
}

TEST(ShortcutLineEdit, SetContentsAndBackspace)
{
    ShortcutLineEdit field;
    QSignalSpy changed(&field, &ShortcutLineEdit::contentsChanged);
    field.setContents(QKeySequence("Ctrl+A, B"));
    EXPECT_EQ(field.text(), "Ctrl+A, B");
    EXPECT_EQ(changed.size(), 2);
    field.setContents(QKeySequence("Ctrl+A, B"));  // the same text: nothing happens
    EXPECT_EQ(changed.size(), 2);
    // One combination goes, not one character: "Ctrl+A, B" becomes "Ctrl+A".
    field.backspace();
    EXPECT_EQ(field.text(), "Ctrl+A");
}
