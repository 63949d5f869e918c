#include "PointsInternal/SmartPointsProvider.h"

#include "Common/ScopedInfo.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QMutexLocker>

SmartPointsProvider::SmartPointsProvider(PointsProviderPtr active)
    : activeProvider(std::move(active)), familyMutex(new QMutex)
{
}

SmartPointsProvider::SmartPointsProvider(const SmartPointsProvider& source)
    : PointsProvider(), parent(&source), familyMutex(source.familyMutex)
{
    if (source.newActiveProvider)
        activeProvider = source.newActiveProvider->getCopy();
    else if (source.activeProvider)
        activeProvider = source.activeProvider->getCopy();
}

SmartPointsProvider::~SmartPointsProvider()
{
    QList<PointsProviderPtr> keep; // released after the lock
    QMutexLocker lock(familyMutex.data());
    eraseNullCopies();
    // Live copies move up to this provider's parent (or become roots), so later switches
    // and colour changes still reach them and none keeps a pointer to this object.
    auto* up = const_cast<SmartPointsProvider*>(parent);
    for (const auto& weak : std::as_const(copies)) {
        PointsProviderPtr strong = weak.toStrongRef();
        if (!strong)
            continue;
        static_cast<SmartPointsProvider*>(strong.data())->parent = up;
        keep.append(strong);
        if (up)
            up->copies.append(weak);
    }
}

void SmartPointsProvider::eraseNullCopies() const
{
    copies.removeIf([](const QWeakPointer<PointsProvider>& w) { return w.isNull(); });
}

PointsProviderPtr SmartPointsProvider::getCopy() const
{
    QMutexLocker lock(familyMutex.data());
    eraseNullCopies();
    PointsProviderPtr copy(new SmartPointsProvider(*this));
    copies.append(copy.toWeakRef());
    return copy;
}

int SmartPointsProvider::liveCopiesCount() const
{
    QMutexLocker lock(familyMutex.data());
    int n = 0;
    for (const auto& w : copies)
        n += w.isNull() ? 0 : 1;
    return n;
}

void SmartPointsProvider::setNewActiveProvider(PointsProviderPtr provider)
{
    QList<PointsProviderPtr> keep;
    QMutexLocker lock(familyMutex.data());
    scheduleSwitch(provider, keep);
}

void SmartPointsProvider::scheduleSwitch(const PointsProviderPtr& provider, QList<PointsProviderPtr>& keep)
{
    eraseNullCopies();
    if (newActiveProvider)
        keep.append(newActiveProvider); // an unused pending provider dies outside the lock
    newActiveProvider = provider;
    for (const auto& weak : std::as_const(copies)) {
        PointsProviderPtr strong = weak.toStrongRef();
        if (!strong)
            continue;
        keep.append(strong);
        static_cast<SmartPointsProvider*>(strong.data())
            ->scheduleSwitch(provider ? provider->getCopy() : PointsProviderPtr(), keep);
    }
}

void SmartPointsProvider::collectTargets(QList<PointsProviderPtr>& targets, QList<PointsProviderPtr>& keep) const
{
    if (PointsProviderPtr t = newActiveProvider ? newActiveProvider : activeProvider)
        targets.append(t);
    for (const auto& weak : std::as_const(copies)) {
        PointsProviderPtr strong = weak.toStrongRef();
        if (!strong)
            continue;
        keep.append(strong);
        static_cast<const SmartPointsProvider*>(strong.data())->collectTargets(targets, keep);
    }
}

void SmartPointsProvider::setDedicatedColor(SRGBA color)
{
    QList<PointsProviderPtr> keep;
    QList<PointsProviderPtr> targets;
    {
        QMutexLocker lock(familyMutex.data());
        collectTargets(targets, keep);
    }
    for (const auto& t : targets)
        t->setDedicatedColor(color); // thread-safe on the wrapped providers
}

void SmartPointsProvider::displayParamsChanged()
{
    QList<PointsProviderPtr> keep;
    QList<PointsProviderPtr> targets;
    {
        QMutexLocker lock(familyMutex.data());
        collectTargets(targets, keep);
    }
    for (const auto& t : targets)
        t->displayParamsChanged();
}

PointsProviderPtr SmartPointsProvider::current() const
{
    QMutexLocker lock(familyMutex.data());
    return newActiveProvider ? newActiveProvider : activeProvider;
}

QString SmartPointsProvider::getSourceName() const
{
    const PointsProviderPtr p = current();
    return p ? p->getSourceName() : QString();
}

qint64 SmartPointsProvider::getPointsCount() const
{
    const PointsProviderPtr p = current();
    return p ? p->getPointsCount() : 0;
}

qint64 SmartPointsProvider::getVisiblePointsCount() const
{
    const PointsProviderPtr p = current();
    return p ? p->getVisiblePointsCount() : 0;
}

SDoubleBBox SmartPointsProvider::getBoundBox(const SVector3d& origin) const
{
    const PointsProviderPtr p = current();
    return p ? p->getBoundBox(origin) : SDoubleBBox();
}

QSet<quint16> SmartPointsProvider::getClasses() const
{
    const PointsProviderPtr p = current();
    return p ? p->getClasses() : QSet<quint16>();
}

void SmartPointsProvider::switchToNewProviderIfExists()
{
    PointsProviderPtr old; // released after the lock: its readers and buffers go back
    QMutexLocker lock(familyMutex.data());
    if (!newActiveProvider)
        return;
    old = activeProvider;
    activeProvider = newActiveProvider;
    newActiveProvider.reset();
    lock.unlock();
}

void SmartPointsProvider::reset(int dataTypes, Planes planes, const PointsReadContext& context)
{
    ScopedInfo info("SmartPointsProvider::reset", 1);
    switchToNewProviderIfExists();
    if (!activeProvider) {
        qCDebug(lcCache) << "SmartPointsProvider::reset - activeProvider is null";
        return;
    }
    activeProvider->reset(dataTypes, std::move(planes), context);
}

void SmartPointsProvider::resetForDisplay(int dataTypes, Planes planes, DisplayMode displayMode,
                                          QSet<quint16> classes, const PointsReadContext& context)
{
    switchToNewProviderIfExists();
    if (!activeProvider) {
        qCDebug(lcCache) << "SmartPointsProvider::reset - activeProvider is null";
        return;
    }
    activeProvider->resetForDisplay(dataTypes, std::move(planes), displayMode, std::move(classes), context);
}

PointsBufferPtr SmartPointsProvider::readPoints(int maxPointCount)
{
    if (activeProvider)
        return activeProvider->readPoints(maxPointCount);
    PointsBufferPtr empty = PointsBufferPtr(new PointsBuffer(0));
    empty->pointsCount = 0;
    return empty;
}

void SmartPointsProvider::finish()
{
    if (activeProvider)
        activeProvider->finish();
}
