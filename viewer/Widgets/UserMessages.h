#pragma once
// Where the small widgets send their message boxes: the window's notifier, which the
// services object installs for the whole process (these widgets are made by forms, so it
// cannot be handed to them). GUI thread only.
#include "Common/INotifier.h"

namespace UserMessages {
// Installs the notifier (not owned); null removes it.
void install(INotifier* notifier);
// The installed notifier; throws std::logic_error when none is installed.
INotifier& notifier();
// Whether one is installed (a widget made without the window, as in its own test, has none).
bool isInstalled();
} // namespace UserMessages
