#include "EditFakes.h"
#include "PointsEdition/ClassOperation.h"
#include "PointsEdition/PointsInfo.h"

#include <gtest/gtest.h>

namespace {
PointsOperationPtr op(ClassPairs pairs, SDoubleRect rect = {0, 0, 1, 1})
{
    return PointsOperationPtr(new ClassOperation("a.las", rect, pairs));
}
const ClassPairs& pairsOf(const PointsOperationPtr& o)
{
    return static_cast<const ClassOperation&>(*o).pairs();
}
FileSelectionPtr selectionOf(const QList<std::tuple<unsigned, short, float, float>>& points, const QString& name = "a.las")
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
    EXPECT_EQ(fromSelection.pairs().value(1), qMakePair(short(2), short(6)));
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
