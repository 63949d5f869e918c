#pragma once
// A scope guard that traces entering and leaving a scope as debug messages
// "[0x<thread id>] [beg] - <text>" and "[0x<thread id>] [fin] - <text>". Only levels at
// or above the trace threshold write anything, so detailed traces cost nothing by default.
// Used on the thread that made it.
#include <QString>

class ScopedInfo {
public:
    static constexpr short kTraceThreshold = 3;

    explicit ScopedInfo(QString text, short lvl = 0);
    ~ScopedInfo();

    ScopedInfo(const ScopedInfo&) = delete;
    ScopedInfo& operator=(const ScopedInfo&) = delete;

private:
    void trace(const char* phase) const;

    QString text;
    short lvl;
};
