#include "Common/ScopedTimer.h"
#include "Common/LogCategories.h"

#include <QDebug>

ScopedTimer::ScopedTimer(QString name)
    : name(std::move(name))
{
    timer.start();
}

ScopedTimer::~ScopedTimer()
{
    qCDebug(lcCore).noquote().nospace() << name << " elapsed after " << timer.elapsed();
}
