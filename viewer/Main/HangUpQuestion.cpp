/*
 * Brings a hang-up signal into the Qt event loop: its number comes through a pipe, the notifier
 * calls hungUp(), and that ends the process by the same signal or closes the window.
 */
#include "Main/HangUpQuestion.h"

#include "Main/MainWindow.h"
#include "Settings/ViewerState.h"
#include "fileio/InterruptCleanup.h"

#include <QCoreApplication>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

HangUpQuestion::HangUpQuestion(MainWindow& window) : m_window(window)
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return; // a hang-up ends the viewer at once, as without
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { hungUp(); });
    InterruptCleanup::deferHangUp(m_pipe[1]);
}

HangUpQuestion::~HangUpQuestion()
{
    InterruptCleanup::deferHangUp(-1);
    // The notifier goes before the descriptor it watches is closed.
    m_notifier.reset();
    for (int fd : m_pipe)
        if (fd >= 0)
            ::close(fd);
}

void HangUpQuestion::hungUp()
{
    char signal = 0;
    // Empties the pipe, keeping the last byte; the non-blocking read fails once nothing is left,
    // which ends the loop.
    while (::read(m_pipe[0], &signal, 1) == 1) {
    }
    if (appstate.project.unsavedWork(DiscardingAction::Exit).isEmpty()) {
        // Nothing would be lost: ended as the signal ends it, its temporaries removed.
        InterruptCleanup::removeRegistered();
        // The default action is set before raise(), or a handler still installed would take the
        // signal.
        std::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    m_window.statusWarning(QCoreApplication::translate(
        "MainWindow", "The session asks the viewer to end: it holds changes no file keeps. A second request ends it at once."));
    m_window.close();
}
