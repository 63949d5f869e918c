#include "Common/ScopedTimer.h"

#include <QDebug>

ScopedTimer::ScopedTimer(QString name)
    : name(std::move(name))
{
    timer.start();
}

ScopedTimer::~ScopedTimer()
{
    qDebug().noquote().nospace() << name << " elapsed after " << timer.elapsed();
}
