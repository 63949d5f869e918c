/*
 * Checks the model layer without a worker thread or a real engine. The pure calculations (light
 * direction, look-ahead of a pan) are compared with tables of values. ModelData is driven by
 * calling workerFinished, block and unblock by hand, and its effects are read from the queue of
 * buffer ids, the memory left and a repaint counter. The layer itself is given a fake host and
 * followed from having no model to having an empty one and back.
 */
#include "Cameras/Camera.h"
#include "Models/ModelLayer.h"
#include "Models/IModelLayerHost.h"
#include "RenderingEngine/GPUMemoryManager.h"
#include "RecordingRenderingEngine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(BuffersQueue, KeepsEachIdOnceInOrderOfLastUse)
{
    BuffersQueue q;
    q.setOnBack(1);
    q.setOnBack(2);
    q.setOnBack(1);
    EXPECT_EQ(q.ids(), (QList<int>{2, 1}));
    q.remove(3);
    EXPECT_EQ(q.ids(), (QList<int>{2, 1}));
    EXPECT_EQ(q.peekFromFront(), 2);
    EXPECT_EQ(q.getFromFront(), 2);
    q.remove(1);
    EXPECT_TRUE(q.isEmpty());
}

TEST(ModelLayer, LightTravelsDownFromItsAzimuth)
{
    struct Case {
        double angle, azimuth;
        double x, y, z;
    };
    // For 30 and 315 the horizontal part is cos 30 = 0.866; x = -sin 315 * 0.866 = 0.612 and y =
    // -cos 315 * 0.866 = -0.612, while z = -sin 30. At azimuth 0 the light comes from +y, so y is
    // negative.
    for (const Case& c : {Case{30, 315, 0.612372, -0.612372, -0.5}, Case{45, 0, 0, -0.707107, -0.707107}}) {
        const CVector3d d = ModelLayer::lightDirection(c.angle, c.azimuth);
        EXPECT_NEAR(d.m_X, c.x, 1e-6);
        EXPECT_NEAR(d.m_Y, c.y, 1e-6);
        EXPECT_NEAR(d.m_Z, c.z, 1e-6);
    }
}

TEST(ModelLayer, RequestedAreaLooksAheadOfAPanWithinHalfTheView)
{
    struct Case {
        const char* name;
        SDoubleRect previous;
        SDoubleRect current;
        int x, y;
    };
    // The expected values are half the shift of the view's centre, in pixels of the current view,
    // with the x sign reversed. For the zoom out the centre moves by (-50, 50) in a view 200 wide
    // and high: 50 / 200 * 800 / 2 = 100 and 50 / 200 * 600 / 2 = 75. A far move would give
    // thousands and stops at 400 and 300.
    const Case cases[] = {
        {"moved left by half a width", {0, 0, 100, 100}, {-50, 0, 50, 100}, 200, 0},
        {"moved right by half a width", {0, 0, 100, 100}, {50, 0, 150, 100}, -200, 0},
        {"moved far left: half the view", {0, 0, 100, 100}, {-1000, 0, -900, 100}, 400, 0},
        {"moved far right and up: half the view", {0, 0, 100, 100}, {1000, 1000, 1100, 1100}, -400, -300},
        {"zoomed in", {0, 0, 100, 100}, {-40, 0, 50, 90}, 0, 0},
        {"zoomed out: a translation", {0, 0, 100, 100}, {-100, 0, 100, 200}, 100, -75},
    };
    for (const Case& c : cases) {
        // Starts from 99 so that the zoomed-in case shows that zeros are really written.
        int x = 99, y = 99;
        ModelLayer::translation(c.current, c.previous, 800, 600, x, y);
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
    }
}

// A ModelData over an empty provider: its results are handed in as the fill thread would.
struct Data {
    Data() : memory(1), data(QSharedPointer<ModelProvider>::create(QStringLiteral("default")), memory,
                             [](int) { return VertexDataBuilderPtr(); }, [this] { ++repaints; })
    {
    }
    static ModelVertexBufferPtrHash buffers(std::initializer_list<std::pair<int, unsigned>> idsAndTriangles)
    {
        ModelVertexBufferPtrHash h;
        for (auto [id, count] : idsAndTriangles) {
            auto vb = ModelVertexBufferPtr::create();
            vb->count = count;
            h.insert(id, vb);
        }
        return h;
    }
    // Keep memory and repaints declared before data: members are built in this order, and data
    // receives the manager and a callback that counts into repaints.
    GPUMemoryManager memory;
    int repaints = 0;
    ModelData data;
};

