#pragma once
// Recreates page items from the type names a project stores ("class Length"). GUI thread.
#include "Documents/DocItems/DocItem.h"

class DocItemsFactory {
public:
    // A new item for view 1 (its stored "idView" replaces it), or null for a name that is
    // not one of the six, compared exactly.
    static DocItemPtr create(const QString& typeName);
};
