#include "Models/ModelProvider.h"
#include "ModelTestClouds.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace modeltest;

std::unique_ptr<ModelProvider> makeProvider(const QString& memInfoPath = QStringLiteral("/proc/meminfo"))
{
    auto p = std::make_unique<ModelProvider>(QStringLiteral("default"), ModelProvider::SettingsSource{}, memInfoPath);
    ModelColorSource solid;
    solid.hasStillColor = true;
    solid.stillColor = SRGBA(177, 177, 177, 255);
    p->setColorSource(solid);
    p->setClasses(kAllClasses);
    return p;
}

TEST(ModelProvider, CloudsAreHandedOverWithTheFirstRequest)
{
    auto provider = makeProvider();
    EXPECT_TRUE(provider->paramsChanged());
    EXPECT_FALSE(provider->paramsChanged()) << "reported once";
    EXPECT_TRUE(provider->isEmpty());
    EXPECT_FLOAT_EQ(provider->getProgress(), 0.0f);

    provider->setPointProviders({grid("a", 10, 10, 1.0f), grid("b", 30, 10, 1.0f, 50, 0), grid("c", 60, 10, 1.0f, 0, 50)});
    EXPECT_FALSE(provider->isEmpty());
    EXPECT_TRUE(provider->workerForTests()->isEmpty()) << "not before a model is asked for";
    EXPECT_TRUE(provider->getCpuPreview().isEmpty());

    QSignalSpy ready(provider.get(), &ModelProvider::modelReady);
    provider->startPreparingModel({});
    EXPECT_FLOAT_EQ(provider->getProgress(), 0.01f);
    ASSERT_TRUE(ready.wait(20000));
    EXPECT_FLOAT_EQ(provider->getProgress(), 1.0f);
    EXPECT_EQ(provider->getCpuPreview().size(), 1000) << "small clouds are taken whole";
}

TEST(ModelProvider, PreviewIsSharedByTheCloudsSizes)
{
    auto provider = makeProvider();
    provider->setPointProviders({grid("a", 400, 250, 1.0f), grid("b", 600, 250, 1.0f, 0, 300),
                                 grid("c", 1000, 250, 1.0f, 0, 600)});
    QSignalSpy ready(provider.get(), &ModelProvider::modelReady);
    provider->startPreparingModel(boxPlanes(-10, -10, -5, -5)); // nothing visible: hands the clouds over
    ASSERT_TRUE(ready.wait(20000));
    const QVector<CVector3d>& preview = provider->getCpuPreview();
    EXPECT_LE(preview.size(), ModelProvider::kCpuPreviewPoints);
    EXPECT_GE(preview.size(), ModelProvider::kCpuPreviewPoints - 3);
    int inA = 0, inB = 0, inC = 0;
    for (const CVector3d& p : preview)
        (p.m_Y < 290 ? inA : (p.m_Y < 590 ? inB : inC))++;
    EXPECT_NEAR(inA, 40000, 2);
    EXPECT_NEAR(inB, 60000, 2);
    EXPECT_NEAR(inC, 100000, 2);
}

TEST(ModelProvider, EmptyCloudListClearsEveryTileAtOnce)
{
    auto provider = makeProvider();
    provider->setPointProviders({grid("a", 30, 30, 1.0f)});
    QSignalSpy ready(provider.get(), &ModelProvider::modelReady);
    provider->startPreparingModel({});
    ASSERT_TRUE(ready.wait(20000));
    const int tileId = ready.at(0).at(0).value<QList<TrianglesBuffer>>().at(1).getId();
    QSignalSpy cleared(provider.get(), &ModelProvider::buffersCleared);
    provider->setPointProviders({});
    ASSERT_TRUE(cleared.wait(30000) || !cleared.isEmpty());
    EXPECT_TRUE(cleared.at(0).at(0).value<QSet<int>>().contains(tileId));
    EXPECT_FLOAT_EQ(provider->getProgress(), 0.0f);
    EXPECT_TRUE(provider->isEmpty());
}

// Requests while the worker works: the result is reported once, then exactly one run with
// the last request's planes.
TEST(ModelProvider, RequestsWhileWorkingKeepOnlyTheLast)
{
    auto provider = makeProvider();
    provider->setPointProviders({grid("big", 500, 500, 1.0f)});
    QSignalSpy ready(provider.get(), &ModelProvider::modelReady);
    provider->startPreparingModel({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider->workerForTests()->isWorking() || !ready.isEmpty(); }, 20000));
    ASSERT_TRUE(ready.isEmpty()) << "the run ended before the test could queue behind it";
    provider->startPreparingModel(boxPlanes(-100, -100, -50, -50)); // nothing visible
    provider->startPreparingModel({});                              // everything
    // Pending until the last request queued has sent its triangles: nothing comes after.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.size() >= 2 && !provider->isRequestPending(); }, 60000));
    EXPECT_EQ(ready.size(), 2);
    // The everything request found the tiles of the first run filled and sent them again.
    const auto second = ready.at(1).at(0).value<QList<TrianglesBuffer>>();
    EXPECT_GE(second.size(), 2);
    EXPECT_FLOAT_EQ(provider->getProgress(), 1.0f);
}

