#pragma once
// Where a modeless tool dialog was last put, kept in the user's settings under
// "<key>/X", "/Y", "/W" and "/H" (left, top, width, height). A geometry of all zeros means
// "never placed": it is neither applied nor written, so the window system places the
// dialog. GUI thread only.
#include <QRect>
#include <QString>

class QWidget;

class RememberedGeometry {
public:
    // `key` is the dialog's class name followed by "Pos" ("Distance3dDialogPos").
    explicit RememberedGeometry(QString key) : m_key(std::move(key)) {}

    // Reads the four values (missing ones read 0) and applies them when any is non-zero;
    // called at construction and at every show.
    void restore(QWidget& dialog);
    // Writes the dialog's geometry when any value is non-zero; called at every move.
    void save(const QWidget& dialog);
    // The geometry last read or written.
    QRect last() const { return m_last; }

private:
    QString m_key;
    QRect m_last;
};
