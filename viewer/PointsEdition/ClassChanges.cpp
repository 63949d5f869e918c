/*
 * Builds and combines sets of class changes held as a shared main array plus a short recent array.
 * A new set sorts its input, keeps one change per id and passes through ofSorted, which starts it
 * with an empty recent array. Merging either walks both sets side by side into a new array or, for
 * few changes against many, patches the recent array until fold makes one array again. The count
 * in live must follow each of these steps, since size and the reserve in sorted rely on it.
 */
#include "PointsEdition/ClassChanges.h"

#include <algorithm>

namespace {

bool byId(const ClassChange& a, const ClassChange& b)
{
    return a.id < b.id;
}

// Sorts by id, keeping the order of equal ids: two passes of 16 bits over the id with its
// sign bit flipped (so that the order is that of signed ids), a pass skipped where every id
// has the same digit.
void sortById(std::vector<ClassChange>& changes)
{
    // Each pass below sets up 65537 counters, which is much work for a short list. The sort has to
    // be stable here too, because the constructor takes the last of equal ids as the one given
    // last.
    if (changes.size() < 4096) {
        std::stable_sort(changes.begin(), changes.end(), byId);
        return;
    }
    std::vector<ClassChange> other(changes.size());
    for (const int shift : {0, 16}) {
        const auto digit = [shift](const ClassChange& c) { return (quint32(c.id) ^ 0x80000000u) >> shift & 0xffffu; };
        std::vector<size_t> start(65537, 0);
        for (const ClassChange& c : changes)
            ++start[digit(c) + 1];
        // start[d + 1] holds the count of digit d, so a count equal to the size means this pass
        // would move nothing.
        if (std::any_of(start.begin(), start.end(), [&](size_t n) { return n == changes.size(); }))
            continue;
        // After the sums start[d] is the number of changes with a smaller digit, which is the slot
        // of the first change with digit d.
        for (size_t d = 1; d < start.size(); ++d)
            start[d] += start[d - 1];
        for (const ClassChange& c : changes)
            other[start[digit(c)]++] = c;
        changes.swap(other);
    }
}

} // namespace

ClassChanges::ClassChanges(std::vector<ClassChange> changes)
{
    sortById(changes);
    // Of one id the last change given; then only changes whose classes differ.
    size_t kept = 0;
    // The write index never passes the read index, so the array can be packed in place. The last
    // change decides alone: id 7 given as 1 to 2 and then as 1 to 1 leaves no change for 7.
    for (size_t i = 0; i < changes.size(); ++i)
        if ((i + 1 == changes.size() || changes[i + 1].id != changes[i].id) && changes[i].before != changes[i].after)
            changes[kept++] = changes[i];
    changes.resize(kept);
    if (changes.capacity() > kept + kept / 8)
        changes.shrink_to_fit();
    *this = ofSorted(std::move(changes));
}

// The input must be ascending with one change per id and differing classes, because live is set to
// its size unchecked.
ClassChanges ClassChanges::ofSorted(Changes changes)
{
    ClassChanges made;
    made.live = qint64(changes.size());
    made.main = std::make_shared<const Changes>(std::move(changes));
    return made;
}

ClassChange ClassChanges::mainEntry(size_t i) const
{
    const ClassChange& c = (*main)[i];
    return swapped ? ClassChange{c.id, c.after, c.before} : c;
}

std::vector<ClassChange> ClassChanges::sorted() const
{
    Changes out;
    out.reserve(size_t(live));
    forEach([&out](const ClassChange& c) { out.push_back(c); });
    return out;
}

int ClassChanges::largestId() const
{
    const int inMain = main && !main->empty() ? main->back().id : -1;
    return std::max(inMain, recent.empty() ? -1 : recent.back().id);
}

// The swapped flag applies to main only, so recent entries are folded into a new main first. The
// inner call then finds recent empty and just flips the flag.
ClassChanges ClassChanges::reverted() const
{
    if (!recent.empty()) {
        ClassChanges revert = ofSorted(sorted());
        return revert.reverted();
    }
    ClassChanges revert = *this;
    revert.swapped = !swapped;
    return revert;
}

ClassChanges ClassChanges::mergedWith(const ClassChanges& next) const
{
    // A set followed by its own revert (the undo of the edit just made) leaves nothing.
    if (main && main == next.main && swapped != next.swapped && recent.empty() && next.recent.empty())
        return {};
    // Twice over both: first to count, so that the new array is made at its size.
    const auto walk = [this, &next](auto&& keep) {
        Cursor a(*this), b(next);
        bool hasA = !a.done(), hasB = !b.done();
        ClassChange ca = hasA ? a.current() : ClassChange{}, cb = hasB ? b.current() : ClassChange{};
        while (hasA || hasB) {
            // Equal ids are taken from both sides at once: 5 from 1 to 2 followed by 5 from 2 to 3
            // gives 5 from 1 to 3, and followed by 5 from 2 to 1 gives nothing.
            const bool takeA = hasA && (!hasB || ca.id <= cb.id);
            const bool takeB = hasB && (!hasA || cb.id <= ca.id);
            if (takeA && takeB)
                keep(ca.id, ca.before, cb.after);
            else if (takeA)
                keep(ca.id, ca.before, ca.after);
            else
                keep(cb.id, cb.before, cb.after);
            if (takeA) {
                a.next();
                if ((hasA = !a.done()))
                    ca = a.current();
            }
            if (takeB) {
                b.next();
                if ((hasB = !b.done()))
                    cb = b.current();
            }
        }
    };
    size_t count = 0;
    walk([&count](int, ClassCode before, ClassCode after) { count += before != after; });
    Changes merged;
    merged.reserve(count);
    walk([&merged](int id, ClassCode before, ClassCode after) {
        if (before != after)
            merged.push_back({id, before, after});
    });
    return ofSorted(std::move(merged));
}

void ClassChanges::merge(const ClassChanges& next)
{
    // An empty main always takes the full pass, so main is not null in the searches below. With
    // 8000 entries, 1000 changes take the full pass and 999 are searched for.
    const size_t mainSize = main ? main->size() : 0;
    // Many changes: one pass over everything costs less than a search for each.
    if (size_t(next.size()) * 8 >= mainSize) {
        *this = mergedWith(next);
        return;
    }
    Changes added;
    next.forEach([&](const ClassChange& change) {
        const auto inRecent = std::lower_bound(recent.begin(), recent.end(), change, byId);
        if (inRecent != recent.end() && inRecent->id == change.id) {
            // Takes the entry out of the count as it was and adds it back as it becomes. An entry
            // whose classes end up equal stays, as it still hides main's entry of that id.
            live -= inRecent->before != inRecent->after;
            inRecent->after = change.after;
            live += inRecent->before != inRecent->after;
            return;
        }
        const auto inMain = std::lower_bound(main->begin(), main->end(), change, byId);
        if (inMain != main->end() && inMain->id == change.id) {
            const ClassChange own = mainEntry(size_t(inMain - main->begin()));
            live -= own.before != own.after;
            added.push_back({change.id, own.before, change.after});
            live += own.before != change.after;
            return;
        }
        added.push_back(change);
        ++live;
    });
    if (!added.empty()) {
        Changes both;
        both.reserve(recent.size() + added.size());
        // Ids already in recent were updated in place, so added shares none with it, and forEach
        // delivered added in ascending order as the merge needs.
        std::merge(recent.begin(), recent.end(), added.begin(), added.end(), std::back_inserter(both), byId);
        recent.swap(both);
    }
    if (recent.size() * 8 > mainSize)
        fold();
}

void ClassChanges::fold()
{
    *this = ofSorted(sorted());
}
