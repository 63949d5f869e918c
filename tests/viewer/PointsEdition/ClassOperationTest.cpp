#include "EditFakes.h"
#include "PointsEdition/ClassOperation.h"
#include "PointsEdition/PointsInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {
PointsOperationPtr op(ClassPairs pairs, SDoubleRect rect = {0, 0, 1, 1})
{
    return PointsOperationPtr(new ClassOperation("a.las", rect, pairs));
}
ClassPairs pairsOf(const PointsOperationPtr& o)
{
    return static_cast<const ClassOperation&>(*o).pairs();
}
FileSelectionPtr selectionOf(const QList<std::tuple<unsigned, ClassCode, float, float>>& points, const QString& name = "a.las")
{
    auto s = FileSelectionPtr::create(name);
    for (const auto& [id, cls, z, intensity] : points) {
        const float xyz[3] = {float(id), 0, z};
        const SRGBA color{};
        const bool last = true;
        s->addPoint(xyz, &color, &intensity, &cls, &id, &last);
    }
    return s;
}
} // namespace

TEST(ClassOperation, BuildMergeAndRevert)
{
    // From a selection of classes 2, 2 and 6 with the result class 6: two points.
    const ClassOperation fromSelection(selectionOf({{1, 2, 0, 0}, {2, 2, 0, 0}, {3, 6, 0, 0}}), 6);
    EXPECT_EQ(fromSelection.getPointsCount(), 2);
    EXPECT_EQ(fromSelection.pairs().value(1), qMakePair(ClassCode(2), ClassCode(6)));
    EXPECT_FALSE(fromSelection.pairs().contains(3));
    EXPECT_TRUE(ClassOperation(selectionOf({{1, 6, 0, 0}}), 6).isEmpty());
    // Ready pairs lose their unchanged ones.
    EXPECT_EQ(op({{1, {2, 2}}, {2, {2, 5}}})->getPointsCount(), 1);

    struct Case {
        const char* name;
        ClassPairs first, second, merged;
    };
    const Case cases[] = {
        {"back to the start", {{5, {2, 6}}}, {{5, {6, 2}}}, {}},
        {"on to another class", {{5, {2, 6}}}, {{5, {6, 9}}}, {{5, {2, 9}}}},
        {"another point", {{5, {2, 6}}}, {{7, {3, 6}}}, {{5, {2, 6}}, {7, {3, 6}}}},
    };
    for (const Case& c : cases) {
        const PointsOperationPtr a = op(c.first, {0, 0, 1, 1});
        const PointsOperationPtr b = op(c.second, {-1, 0.5, 0.5, 3});
        ASSERT_TRUE(a->mergePossible(b));
        const PointsOperationPtr m = a->getMerged(b);
        EXPECT_EQ(pairsOf(m), c.merged) << c.name;
        const SDoubleRect r = m->getBoundingRect();
        EXPECT_EQ(r.m_XMin, -1.0);
        EXPECT_EQ(r.m_YMax, 3.0);
        EXPECT_EQ(r.m_XMax, 1.0);
    }
    const PointsOperationPtr a = op({{5, {2, 6}}});
    EXPECT_EQ(pairsOf(a->getRevert()), (ClassPairs{{5, {6, 2}}}));
    EXPECT_TRUE(a->getMerged(a->getRevert())->isEmpty());
}

TEST(ClassOperation, ExecuteFlushesOnceAfterAllChanges)
{
    FakeEditData data;
    for (const ClassPairs& pairs : {ClassPairs{{1, {2, 6}}, {4, {3, 6}}}, ClassPairs{}}) {
        data.flushes = 0;
        data.cache.clear();
        op(pairs)->execute(PointsEditorPtr(new FakeClassEditor(data.cache, data)));
        EXPECT_EQ(data.flushes, 1);
        EXPECT_EQ(data.cache.size(), pairs.size());
    }
    EXPECT_TRUE(data.cache.isEmpty());
}

