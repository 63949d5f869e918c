/*
 * Keeps one process-wide colouring factory behind a mutex; setDisplayCalcFactory must have
 * installed one before makeDisplayCalc is called, or it throws.
 */
#include "PointsInternal/IDisplayCalc.h"

#include <QMutex>
#include <QMutexLocker>

#include <stdexcept>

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
    // Copied under the lock but called outside it, so colourings can be made in parallel.
    DisplayCalcFactory factory;
    {
        QMutexLocker lock(&factoryMutex);
        factory = installedFactory();
    }
    if (!factory)
        throw std::logic_error("makeDisplayCalc - no point colouring installed (setDisplayCalcFactory)");
    return factory(mode);
}
