#pragma once
// The process-wide budget of graphics memory for the vertex buffers of triangulated models.
// The model layer charges each buffer it keeps and releases exactly what it charged; while
// the budget is used up it drops its least recently shown buffers. Point clouds are not
// charged: their share of the card (768 MiB) is set aside when the budget is made.
//
// Thread-safe: acquire and release take the mutex; hasAvailableMemory reads without it, so
// its answer may be outdated by a concurrent change.
#include <QMutex>
#include <QtGlobal>

class GPUMemoryManager {
public:
    // Made at the first call from the memory the graphics-card probe measured; the
    // program makes the first call after the probe has run (the first paint), else the
    // budget is the 1 GiB of an unknown card.
    static GPUMemoryManager& getInstance();

    // A budget for a card of `memoryKiB` (0 or less: unknown). For tests and getInstance.
    explicit GPUMemoryManager(qint64 memoryKiB);

    // The card's memory less 768 MiB, at least 512 MiB; 1 GiB when unknown.
    static qint64 initialBudget(qint64 memoryKiB);

    bool hasAvailableMemory() const { return m_left.loadRelaxed() > 0; }
    void acquireMemory(int memory);
    void releaseMemory(int memory);
    qint64 memoryLeft() const { return m_left.loadRelaxed(); }

private:
    QAtomicInteger<qint64> m_left;
    QMutex m_mutex;
};
