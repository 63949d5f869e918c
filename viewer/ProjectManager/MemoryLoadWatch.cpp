/*
 * Reads the share of physical memory in use and runs the caller's warning once per overload, with
 * a latch that holds between the two thresholds.
 */
#include "ProjectManager/MemoryLoadWatch.h"

#include "Common/MemManager.h"
#include "Common/LogCategories.h"

#include <QDebug>

MemoryLoadWatch::MemoryLoadWatch() : m_source(&MemoryLoadWatch::machineLoad) {}

std::optional<int> MemoryLoadWatch::machineLoad()
{
    MemManager memory;
    const quint64 total = memory.GetTotalMemory();
    const quint64 available = memory.GetAvailableMemory();
    if (total == 0 || available > total)
        return std::nullopt;
    return int((total - available) * 100 / total);
}

void MemoryLoadWatch::check(const std::function<void()>& warn)
{
    const std::optional<int> load = m_source ? m_source() : std::nullopt;
    if (!load) {
        qCDebug(lcWindow) << "MemoryLoadWatch::check - cannot read the memory load";
        return;
    }
    // Loads of 86, 75, 90, 69 and 88 warn at 86 and 88 only: 75 keeps the latch set, and 69
    // releases it.
    if (*load < kWarnPercent) {
        if (*load < kRearmPercent)
            m_overloaded = false;
        return;
    }
    if (m_overloaded)
        return;
    if (!m_boxOpen) {
        m_boxOpen = true;
        warn();
        m_boxOpen = false;
    }
    m_overloaded = true;
}
