#include "Common/SafeThreadFlag.h"

#include <QMutexLocker>

SafeThreadFlag::SafeThreadFlag(QObject* parent)
    : QObject(parent)
{
}

void SafeThreadFlag::setFlag(bool value)
{
    QMutexLocker locker(&lock);
    flag = value;
}

bool SafeThreadFlag::getFlag()
{
    QMutexLocker locker(&lock);
    return flag;
}
