#pragma once
// Total and available physical memory of the machine, read from /proc/meminfo on every
// query. Used by the thread that made it.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

struct SMemoryStatus {
    quint64 totalPhys = 0;          // bytes
    quint64 availPhys = 0;          // bytes
};

class MemManager {
public:
    // Queries the status once. memInfoPath names the kernel's memory report (tests hand
    // a file of their own).
    explicit MemManager(QString memInfoPath = QStringLiteral("/proc/meminfo"));

    // Query again; bytes, or 0 when the report cannot be read or parsed.
    quint64 GetAvailableMemory();
    quint64 GetTotalMemory();

    // MemTotal and MemAvailable of a /proc/meminfo text (kB in the text, bytes out).
    // Kernels without MemAvailable give MemFree + Buffers + Cached. None when MemTotal
    // or every available figure is missing.
    static std::optional<SMemoryStatus> parseMemInfo(const QByteArray& text);

    SMemoryStatus memory_status;

private:
    bool query();

    QString memInfoPath;
};
