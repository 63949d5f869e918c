#include "PointsInternal/IDisplayCalc.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex factoryMutex;
DisplayCalcFactory& installedFactory()
{
    static DisplayCalcFactory factory;
    return factory;
}
} // namespace

void setDisplayCalcFactory(DisplayCalcFactory factory)
{
    QMutexLocker lock(&factoryMutex);
    installedFactory() = std::move(factory);
}

std::unique_ptr<IDisplayCalc> makeDisplayCalc(DisplayMode mode)
{
    DisplayCalcFactory factory;
    {
        QMutexLocker lock(&factoryMutex);
        factory = installedFactory();
    }
    return factory ? factory(mode) : nullptr;
}
