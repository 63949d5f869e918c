#pragma once
// The eighty commands the hot keys can run, one object of each, in their fixed order: the
// hot-key layout files store a command's position in this list, so the order is part of
// that file format. GUI thread only.
#include "Commands/Command.h"

#include <vector>

inline constexpr int kCommandCatalogueSize = 80;

std::vector<CommandPtr> makeCommandCatalogue();
