#include "Settings/TrajectoryClock.h"

TrajectoryClock::TrajectoryClock(QObject* parent)
    : QObject(parent)
{
    trajectoryTimer.setInterval(trajectoryInterval);
}

TrajectoryClock::~TrajectoryClock()
{
    if (clockRunning) {
        trajectoryTimer.stop();
        clockRunning = false;
        emit clockStopped();
    }
}

void TrajectoryClock::copyStateFrom(const TrajectoryClock& other)
{
    trajectoryTime = other.trajectoryTime;
    clockRunning = other.clockRunning;
    if (clockRunning)
        trajectoryTimer.start();
    else
        trajectoryTimer.stop();
}

void TrajectoryClock::setClock(long t)
{
    trajectoryTime = qint32(t);
    emit clockChanged();
}

void TrajectoryClock::startClock()
{
    if (clockRunning)
        return;
    trajectoryTimer.start();
    clockRunning = true;
    emit clockStarted();
}

void TrajectoryClock::stopClock()
{
    if (!clockRunning)
        return;
    clockRunning = false;
    trajectoryTimer.stop();
    emit clockStopped();
}
