/*
 * Holds the captured combination as a list of integer codes, each a Qt key joined with its
 * modifier bits, and derives the shown text from that list. A key press appends its code directly,
 * while setContents and backspace rebuild list and text from a whole sequence. Changes are
 * announced through contentsChanged.
 */
#include "Shortcuts/ShortcutLineEdit.h"

#include <QKeyEvent>

ShortcutLineEdit::ShortcutLineEdit(QWidget* parent) : QLineEdit(parent)
{
    clear();
}

QKeySequence ShortcutLineEdit::getKeySequence() const
{
    return QKeySequence(keys.value(0, 0), keys.value(1, 0), keys.value(2, 0), keys.value(3, 0));
}

void ShortcutLineEdit::clear()
{
    keys.clear();
    QLineEdit::clear();
    emit contentsChanged();
}

void ShortcutLineEdit::backspace()
{
    if (keys.isEmpty())
        return;
    keys.removeLast();
    setContents(getKeySequence());
}

void ShortcutLineEdit::setContents(QKeySequence ks)
{
    // The shown text stands for the sequence held, so an equal one returns without a signal.
    // Otherwise contentsChanged is sent twice, by clear() and at the end.
    if (ks.toString(QKeySequence::NativeText) == text())
        return;
    clear();
    for (int i = 0; i < ks.count(); ++i)
        keys.append(ks[i].toCombined());
    setText(ks.toString(QKeySequence::NativeText));
    emit contentsChanged();
}

int ShortcutLineEdit::getModifiers(Qt::KeyboardModifiers state, const QString& text)
{
    int result = 0;
    // A symbol that needs Shift to be typed is the symbol alone: Shift+1 is "!".
    if (state & Qt::ShiftModifier) {
        const QChar first = text.isEmpty() ? QChar() : text.at(0);
        // With "!" none of these tests holds and Shift is dropped. Empty text, as from a function
        // key, or a control character keeps it.
        if (text.isEmpty() || !first.isPrint() || first.isLetterOrNumber() || first.isSpace())
            result |= Qt::SHIFT;
    }
    if (state & Qt::ControlModifier)
        result |= Qt::CTRL;
    if (state & Qt::MetaModifier)
        result |= Qt::META;
    if (state & Qt::AltModifier)
        result |= Qt::ALT;
    return result;
}

void ShortcutLineEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Comes before the test for lone keys, which is how Escape or Backspace empties the field.
    if (!keys.isEmpty())
        clear();
    if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Meta || key == Qt::Key_Alt
        || key == Qt::Key_Escape || key == Qt::Key_Backspace) {
        event->accept();
        return;
    }
    // Ctrl+E gives 0x45 | 0x04000000 = 0x04000045.
    const int code = key | getModifiers(event->modifiers(), event->text());
    if (hasSelectedText())
        keys.clear();
    keys.append(code);
    setText(getKeySequence().toString(QKeySequence::NativeText));
    emit contentsChanged();
    event->accept();
}

void ShortcutLineEdit::focusInEvent(QFocusEvent* event)
{
    selectAll();
    emit focusChanged(false);
    QLineEdit::focusInEvent(event);
}

void ShortcutLineEdit::focusOutEvent(QFocusEvent* event)
{
    emit focusChanged(true);
    QLineEdit::focusOutEvent(event);
}