// A picture that must be whole waits for the model: the provider is pending from a request
// until the last request queued behind it has sent its triangles, and says so once; a stop
// (a changed setting) leaves nothing pending.
TEST(ModelProvider, PendingUntilTheLastRequestHasEnded)
{
    auto provider = makeProvider();
    provider->setPointProviders({grid("big", 500, 500, 1.0f)});
    QSignalSpy ready(provider.get(), &ModelProvider::modelReady);
    QSignalSpy settled(provider.get(), &ModelProvider::requestsSettled);
    EXPECT_FALSE(provider->isRequestPending());
    provider->startPreparingModel({});
    EXPECT_TRUE(provider->isRequestPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider->workerForTests()->isWorking() || !ready.isEmpty(); }, 20000));
    ASSERT_TRUE(ready.isEmpty()) << "the run ended before the test could queue behind it";
    provider->startPreparingModel(boxPlanes(-100, -100, -50, -50));
    ASSERT_TRUE(settled.wait(30000));
    EXPECT_EQ(ready.size(), 2) << "settled before the last request's triangles";
    EXPECT_FALSE(provider->isRequestPending());
    // Said once: the next request's own settling is the next one.
    provider->startPreparingModel({});
    ASSERT_TRUE(settled.wait(30000));
    EXPECT_EQ(settled.size(), 2);

    auto stopped = makeProvider();
    stopped->setPointProviders({grid("big", 500, 500, 1.0f)});
    QSignalSpy stoppedSettled(stopped.get(), &ModelProvider::requestsSettled);
    stopped->startPreparingModel({});
    ASSERT_TRUE(stopped->isRequestPending());
    stopped->setClasses({2});
    EXPECT_FALSE(stopped->isRequestPending());
    EXPECT_EQ(stoppedSettled.size(), 1);
}

// A run whose points cannot be read ends rather than leaving its request pending for ever:
// the request settles once and says why, in words; the next request that brings a model clears that.
TEST(ModelProvider, ARunThatCannotReadItsPointsSettlesAndSaysWhy)
{
    auto provider = makeProvider();
    provider->setPointProviders({PointsProviderPtr(new UnreadableProvider(grid("gone", 30, 30, 1.0f)))});
    QSignalSpy ready(provider.get(), &ModelProvider::modelReady);
    QSignalSpy settled(provider.get(), &ModelProvider::requestsSettled);
    provider->startPreparingModel({});
    ASSERT_TRUE(settled.wait(20000));
    EXPECT_FALSE(provider->isRequestPending());
    EXPECT_TRUE(ready.isEmpty());
    EXPECT_EQ(provider->lastFailure(), QStringLiteral("gone.cache: the file is gone"));

    provider->setPointProviders({grid("back", 30, 30, 1.0f)});
    provider->startPreparingModel({});
    ASSERT_TRUE(settled.wait(30000));
    EXPECT_EQ(settled.size(), 2); // the failed run settled once
    EXPECT_EQ(ready.size(), 1);
    EXPECT_TRUE(provider->lastFailure().isEmpty());
}

TEST(ModelProvider, ChangedPointsWidenTheirPlanesBy32)
{
    auto provider = makeProvider();
    provider->setPointProviders({claiming(2000000, 200, 10)});
    QSignalSpy ready(provider.get(), &ModelProvider::modelReady);
    provider->startPreparingModel(boxPlanes(-10, -10, -5, -5));
    ASSERT_TRUE(ready.wait(20000)) << "the run is over: the worker's tiles may be read";
    ModelProviderWorker* worker = provider->workerForTests();
    QSet<int> reaching68;
    for (int k = 0; k < worker->lodsCount(); ++k)
        for (const ModelTilePtr& t : worker->lodTiles(k)->getTiles())
            if (t->getBBox().m_XMax > 68.0)
                reaching68.insert(t->getTrianglesBuffer().getId());
    QSignalSpy cleared(provider.get(), &ModelProvider::buffersCleared);
    provider->paramsChanged();
    provider->updateModel({CPlane(CVector3d(1, 0, 0), -100.0)}); // x >= 100
    ASSERT_TRUE(cleared.wait(30000) || !cleared.isEmpty());
    EXPECT_EQ(cleared.at(0).at(0).value<QSet<int>>(), reaching68);
    EXPECT_TRUE(provider->paramsChanged());
}

// A visible-area request arriving while the whole model is prepared waits for the end of
// the preparation (it would otherwise reuse the points being triangulated) and then finds
// every tile filled.
TEST(ModelProvider, RequestDuringTheWholeModelIsServedAfterIt)
{
    QTemporaryDir dir;
    auto provider = makeProvider(memInfo(dir, 16 * 1024, 15 * 1024));
    provider->setPointProviders({grid("big", 700, 700, 1.0f)});
    QSignalSpy prepared(provider.get(), &ModelProvider::wholeModelPrepared);
    QSignalSpy ready(provider.get(), &ModelProvider::modelReady);
    QList<QString> order;
    QObject::connect(provider.get(), &ModelProvider::wholeModelPrepared, [&] { order << QStringLiteral("prepared"); });
    QObject::connect(provider.get(), &ModelProvider::modelReady, [&] { order << QStringLiteral("ready"); });
    provider->startPreparingWholeModel();
    provider->startPreparingModel({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ready.isEmpty(); }, 60000));
    EXPECT_EQ(order, (QList<QString>{QStringLiteral("prepared"), QStringLiteral("ready")}));
}

TEST(ModelProvider, StopEndsTheWholeModelWithItsSignal)
{
    QTemporaryDir dir;
    auto provider = makeProvider(memInfo(dir, 16 * 1024, 15 * 1024));
    provider->setPointProviders({grid("big", 700, 700, 1.0f)});
    QSignalSpy prepared(provider.get(), &ModelProvider::wholeModelPrepared);
    provider->startPreparingWholeModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider->workerForTests()->isWorking() || !prepared.isEmpty(); }, 60000));
    provider->stopPreparingModel();
    ASSERT_TRUE(prepared.wait(60000) || !prepared.isEmpty());
    EXPECT_EQ(prepared.size(), 1);
    EXPECT_FLOAT_EQ(provider->getProgress(), 0.0f);
}

} // namespace
