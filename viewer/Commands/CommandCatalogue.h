#pragma once
// The eighty-two commands the hot keys can run, one object of each, in their fixed order:
// the hot-key layout files store a command's position in this list, so the order is part
// of that file format (a file of the eighty earlier commands reads as it did). GUI thread
// only.
#include "Commands/Command.h"

#include <vector>

inline constexpr int kCommandCatalogueSize = 82;

std::vector<CommandPtr> makeCommandCatalogue();
