#pragma once
// The window's account of the files an opening could not read or convert: each failure goes
// to the message list whole at once, and one box lists every failure said since the last box,
// once nothing it may still add to is running (the conversions queued with it). Two clouds
// that fail in one opening are named together, each with its reason; ten thousand missing
// clouds of a project are one box, not ten thousand. GUI thread only.
#include <QObject>
#include <QStringList>

#include <functional>

class FailureReport : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> busy;                       // work is running that may fail too
        std::function<void(const QString&)> list;         // the message list, whole
        std::function<void(const QString&)> box;          // one modal box
    };
    explicit FailureReport(Hooks hooks, QObject* parent = nullptr);

    // One failure, a text that names the file and the reason.
    void add(const QString& text);
    // Shows the box of the failures held, unless the work they belong with still runs; called
    // again when it ends.
    void settle();
    // The box's text for these failures (all of them up to kMostLines, then a count).
    static QString boxText(const QStringList& failures);

    static constexpr int kMostLines = 30; // a box taller than a screen shows nothing to the user

private:
    Hooks m_hooks;
    QStringList m_held;
    bool m_settling = false;
};
