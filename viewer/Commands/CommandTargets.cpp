/*
 * Keeps one process-wide copy of the target pointers, which commands look up when they run. The
 * window installs it before the first command and removes it before the targets die, as the
 * pointers do not own them.
 */
#include "Commands/CommandTargets.h"

#include <optional>
#include <stdexcept>

namespace {
std::optional<CommandTargets> installed;
}

void installCommandTargets(const CommandTargets& targets)
{
    // Checked before the assignment, so a refused set leaves the earlier one installed.
    if (!targets.window || !targets.views || !targets.markers || !targets.editor || !targets.viewManager
        || !targets.notifier)
        throw std::logic_error("installCommandTargets - every target must be set");
    installed = targets;
}

void removeCommandTargets()
{
    installed.reset();
}

// The reference points into the stored copy, so it must not be kept past removeCommandTargets().
const CommandTargets& commandTargets()
{
    if (!installed)
        throw std::logic_error("commandTargets - a command ran before the window installed its targets");
    return *installed;
}
