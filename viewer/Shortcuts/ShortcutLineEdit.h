#pragma once
// A line edit that captures the key combination pressed instead of text: each press
// replaces the combination held, a lone modifier, Escape or Backspace empties the field,
// and a symbol typed with Shift ("!", "|") is taken without the Shift bit. The text shown
// is the combination in Qt's native form (Ctrl+E). GUI thread only.
#include <QKeySequence>
#include <QLineEdit>
#include <QList>

class ShortcutLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ShortcutLineEdit(QWidget* parent = nullptr);

    // The first four codes held (0 for each missing one).
    QKeySequence getKeySequence() const;

public slots:
    void clear();
    void backspace();
    void setContents(QKeySequence ks);

signals:
    // false when the field gains the focus, true when it loses it.
    void focusChanged(bool focus);
    void contentsChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    static int getModifiers(Qt::KeyboardModifiers state, const QString& text);

    QList<int> keys;
};
