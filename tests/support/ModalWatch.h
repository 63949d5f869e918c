#pragma once
// Acting on the window in front while a call runs its own event loop (a dialog's exec, a box's):
// every few milliseconds the watch hands the window in front to the test's `act`, which looks
// at it and closes it once it has what it waited for. A condition that never comes must not
// hold the call for ever: once the bound has passed, the watch closes whatever is in front
// itself, at every look until it goes, and fails the test saying what it waited for and what
// `act` saw last (by default the window in front). A met condition ends nothing early: the
// watch costs only its looks.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

class ModalWatch {
public:
    using Act = std::function<void(QWidget* front)>;

    ModalWatch(QString waitedFor, Act act, int boundMs = 60000, int everyMs = 50)
        : m_waitedFor(std::move(waitedFor)), m_act(std::move(act)), m_boundMs(boundMs)
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start(everyMs);
    }
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

    // What the last look found, said when the bound passes.
    void saw(const QString& what) { m_saw = what; }
    // Whether the bound passed with a window in front, which the watch then closed.
    bool overran() const { return m_overran; }
    void stop() { m_timer.stop(); }

    // The modal window in front, or else a message box shown without holding the window.
    static QWidget* front()
    {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
            return modal;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(top) && top->isVisible())
                return top;
        return nullptr;
    }

    static QString described(const QWidget* w)
    {
        return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
    }

private:
    void look()
    {
        QWidget* shown = front();
        if (!shown)
            return;
        if (m_clock.elapsed() < m_boundMs) {
            m_act(shown);
            return;
        }
        const QString closed = described(shown);
        if (!m_overran) {
            m_overran = true;
            ADD_FAILURE() << "not within " << m_boundMs << " ms: " << m_waitedFor.toStdString() << "; saw "
                          << (m_saw.isEmpty() ? closed : m_saw).toStdString() << "; closed " << closed.toStdString();
        }
        if (auto* dialog = qobject_cast<QDialog*>(shown))
            dialog->done(QDialog::Rejected);
        else
            shown->close();
    }

    QString m_waitedFor;
    Act m_act;
    int m_boundMs;
    QString m_saw;
    bool m_overran = false;
    QElapsedTimer m_clock;
    QTimer m_timer;
};