// A pending change takes every action in place: big ones, small ones that go to its short
// array, settling ones that bring points back, and undos (reverts of the last actions). After
// each it must equal the net change of a model cloud and the same merges made into new sets;
// the actions it was copied from or merged with never change.
TEST(ClassChanges, MergesInPlaceAsIntoNewSetsAndLeaveTheirSourcesAlone)
{
    std::mt19937 random(41);
    const int ids = 20000;
    std::vector<ClassCode> original(ids), current(ids);
    for (int id = 0; id < ids; ++id)
        original[size_t(id)] = current[size_t(id)] = ClassCode(random() % 4);
    const auto netChange = [&] {
        std::vector<ClassChange> net;
        for (int id = 0; id < ids; ++id)
            if (current[size_t(id)] != original[size_t(id)])
                net.push_back({id, original[size_t(id)], current[size_t(id)]});
        return net;
    };
    const auto same = [](const std::vector<ClassChange>& a, const std::vector<ClassChange>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ClassChange& x, const ClassChange& y) {
            return x.id == y.id && x.before == y.before && x.after == y.after;
        });
    };
    const auto apply = [&](const ClassChanges& step) {
        step.forEach([&](const ClassChange& c) {
            ASSERT_EQ(current[size_t(c.id)], c.before);
            current[size_t(c.id)] = c.after;
        });
    };

    ClassChanges pending, byNewSets;
    std::vector<std::pair<ClassChanges, std::vector<ClassChange>>> done; // each action, as it was made
    for (int round = 0; round < 400; ++round) {
        const int kind = round == 0 ? 0 : int(random() % 10);
        ClassChanges step;
        if (kind < 3 && !done.empty()) { // undo the last action
            step = done.back().first.reverted();
            done.pop_back();
        } else {
            // Mostly a few points; now and then many (in any order, some unchanged).
            const int count = kind == 9 || round == 0 ? 6000 : 1 + int(random() % 40);
            std::vector<ClassChange> changes;
            std::vector<bool> taken(ids, false);
            for (int k = 0; k < count; ++k) {
                const int id = int(random() % ids);
                if (taken[size_t(id)])
                    continue;
                taken[size_t(id)] = true;
                // Often back to the point's first class, so that changes settle.
                const ClassCode next = random() % 3 == 0 ? original[size_t(id)] : ClassCode(random() % 6);
                changes.push_back({id, current[size_t(id)], next});
            }
            step = ClassChanges(changes);
            done.push_back({step, step.sorted()});
        }
        apply(step);
        const ClassChanges copy = pending; // shares what it can with pending
        const std::vector<ClassChange> copyBefore = copy.sorted();
        pending.merge(step);
        byNewSets = byNewSets.mergedWith(step);
        const std::vector<ClassChange> net = netChange();
        ASSERT_TRUE(same(pending.sorted(), net)) << "round " << round;
        ASSERT_EQ(pending.size(), qint64(net.size())) << "round " << round;
        ASSERT_TRUE(same(byNewSets.sorted(), net)) << "round " << round;
        ASSERT_TRUE(same(copy.sorted(), copyBefore)) << "round " << round;
    }
    for (const auto& [action, asMade] : done)
        EXPECT_TRUE(same(action.sorted(), asMade));
    // Everything undone leaves nothing.
    while (!done.empty()) {
        pending.merge(done.back().first.reverted());
        done.pop_back();
    }
    EXPECT_TRUE(pending.empty());
}

// Changes given in any order come out by id, negative ids first; of one id the last given
// counts, and unchanged ones go (also past the size the radix sort starts at).
TEST(ClassChanges, SortsAndKeepsTheLastChangeOfAnId)
{
    for (const int n : {10, 100000}) {
        std::vector<ClassChange> given;
        for (int i = n - 1; i >= 0; --i)
            given.push_back({i - n / 2, 1, ClassCode(2 + i % 3)});
        given.push_back({3, 1, 9});
        given.push_back({4, 1, 1});
        const std::vector<ClassChange> sorted = ClassChanges(given).sorted();
        ASSERT_EQ(sorted.size(), size_t(n - 1)) << n;
        EXPECT_EQ(sorted.front().id, -n / 2);
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.id < b.id; }));
        const auto at = [&](int id) {
            return std::find_if(sorted.begin(), sorted.end(), [id](const ClassChange& c) { return c.id == id; });
        };
        EXPECT_EQ(at(3)->after, 9);
        EXPECT_EQ(at(4), sorted.end());
    }
}

TEST(PointsInfo, CountIntensitiesAndActiveZHeights)
{
    PointsInfo info;
    info.setPoints({}, {2});
    EXPECT_EQ(info.getPointsCount(), 0);
    EXPECT_EQ(info.getMinIntensity(), 0.0f);
    EXPECT_EQ(info.getMaxZActiveZ(), 0.0);

    // id, class, z, intensity; two files count together.
    SelectionResult r;
    r["a.las"] = selectionOf({{1, 5, 120, 7}, {2, 2, 101, -5}, {3, 2, 100, 30}}, "a.las");
    r["b.las"] = selectionOf({{1, 6, 300, 8}, {2, 6, 1, 9}, {3, 6, 2, 10}, {4, 6, 3, 11}}, "b.las");
    info.setPoints(r, {2});
    EXPECT_EQ(info.getPointsCount(), 7);
    EXPECT_EQ(info.getMinIntensity(), -5.0f);
    EXPECT_EQ(info.getMaxIntensity(), 30.0f);
    EXPECT_EQ(info.getMinZActiveZ(), 100.0);
    EXPECT_EQ(info.getMaxZActiveZ(), 101.0);
    info.setPoints(r, {});
    EXPECT_EQ(info.getMinZActiveZ(), 0.0);
    EXPECT_EQ(info.getMaxZActiveZ(), 0.0);
}
