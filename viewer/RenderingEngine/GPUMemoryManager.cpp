/*
 * Holds one signed balance of bytes, set once from the card's size; charges lower it and releases
 * raise it, and neither refuses a request.
 */
#include "RenderingEngine/GPUMemoryManager.h"

#include "GpuInfo/GraphicCardInfo.h"
#include "Common/LogCategories.h"

#include <QDebug>

#include <algorithm>

namespace {
constexpr qint64 kKeptForPointClouds = 805306368;  // 768 MiB
constexpr qint64 kMinimumBudget = 536870912;       // 512 MiB
constexpr qint64 kUnknownCardBudget = 1073741824;  // 1 GiB
} // namespace

qint64 GPUMemoryManager::initialBudget(qint64 memoryKiB)
{
    if (memoryKiB <= 0)
        return kUnknownCardBudget;
    // KiB become bytes first: 2097152 KiB (2 GiB) leaves 1342177280, while a 1 GiB card would
    // leave 268435456 and gets the minimum instead.
    return std::max(memoryKiB * 1024 - kKeptForPointClouds, kMinimumBudget);
}

GPUMemoryManager::GPUMemoryManager(qint64 memoryKiB) : m_left(initialBudget(memoryKiB))
{
    qCDebug(lcRender) << "Model gpu memory = " << m_left.loadRelaxed();
}

GPUMemoryManager& GPUMemoryManager::getInstance()
{
    static GPUMemoryManager instance(g_gpuInfo.GetMemorySize());
    return instance;
}

void GPUMemoryManager::acquireMemory(int memory)
{
    QMutexLocker lock(&m_mutex);
    // Load and store are two steps; without the mutex two threads could overwrite each other's
    // change.
    m_left.storeRelaxed(m_left.loadRelaxed() - memory);
}

void GPUMemoryManager::releaseMemory(int memory)
{
    QMutexLocker lock(&m_mutex);
    m_left.storeRelaxed(m_left.loadRelaxed() + memory);
}
