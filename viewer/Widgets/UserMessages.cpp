/*
 * Keeps one process-wide notifier pointer, which install() replaces without deleting the old one
 * and notifier() dereferences only after a null check.
 */
#include "Widgets/UserMessages.h"

#include <stdexcept>

namespace {
INotifier* g_notifier = nullptr;
} // namespace

namespace UserMessages {

void install(INotifier* notifier)
{
    g_notifier = notifier;
}

INotifier& notifier()
{
    if (!g_notifier)
        throw std::logic_error("UserMessages - no notifier installed (UserMessages::install)");
    return *g_notifier;
}

bool isInstalled()
{
    return g_notifier != nullptr;
}

} // namespace UserMessages
