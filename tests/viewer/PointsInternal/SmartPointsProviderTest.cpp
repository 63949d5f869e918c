/*
 * Checks a provider that forwards to an exchangeable active one and whose copies follow it. A
 * switch or a new dedicated colour given to the root reaches copies of copies, but a pass under
 * way stays on the provider it began with until the copy's next reset. The two disk caches hold
 * 4000 and 100 points, so the number of points read tells which one served a pass. The last test
 * does the same with two reading threads while the cloud is switched and edited.
 */
#include "PointsInternal/HDDPointsProvider.h"
#include "PointsInternal/RAMPointsCacheBuilder.h"
#include "PointsInternal/RAMPointsEditor.h"
#include "PointsInternal/RAMPointsProvider.h"
#include "PointsInternal/SmartPointsProvider.h"
#include "ProviderFixtures.h"


#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <thread>

using namespace providertest;

namespace {

class SmartProviders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The cubes hold ids 0 to 2999 and 3000 to 3999, so ids are unique in the cloud; the last
        // number, the grid index, keeps their file names apart.
        writeDiskCache(dir.filePath("cache"), dir.filePath("old.las"),
                       {{box(0, 10), {}, 3000, 0, true, 0}, {box(10, 20), {}, 1000, 3000, true, 1}});
        writeDiskCache(dir.filePath("cache"), dir.filePath("new.las"), {{box(0, 10), {}, 100, 0, true, 0}});
        // Comes after the caches are written: the provider gets only the source path, and
        // writeDiskCache() has set the root under which its cache lies.
        oldProvider = PointsProviderPtr(new HDDPointsProvider(HDDPointsCachePtr(new HDDPointsCache(dir.filePath("old.las")))));
        newProvider = PointsProviderPtr(new HDDPointsProvider(HDDPointsCachePtr(new HDDPointsCache(dir.filePath("new.las")))));
    }
    // The cache root is shared by the whole process and must not keep pointing into a folder that
    // goes with the fixture.
    void TearDown() override { cacheTools::setCacheRoot(QString()); }

    QTemporaryDir dir;
    PointsProviderPtr oldProvider;
    PointsProviderPtr newProvider;
};

} // namespace

TEST_F(SmartProviders, ACopyFinishesItsPassOnTheOldProviderAndSwitchesAtItsNextReset)
{
    SmartPointsProvider root(oldProvider);
    PointsProviderPtr copy = root.getCopy();
    copy->resetForDisplay(DT_COORDS, Planes(), dmRGB, {0, 1, 2, 3, 4}, displayPass());
    int got = copy->readPoints(1000)->pointsCount;
    root.setNewActiveProvider(newProvider);
    // The getters already answer from the new provider, which has not been reset yet.
    EXPECT_EQ(copy->getPointsCount(), 100);
    EXPECT_EQ(copy->getSourceName(), dir.filePath("new.las"));
    EXPECT_EQ(copy->getVisiblePointsCount(), 0);
    // readAll() does not reset, so it goes on with the running pass and adds the rest of the 4000.
    got += totalPoints(readAll(*copy, 1000));
    EXPECT_EQ(got, 4000) << "the pass under way ends on the old cache";
    copy->resetForDisplay(DT_COORDS, Planes(), dmRGB, {0, 1, 2, 3, 4}, displayPass());
    EXPECT_EQ(totalPoints(readAll(*copy)), 100);
    EXPECT_EQ(copy->getVisiblePointsCount(), 100);
}

TEST_F(SmartProviders, CopiesAtEveryDepthFollowSwitchesAndColours)
{
    // The context keeps a reference to the counter, so the counter has to outlive the passes.
    ColoringCounter counter;
    const PointsReadContext coloring = countingPass(counter);
    auto root = QSharedPointer<SmartPointsProvider>::create(oldProvider);
    PointsProviderPtr child = root->getCopy();
    PointsProviderPtr grandchild = child->getCopy();
    root->setDedicatedColor(SRGBA(0, 99, 0, 255));
    grandchild->resetForDisplay(DT_COORDS, Planes(), dmDedicated, {0, 1, 2, 3, 4}, coloring);
    // Byte 1 is the green of the first point, where CountingDisplayCalc puts the dedicated
    // colour's green.
    EXPECT_EQ(grandchild->readPoints(5)->colors[1], 99);

    // A copy destroyed while it has live copies hands them to its parent.
    child.reset();
    EXPECT_EQ(root->liveCopiesCount(), 1);
    root->setNewActiveProvider(newProvider);
    grandchild->reset(DT_COORDS, Planes(), plainPass());
    EXPECT_EQ(totalPoints(readAll(*grandchild)), 100);
    root->setDedicatedColor(SRGBA(0, 55, 0, 255));
    grandchild->resetForDisplay(DT_COORDS, Planes(), dmDedicated, {0, 1, 2, 3, 4}, coloring);
    EXPECT_EQ(grandchild->readPoints(5)->colors[1], 55);

    // Released copies are forgotten; a root destroyed first leaves its copies usable.
    grandchild.reset();
    EXPECT_EQ(root->liveCopiesCount(), 0);
    PointsProviderPtr orphan = root->getCopy();
    root.reset();
    orphan->reset(DT_COORDS, Planes(), plainPass());
    EXPECT_EQ(totalPoints(readAll(*orphan)), 100);
}

