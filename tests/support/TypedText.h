#pragma once
// Text typed into a field as the user gives it: by keys where a Latin keyboard has them, else
// committed by the input method (a Japanese one's full-width digits, Arabic-Indic digits),
// which QTest's keys cannot send. The field's text is not cleared first. GUI thread only.
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QString>
#include <QTest>
#include <QWidget>

namespace vxtest {

inline void typeText(QWidget* field, const QString& text)
{
    bool latin1 = true;
    for (QChar c : text)
        latin1 = latin1 && c.unicode() < 0x100;
    if (latin1) {
        QTest::keyClicks(field, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
}

} // namespace vxtest
