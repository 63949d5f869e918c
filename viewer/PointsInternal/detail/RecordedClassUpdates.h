#pragma once
// Class updates recorded by point id until a flush, and the lookup of the new class of an id
// during it. Updates that come by ascending id, as the operations hand them over, are kept
// in that order without a sort: as one bit per id and the classes (two bytes an update) when
// the caller said beforehand that they are dense among the ids, else as ids and classes (six
// bytes). The first id out of order turns them into (id, class) pairs, which prepare() sorts
// back (a later update of an id replaces an earlier one). Negative ids belong to no point and
// are not kept. After prepare() and until the next update, any number of threads may look up
// at once: densely kept, an id's class sits at the number of bits set before its own (counted
// per 64 ids); sparsely kept, a small filter of hashed ids turns most ids away before a
// binary search.
#include "fileio/ClassCode.h"

#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <utility>
#include <vector>

class RecordedClassUpdates {
public:
    // About count updates will come, none above largestId: they are kept densely when the
    // bits of every id up to it take no more room than ids would. Only before the first update.
    void expect(qint64 count, int largestId)
    {
        if (empty())
            dense = largestId >= 0 && qint64(largestId) <= 32 * count;
    }

    void record(int id, ClassCode cls)
    {
        if (id < 0)
            return;
        if (pairs.empty() && id > lastId) {
            if (dense) {
                const size_t word = size_t(id) / 64;
                if (word >= bits.size())
                    bits.resize(std::max(word + 1, bits.size() * 2), 0);
                bits[word] |= quint64(1) << (id % 64);
            } else {
                ids.push_back(id);
            }
            classes.push_back(cls);
            lastId = id;
            return;
        }
        if (pairs.empty()) {
            pairs.reserve(classes.size() + 1);
            forEachAscending([this](int i, ClassCode c) { pairs.emplace_back(i, c); });
            bits = {};
            ids = {};
            classes = {};
        }
        pairs.emplace_back(id, cls);
    }
    qint64 size() const { return qint64(classes.size() + pairs.size()); }
    bool empty() const { return size() == 0; }
    void clear() { *this = RecordedClassUpdates(); }

    // Makes the lookup; the updates stay as they are for a later flush.
    void prepare()
    {
        if (!pairs.empty()) {
            std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            dense = false;
            for (size_t i = 0; i < pairs.size(); ++i)
                if (i + 1 == pairs.size() || pairs[i + 1].first != pairs[i].first) { // the last update of each id
                    ids.push_back(pairs[i].first);
                    classes.push_back(pairs[i].second);
                }
            lastId = pairs.back().first;
            pairs = {};
        }
        if (dense) {
            before.resize(bits.size());
            size_t n = 0;
            for (size_t w = 0; w < bits.size(); ++w) {
                before[w] = quint32(n);
                n += size_t(bitCount(bits[w]));
            }
            if (n != classes.size())
                throw std::logic_error("RecordedClassUpdates::prepare - ids and classes out of step");
            return;
        }
        if (ids.empty()) {
            filter.clear();
            return;
        }
        // About sixteen filter bits an id.
        filterShift = 64 - std::max(6, int(std::bit_width((ids.size() * 16 - 1) | 63)));
        filter.assign((size_t(1) << (64 - filterShift)) / 64, 0);
        for (const int id : ids) {
            const size_t h = hashOf(id);
            filter[h / 64] |= quint64(1) << (h % 64);
        }
    }

    // The new class of id, when it has one.
    bool find(int id, ClassCode& cls) const
    {
        if (id < 0)
            return false;
        if (dense) {
            const size_t word = size_t(id) / 64;
            if (word >= bits.size() || !(bits[word] >> (id % 64) & 1))
                return false;
            const quint64 below = bits[word] & ((quint64(1) << (id % 64)) - 1);
            cls = classes[before[word] + size_t(bitCount(below))];
            return true;
        }
        const size_t h = hashOf(id);
        if (filter.empty() || !(filter[h / 64] >> (h % 64) & 1))
            return false;
        const auto it = std::lower_bound(ids.begin(), ids.end(), id);
        if (it == ids.end() || *it != id)
            return false;
        cls = classes[size_t(it - ids.begin())];
        return true;
    }

private:
    // The set bits of a word, without a call where the processor's own count is not assumed.
    static int bitCount(quint64 x)
    {
        x -= (x >> 1) & 0x5555555555555555ull;
        x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
        x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
        return int((x * 0x0101010101010101ull) >> 56);
    }
    template <class F> void forEachAscending(F&& f) const
    {
        if (!dense) {
            for (size_t k = 0; k < ids.size(); ++k)
                f(ids[k], classes[k]);
            return;
        }
        size_t k = 0;
        for (size_t w = 0; w < bits.size(); ++w)
            for (quint64 word = bits[w]; word; word &= word - 1)
                f(int(w * 64 + size_t(std::countr_zero(word))), classes[k++]);
    }
    size_t hashOf(int id) const { return size_t((quint64(quint32(id)) * 0x9E3779B97F4A7C15ull) >> filterShift); }

    bool dense = false;
    std::vector<quint64> bits;   // dense: one per id, by ascending id
    std::vector<int> ids;        // sparse: by ascending id
    std::vector<ClassCode> classes;  // in the order of the ids
    std::vector<quint32> before; // dense: set bits in the words before each (made by prepare)
    std::vector<quint64> filter; // sparse: hashed ids (made by prepare)
    int filterShift = 58;
    std::vector<std::pair<int, ClassCode>> pairs; // once an id came out of order
    int lastId = -1;
};
