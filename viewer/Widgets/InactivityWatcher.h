#pragma once
// Tells when the user has stopped: after postpone(), inactivityDetected() is emitted once,
// 500 to about 600 ms after the last postpone(), and not again until the next one. One
// 100 ms timer runs while detecting, however often postpone() is called. GUI thread only.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class InactivityWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietMs = 500; // how long the user must stay quiet
    static constexpr int kTickMs = 100;  // how often the quiet time is checked

    explicit InactivityWatcher(QObject* parent = nullptr);

    bool isDetectingInactivity() const { return isDetecting; }
    // A monotonic clock in milliseconds; tests hand a clock of their own.
    void setClock(std::function<qint64()> nowMs) { m_now = std::move(nowMs); }

signals:
    void inactivityDetected();

public slots:
    void tick();
    void postpone();

private:
    QElapsedTimer timer;        // the default clock
    qint64 m_postponedAt = 0;   // clock time of the last postpone()
    bool isDetecting = false;
    QTimer m_ticker;
    std::function<qint64()> m_now;
};
