#pragma once
// The trajectory clock of the display configuration: a GPS time and a running flag.
// The time changes only through setClock; the inner timer only marks the clock as
// running. GUI thread only.
#include <QObject>
#include <QTimer>

class TrajectoryClock : public QObject {
    Q_OBJECT
public:
    static constexpr int trajectoryInterval = 1000; // ms

    explicit TrajectoryClock(QObject* parent = nullptr);
    ~TrajectoryClock() override;

    // Takes the time and the running state of `other` (starting the inner timer when it runs).
    void copyStateFrom(const TrajectoryClock& other);

    bool clockRunning = false;
    qint32 trajectoryTime = -1;
    QTimer trajectoryTimer;

signals:
    void currentTime(long t);
    void clockStopped();
    void clockStarted();
    void clockChanged();

public slots:
    void setClock(long t);
    void startClock();
    void stopClock();
};
