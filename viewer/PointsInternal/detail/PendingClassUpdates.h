#pragma once
// Class changes recorded by point id until an editor flushes them: appended in constant time
// and sorted once at the flush, so a million changes cost a sort of a flat array instead of a
// million tree nodes. A later update of the same id replaces the earlier one. One thread.
#include "fileio/ClassCode.h"

#include <algorithm>
#include <utility>
#include <vector>

class PendingClassUpdates {
public:
    void set(int pointId, ClassCode newClass)
    {
        updates.emplace_back(pointId, newClass);
        sortedUpTo = 0;
    }
    bool empty() const { return updates.empty(); }
    void clear()
    {
        updates.clear();
        updates.shrink_to_fit();
        sortedUpTo = 0;
    }
    // By ascending id, one entry per id (its last update). Sorted at the first call after a change.
    const std::vector<std::pair<int, ClassCode>>& sorted()
    {
        if (sortedUpTo != updates.size() || updates.empty()) {
            std::stable_sort(updates.begin(), updates.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            // Keep the last update of each id: stable sort keeps their order within an id.
            std::vector<std::pair<int, ClassCode>> unique;
            unique.reserve(updates.size());
            for (size_t i = 0; i < updates.size(); ++i)
                if (i + 1 == updates.size() || updates[i + 1].first != updates[i].first)
                    unique.push_back(updates[i]);
            updates.swap(unique);
            sortedUpTo = updates.size();
        }
        return updates;
    }
    int size() { return int(sorted().size()); }

private:
    std::vector<std::pair<int, ClassCode>> updates;
    size_t sortedUpTo = 0;
};