TEST(ModelData, ResultsWhileBlockedWaitAndOnlyTheLastIsApplied)
{
    Data d;
    d.data.block();
    d.data.workerFinished(Data::buffers({{1, 10}}), {1});
    d.data.workerFinished(Data::buffers({{2, 10}}), {2});
    EXPECT_TRUE(d.data.getVertexBuffers().isEmpty());
    d.data.unblock();
    // Buffer 2 alone is there: the second result replaced the first one while both waited, rather
    // than being merged with it.
    EXPECT_EQ(d.data.getVertexBuffers().size(), 1);
    EXPECT_EQ(d.data.queuedIds(), (QList<int>{2}));
    EXPECT_EQ(d.repaints, 1);
    d.data.unblock();
    EXPECT_EQ(d.repaints, 1) << "applied exactly once";

    d.data.block();
    d.data.workerFinished({}, {7}); // no new vertex buffers: dropped
    d.data.unblock();
    EXPECT_EQ(d.data.queuedIds(), (QList<int>{2}));
}

TEST(ModelData, EvictsTheLeastRecentlyShownButNeverWhatIsShown)
{
    Data d;
    const qint64 budget = d.memory.memoryLeft();
    d.data.workerFinished(Data::buffers({{1, 1000}, {-1, 5}}), {1, -1});
    d.data.workerFinished(Data::buffers({{2, 1000}}), {2, -1});
    // Each triangle costs 60 bytes. The surround buffer, id -1, is handed in once but listed as
    // shown twice, and its 5 triangles are charged once: 120,300 bytes in all.
    EXPECT_EQ(d.memory.memoryLeft(), budget - 2000 * 60 - 5 * 60);
    EXPECT_EQ(d.data.queuedIds(), (QList<int>{1, 2})) << "the surround buffer is never queued";
    // With nothing left, buffer 3 needs 60,000 bytes and can get them only from buffers that are
    // not in the shown set.
    d.memory.acquireMemory(int(d.memory.memoryLeft())); // the budget used up elsewhere
    d.data.workerFinished(Data::buffers({{3, 1000}}), {3, -1});
    EXPECT_EQ(d.data.queuedIds(), (QList<int>{3})) << "1 and 2 evicted, 3 is on screen";
    d.data.buffersCleared({3});
    EXPECT_EQ(d.data.queuedIds(), (QList<int>{})) << "an empty provider's buffers go at once";
}

class FakeHost : public IModelLayerHost {
public:
    VertexDataBuilderPtr getVertexDataBuilder(int capacity) override { return engine.getVertexDataBuilder(capacity); }
    void forceRenderingEngineRepaint() override {}
    CVector3d getGlobalOrigin() const override { return CVector3d(1000, 2000, 0); }
    bool sectionPlanesForRange(int, Planes&) const override { return false; }
    ModelReadSettings modelReadSettings() const override { return {}; }
    RecordingRenderingEngine engine;
};

TEST(ModelLayer, MakesProvidersAndKnowsNothingWithoutModels)
{
    FakeHost host;
    GPUMemoryManager memory(1);
    ModelLayer layer(host, &memory);
    SDoubleBBox box{1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(layer.boundingBox(box));
    // A false return must leave the caller's box as it was.
    EXPECT_EQ(box.m_XMin, 1);
    const ModelProviderPtr provider = layer.createModelProvider(QStringLiteral("default"));
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->getName(), QStringLiteral("default"));
    // Data for number 3 exists from here until removeProvider is called with the same number and
    // provider name.
    layer.setProvider(3, provider);
    ASSERT_TRUE(layer.modelData(3));
    EXPECT_FALSE(layer.boundingBox(box)) << "an empty model has no box";
    CVector3d centre;
    EXPECT_FALSE(layer.getCenterOfMassOfVisiblePoints(3, Camera(), 100, 100, centre));
    layer.removeProvider(3, QStringLiteral("default"));
    EXPECT_FALSE(layer.modelData(3));
}

} // namespace
