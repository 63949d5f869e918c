#pragma once
// The class changes of one file as flat arrays sorted by point id (8 bytes a change), with
// what the operations need: building from changes in any order (a radix sort), the revert,
// the merge into a new set, and the merge in place for a set that is a file's pending change.
// Copies and reverts share the sorted array, which never changes once made (a revert reads
// it with the classes exchanged), so neither copies a change. A merge in place of a few
// changes into many costs a binary search each: what it changes lies in a second, short
// array over the first (an id there replaces its entry in the first), which is folded into
// a new first array when it has grown to an eighth of it. GUI thread only.
#include "fileio/ClassCode.h"

#include <QtGlobal>

#include <memory>
#include <vector>

struct ClassChange {
    int id;
    ClassCode before;
    ClassCode after;
};

class ClassChanges {
public:
    ClassChanges() = default;
    // Changes in any order; those whose classes do not differ are dropped, and of changes of
    // one id the last one given is kept.
    explicit ClassChanges(std::vector<ClassChange> changes);

    // The changes whose classes differ.
    qint64 size() const { return live; }
    bool empty() const { return live == 0; }
    // Calls f(const ClassChange&) for every change whose classes differ, by ascending id.
    template <class F> void forEach(F&& f) const
    {
        for (Cursor c(*this); !c.done(); c.next()) {
            const ClassChange change = c.current();
            if (change.before != change.after)
                f(change);
        }
    }
    // The changes whose classes differ, by ascending id.
    std::vector<ClassChange> sorted() const;
    // No change has a larger id; -1 when there is none.
    int largestId() const;

    ClassChanges reverted() const;
    // These changes followed by `next`.
    ClassChanges mergedWith(const ClassChanges& next) const;
    // The same, in place.
    void merge(const ClassChanges& next);

private:
    using Changes = std::vector<ClassChange>;
    // Walks the changes by ascending id, the short array's entry in place of the first's.
    class Cursor {
    public:
        explicit Cursor(const ClassChanges& changes)
            : mainAt(changes.main ? changes.main->data() : nullptr), recentAt(changes.recent.data()),
              mainEnd(changes.main ? changes.main->size() : 0), recentEnd(changes.recent.size()),
              swapped(changes.swapped)
        {
        }
        bool done() const { return m == mainEnd && r == recentEnd; }
        ClassChange current() const
        {
            if (fromRecent())
                return recentAt[r];
            const ClassChange& c = mainAt[m];
            return swapped ? ClassChange{c.id, c.after, c.before} : c;
        }
        void next()
        {
            if (!fromRecent()) {
                ++m;
                return;
            }
            if (m != mainEnd && mainAt[m].id == recentAt[r].id)
                ++m; // replaced by the recent entry
            ++r;
        }

    private:
        bool fromRecent() const { return r != recentEnd && (m == mainEnd || recentAt[r].id <= mainAt[m].id); }
        const ClassChange* mainAt;
        const ClassChange* recentAt;
        size_t m = 0, mainEnd, r = 0, recentEnd;
        bool swapped;
    };

    ClassChange mainEntry(size_t i) const;
    static ClassChanges ofSorted(Changes changes);
    void fold();

    std::shared_ptr<const Changes> main; // by ascending id; shared, never changed
    bool swapped = false;                 // main read with before and after exchanged
    Changes recent;                       // by ascending id; replaces main's entries of its ids
    qint64 live = 0;
};
