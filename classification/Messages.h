#pragma once

// The library's message lines: a label, one blank and a value, handed to the message sink
// (standard output unless the host gives its own) when the printing object's level (0..4)
// is at least the message's importance. Importance 0 is printed at every level.

#include "pipeline/MessageSink.h"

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
        emitMessage(importance, joinedLine(label, value));
}

// A label alone: the line is the label and one blank.
inline void printMessage(int level, int importance, const std::string& label)
{
    printMessage(level, importance, label, "");
}

} // namespace quillant
