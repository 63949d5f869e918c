#pragma once
// The window's account of the files an opening could not read or convert. Each failure goes to
// the message list whole at once. The failures said in one step (an opening's own reading of
// its files) are shown together in one box as soon as that step ends, without holding the
// window or waiting for the conversions queued with it; a failure said later joins that box
// while the user has not closed it. One closed while its work still runs leaves the failures
// that follow to one more box, once nothing they may add to is running: never a box per
// failure, and ten thousand missing clouds of a project are one box. GUI thread only.
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class PlainMessageBox;

class FailureReport : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> busy;                       // work is running that may fail too
        std::function<void(const QString&)> list;         // the message list, whole
        // A box that does not hold the window; null when none stays open to grow.
        std::function<PlainMessageBox*(const QString&)> box;
    };
    explicit FailureReport(Hooks hooks, QObject* parent = nullptr);

    // One failure, a text that names the file and the reason.
    void add(const QString& text);
    // Shows the failures held: in the box still open, else in a new one unless the work of a
    // box the user closed still runs.
    void settle();
    // The work that was running has ended (the conversion queue is empty): what it held is shown.
    void workEnded();
    // The box's text for these failures (all of them up to kMostLines, then a count).
    static QString boxText(const QStringList& failures);

    static constexpr int kMostLines = 30; // a box taller than a screen shows nothing to the user

private:
    Hooks m_hooks;
    QStringList m_held;              // said, in no box yet
    QStringList m_inBox;             // the open box's failures
    QPointer<PlainMessageBox> m_box; // the box that grows, while the user has not closed it
    bool m_boxOfRunningWork = false; // a box was shown while work ran that has not ended yet
    bool m_settling = false;
};
