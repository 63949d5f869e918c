#include "Common/MemManager.h"

#include <QFile>
#include <QList>

#include <map>

MemManager::MemManager(QString memInfoPath)
    : memInfoPath(std::move(memInfoPath))
{
    query();
}

bool MemManager::query()
{
    memory_status = SMemoryStatus{};
    QFile file(memInfoPath);
    // /proc files report a size of 0: read until the end rather than by size.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::optional<SMemoryStatus> status = parseMemInfo(file.readAll());
    if (!status)
        return false;
    memory_status = *status;
    return true;
}

quint64 MemManager::GetAvailableMemory()
{
    return query() ? memory_status.availPhys : 0;
}

quint64 MemManager::GetTotalMemory()
{
    return query() ? memory_status.totalPhys : 0;
}

std::optional<SMemoryStatus> MemManager::parseMemInfo(const QByteArray& text)
{
    // Lines read "Name:   value kB"; every figure we use is in kB.
    std::map<QByteArray, quint64> bytes;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const quint64 value = fields.value(0).toULongLong(&ok);
        if (!ok)
            continue;
        const QByteArray unit = fields.value(1);
        const quint64 scale = unit.isEmpty() ? 1 : (unit == "kB" ? 1024 : 0);
        if (scale == 0)
            continue;
        bytes[line.left(colon).trimmed()] = value * scale;
    }

    const auto find = [&](const char* name) -> std::optional<quint64> {
        const auto it = bytes.find(QByteArray(name));
        if (it == bytes.end())
            return std::nullopt;
        return it->second;
    };
    const std::optional<quint64> total = find("MemTotal");
    if (!total)
        return std::nullopt;
    SMemoryStatus status;
    status.totalPhys = *total;
    if (const std::optional<quint64> available = find("MemAvailable")) {
        status.availPhys = *available;
    } else {
        const std::optional<quint64> freeMem = find("MemFree");
        if (!freeMem)
            return std::nullopt;
        status.availPhys = *freeMem + find("Buffers").value_or(0) + find("Cached").value_or(0);
    }
    return status;
}
