#pragma once

// The library's message lines: a label, one blank, a value and an end of line that flushes,
// written to standard output when the printing object's level (0..4) is at least the
// message's importance. Importance 0 is printed at every level.

#include <iostream>
#include <string>

namespace quillant {

constexpr int kMaxMessageLevel = 4;

inline int clampMessageLevel(int level)
{
    return level < 0 ? 0 : (level > kMaxMessageLevel ? kMaxMessageLevel : level);
}

template <typename Value>
void printMessage(int level, int importance, const std::string& label, const Value& value)
{
    if (level >= importance)
        std::cout << label << ' ' << value << std::endl;
}

// A label alone: the line is the label and one blank.
inline void printMessage(int level, int importance, const std::string& label)
{
    printMessage(level, importance, label, "");
}

} // namespace quillant
