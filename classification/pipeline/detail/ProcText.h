#pragma once

// The small texts the kernel keeps under /proc, read whole and taken apart by hand. Never
// through scanf: the library runs inside the viewer, where Qt has set the user's LC_NUMERIC,
// and "%lf" stops at the "." of /proc/loadavg's "0.52" under a decimal-comma desktop.
// Plain functions, any thread.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace quillant::pipeline {

// The whole of a /proc text (they are a few kilobytes at most; more is not read), or an
// empty text where the file cannot be read.
inline std::string procText(const char* path)
{
    constexpr std::size_t kMaxBytes = 64 * 1024;
    std::string text;
    std::FILE* f = std::fopen(path, "r");
    if (!f)
        return text;
    char buffer[4096];
    std::size_t got = 0;
    while (text.size() < kMaxBytes && (got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, got);
    std::fclose(f);
    return text;
}

// The unsigned decimal number at the start of `text` after blanks; `text` moves past it.
inline bool takeCount(std::string_view& text, std::uint64_t& value)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc())
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

// Threads of the whole system ready to run, the fourth field of /proc/loadavg
// ("0.52 0.58 0.59 4/321 12345": 4), or -1 where the text has no such field.
inline int readyThreadsOf(std::string_view loadavg)
{
    for (int field = 0; field < 3; ++field) {
        const std::size_t blank = loadavg.find(' ');
        if (blank == std::string_view::npos)
            return -1;
        loadavg.remove_prefix(blank + 1);
    }
    std::uint64_t ready = 0;
    if (!takeCount(loadavg, ready) || loadavg.empty() || loadavg.front() != '/' || ready > 1u << 30)
        return -1;
    return static_cast<int>(ready);
}

// The number of the line that starts with `key` (as /proc/meminfo's "MemAvailable:   812 kB"),
// or false where there is no such line.
inline bool countAfterKey(std::string_view text, std::string_view key, std::uint64_t& value)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (line.substr(0, key.size()) == key) {
            line.remove_prefix(key.size());
            return takeCount(line, value);
        }
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return false;
}

} // namespace quillant::pipeline
