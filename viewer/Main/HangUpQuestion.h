#pragma once
// A hang-up while the window runs (SIGHUP from a closed terminal, SIGTERM from a logout):
// with work no file keeps, the window's close asks the project's one question, naming it, and
// No keeps the viewer running; with none, the program ends as the signal ends it. A second
// hang-up ends it at once; the work then lost is said at the next start (WindowUnsavedRecord).
// Needs InterruptCleanup::installHandlers(). GUI thread only.
#include <QSocketNotifier>

#include <memory>

class MainWindow;

class HangUpQuestion {
public:
    explicit HangUpQuestion(MainWindow& window);
    ~HangUpQuestion();
    HangUpQuestion(const HangUpQuestion&) = delete;
    HangUpQuestion& operator=(const HangUpQuestion&) = delete;

private:
    void hungUp();

    MainWindow& m_window;
    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};
