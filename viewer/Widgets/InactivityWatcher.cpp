#include "Widgets/InactivityWatcher.h"

InactivityWatcher::InactivityWatcher(QObject* parent) : QObject(parent)
{
    m_ticker.setInterval(kTickMs);
    connect(&m_ticker, &QTimer::timeout, this, &InactivityWatcher::tick);
    timer.start();
    m_now = [this] { return timer.elapsed(); };
}

void InactivityWatcher::postpone()
{
    isDetecting = true;
    m_postponedAt = m_now();
    tick();
}

void InactivityWatcher::tick()
{
    if (!isDetecting) {
        m_ticker.stop();
        return;
    }
    if (m_now() - m_postponedAt >= kQuietMs) {
        isDetecting = false;
        m_ticker.stop();
        emit inactivityDetected();
        return;
    }
    if (!m_ticker.isActive())
        m_ticker.start();
}