TEST_F(SmartProviders, NoActiveProviderReadsNothing)
{
    SmartPointsProvider root{PointsProviderPtr()};
    root.reset(DT_COORDS, Planes(), plainPass());
    // The result has to be an empty buffer, not null, since readers look at pointsCount at once.
    EXPECT_EQ(root.readPoints(10)->pointsCount, 0);
    EXPECT_EQ(root.getPointsCount(), 0);
}

// Two views read copies of one cloud on their own threads while the GUI side moves the cloud
// into memory, edits classes in memory, changes the display parameters and the dedicated
// colour. Every point delivered carries its own class or the edited one, every pass is whole.
TEST_F(SmartProviders, TwoFeedsReadWhileTheGuiSwitchesAndEditsClasses)
{
    RAMPointsCacheBuilder builder;
    // Built from a copy, so the build's pass does not move the provider that the feeds start from.
    RAMPointsCachePtr ram = builder.buildCacheFromProvider(oldProvider->getCopy(), plainPass());
    auto root = QSharedPointer<SmartPointsProvider>::create(oldProvider);
    std::atomic<bool> stop{false};
    std::atomic<int> badPasses{0};
    std::atomic<int> badClasses{0};
    std::atomic<int> passes{0};
    auto feed = [&](PointsProviderPtr copy, int portion) {
        while (!stop.load()) {
            // Class 9 is among the visible ones because the edits assign it; without it edited
            // points would drop out and passes would fall short of 4000.
            copy->resetForDisplay(DT_COORDS | DT_IDS, Planes(), dmRGB, {0, 1, 2, 3, 4, 9}, displayPass());
            int n = 0;
            for (;;) {
                PointsBufferPtr b = copy->readPoints(portion);
                if (b->pointsCount == 0)
                    break;
                n += b->pointsCount;
                for (int i = 0; i < b->pointsCount; ++i) {
                    const ClassCode c = b->classes[i];
                    if (c != ClassCode(b->ids[i] % 5) && c != 9)
                        ++badClasses;
                }
            }
            if (n != 4000)
                ++badPasses;
            ++passes;
        }
        TempFilePool::getInstance().closeAll();
    };
    std::thread a(feed, root->getCopy(), 700);
    std::thread b(feed, root->getCopy(), 3000);
    // Lets four passes end on the disk cache before the switch.
    while (passes.load() < 4)
        std::this_thread::yield();
    root->setNewActiveProvider(PointsProviderPtr(new RAMPointsProvider(ram)));
    for (int round = 0; round < 20; ++round) {
        RAMPointsEditor editor(ram);
        // Round r edits ids r, r + 20, r + 40 and so on, 200 a round; the 20 rounds together reach
        // each of the 4000 points once.
        for (int id = round; id < 4000; id += 20)
            editor.updatePointClass(id, 9);
        editor.flush();
        root->displayParamsChanged();
        root->setDedicatedColor(SRGBA(std::uint8_t(round), 0, 0, 255));
        const int seen = passes.load();
        // Two more finished passes per round spread the edits over the reading, so they do not all
        // fall into one pass.
        while (passes.load() < seen + 2)
            std::this_thread::yield();
    }
    // The feeds look at this only between passes, so their last pass still runs to its end and is
    // counted whole.
    stop = true;
    a.join();
    b.join();
    EXPECT_EQ(badPasses.load(), 0);
    EXPECT_EQ(badClasses.load(), 0);
    EXPECT_TRUE(ram->getClasses().contains(9));
}
