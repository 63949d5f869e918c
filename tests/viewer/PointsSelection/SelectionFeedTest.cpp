// The feed reads a pass on a thread of its own and tests each portion on whichever thread
// comes to it first: the portions must still come out in the order read, each tested once;
// a failed read must come out after the portions read before it; and a feed dropped early
// must stop reading.
#include "FakeSelectionProvider.h"
#include "PointsSelection/SelectionFeed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

std::vector<SelectionPoint> row(unsigned n)
{
    std::vector<SelectionPoint> points;
    for (unsigned i = 0; i < n; ++i)
        points.push_back({float(i), 1, 0, 2, 0, i});
    return points;
}

// Fails its failingRead-th read.
class FailingProvider : public FakeSelectionProvider {
public:
    using FakeSelectionProvider::FakeSelectionProvider;
    PointsBufferPtr readPoints(int maxPointCount) override
    {
        if (++readsSoFar == failingRead)
            throw std::runtime_error("b.las: portion 3 ends inside its classes");
        return FakeSelectionProvider::readPoints(maxPointCount);
    }
    int failingRead = 0;
    int readsSoFar = 0;
};

QSharedPointer<FailingProvider> cloud(unsigned points, int portion)
{
    auto provider = QSharedPointer<FailingProvider>::create("b.las", row(points));
    provider->portion = portion;
    return provider;
}

// The ids of the points that passed, walking the feed to its end.
std::vector<unsigned> passedIds(SelectionFeed& feed)
{
    std::vector<unsigned> ids;
    for (const SelectionFeed::Portion* p = &feed.next(); p->buffer->pointsCount > 0; p = &feed.next())
        for (int j = 0; j < p->passed; ++j)
            ids.push_back(p->buffer->ids[p->places[size_t(j)]]);
    return ids;
}

} // namespace

TEST(SelectionFeed, HandsOutEveryPortionInOrderTestedOnce)
{
    std::atomic<int> tests{0};
    const SelectionFeed::Test evenIds = [&tests](const PointsBuffer& b, int* places) {
        ++tests;
        int n = 0;
        for (int i = 0; i < b.pointsCount; ++i)
            if (b.ids[i] % 2 == 0)
                places[n++] = i;
        return n;
    };
    std::vector<unsigned> expected;
    for (unsigned i = 0; i < 1000; i += 2)
        expected.push_back(i);
    // Several passes: which thread tests which portion varies from run to run.
    for (int run = 0; run < 20; ++run) {
        tests = 0;
        auto provider = cloud(1000, 7);
        SelectionFeed feed(provider, DT_ALL, {}, PointsReadContext{}, 1 << 20, evenIds);
        ASSERT_EQ(passedIds(feed), expected) << run;
        EXPECT_EQ(tests.load(), 143) << run; // 142 portions of 7 and one of 6; never the empty one
    }
}

TEST(SelectionFeed, AFailedReadComesAfterThePortionsReadBeforeIt)
{
    auto provider = cloud(100, 10);
    provider->failingRead = 4;
    SelectionFeed feed(provider, DT_ALL, {}, PointsReadContext{}, 1 << 20, [](const PointsBuffer& b, int* places) {
        for (int i = 0; i < b.pointsCount; ++i)
            places[i] = i;
        return b.pointsCount;
    });
    for (unsigned first = 0; first < 30; first += 10) {
        const SelectionFeed::Portion& p = feed.next();
        ASSERT_EQ(p.passed, 10);
        EXPECT_EQ(p.buffer->ids[0], first);
    }
    try {
        feed.next();
        FAIL() << "the failed read was not reported";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "b.las: portion 3 ends inside its classes");
    }
}

TEST(SelectionFeed, StopsAfterAFirstPortionWithoutIdsAndWhenDroppedEarly)
{
    const auto keepAll = [](const PointsBuffer& b, int* places) {
        for (int i = 0; i < b.pointsCount; ++i)
            places[i] = i;
        return b.pointsCount;
    };
    auto ascii = cloud(100, 10);
    ascii->withIds = false;
    {
        SelectionFeed feed(ascii, DT_ALL, {}, PointsReadContext{}, 1 << 20, keepAll);
        const SelectionFeed::Portion& p = feed.next();
        EXPECT_EQ(p.buffer->pointsCount, 10);
        EXPECT_FALSE(p.buffer->containsIds);
        EXPECT_EQ(p.passed, 0);
        EXPECT_THROW(feed.next(), std::logic_error); // nothing follows
    }
    EXPECT_EQ(ascii->log()->reads, 1);

    auto large = cloud(100000, 10);
    {
        SelectionFeed feed(large, DT_ALL, {}, PointsReadContext{}, 1 << 20, keepAll);
        EXPECT_EQ(feed.next().buffer->ids[0], 0u);
    }
    // The one handed out and at most a few read ahead.
    EXPECT_LE(large->log()->reads, 6);
    EXPECT_EQ(large->log()->resets, 1);
}
