#include "PointsInternal/EditWriteSteps.h"

#include <atomic>
#include <stdexcept>

namespace {
std::atomic<int> g_count{0};
std::atomic<int> g_failFrom{0};
} // namespace

void EditWriteSteps::pass(const std::string& what)
{
    const int step = ++g_count;
    const int from = g_failFrom.load();
    if (from > 0 && step >= from)
        throw std::runtime_error("EditWriteSteps::pass - step " + std::to_string(step) + " (" + what
                                 + ") failed on purpose");
}

void EditWriteSteps::failFrom(int step)
{
    g_failFrom = step;
}

int EditWriteSteps::count()
{
    return g_count.load();
}

void EditWriteSteps::reset()
{
    g_failFrom = 0;
    g_count = 0;
}
