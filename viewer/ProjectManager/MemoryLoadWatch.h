#pragma once
// The memory warning after each loaded cloud: once per excursion of the machine's memory
// load to 85 % or more, armed again only when the load has fallen below 70 %. The load is
// read from the memory query of the foundation (MemManager) unless a source is given.
// GUI thread only.
#include <functional>
#include <optional>

class MemoryLoadWatch {
public:
    static constexpr int kWarnPercent = 85;
    static constexpr int kRearmPercent = 70;

    // Percent of physical memory in use; none when the query failed.
    using LoadSource = std::function<std::optional<int>()>;

    MemoryLoadWatch();
    void setLoadSource(LoadSource source) { m_source = std::move(source); }

    // Reads the load and runs `warn` (the modal box) when a warning is due; while that box is
    // open a second check shows no other.
    void check(const std::function<void()>& warn);

    static std::optional<int> machineLoad();

private:
    LoadSource m_source;
    bool m_overloaded = false;
    bool m_boxOpen = false;
};
