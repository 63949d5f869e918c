#pragma once

// Where the library's message lines go: one line at a time, without its end, with the
// message's importance (0 = always shown, up to 4 = detail). Standard output unless the host
// gives its own sink, as a program does that keeps its terminal for its user.
// Thread-safe: lines come from the thread that runs the library.

#include <functional>
#include <sstream>
#include <string>

namespace quillant {

using MessageSink = std::function<void(int importance, const std::string& line)>;

// An empty sink restores standard output.
void setMessageSink(MessageSink sink);
void emitMessage(int importance, const std::string& line);

// The values joined by one blank each, as the stream writes them.
template <typename... Values>
std::string joinedLine(const Values&... values)
{
    std::ostringstream line;
    bool first = true;
    ((line << (first ? "" : " ") << values, first = false), ...);
    return line.str();
}

} // namespace quillant
