#include "pipeline/MessageSink.h"

#include <iostream>
#include <mutex>

namespace quillant {
namespace {

std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}

MessageSink& currentSink()
{
    static MessageSink sink;
    return sink;
}

} // namespace

void setMessageSink(MessageSink sink)
{
    const std::lock_guard<std::mutex> lock(sinkMutex());
    currentSink() = std::move(sink);
}

void emitMessage(int importance, const std::string& line)
{
    // Held while the sink runs: a sink replaced meanwhile is never called half-destroyed.
    const std::lock_guard<std::mutex> lock(sinkMutex());
    if (currentSink())
        currentSink()(importance, line);
    else
        std::cout << line << std::endl;
}

} // namespace quillant
