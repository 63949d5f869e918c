// Large clouds: the selection keeps ids and classes of the points it takes and reads their
// other values again through a copy of the provider when they are first asked for. What a
// caller sees must be what the selection of a small cloud holds.
#include "../FunctionStack/ToolTestSupport.h"
#include "FakeSelectionProvider.h"
#include "SurveyCache.h"
#include "Cameras/Camera.h"
#include "PointsInternal/HDDPointsCache.h"
#include "PointsInternal/HDDPointsProvider.h"
#include "PointsSelection/PointsSelector.h"
#include "PointsSelection/RectArea.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>

#include <stdexcept>

namespace {

void expectSameSelection(const FileSelection& kept, const FileSelection& plain)
{
    ASSERT_EQ(kept.size(), plain.size());
    EXPECT_EQ(kept.getIds(), plain.getIds());
    for (int k = 0; k < plain.size(); ++k) {
        ASSERT_EQ(*kept.classAt(k), *plain.classAt(k)) << k;
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(kept.coordsAt(k)[c], plain.coordsAt(k)[c]) << k;
        const SRGBA a = *kept.colorAt(k), b = *plain.colorAt(k);
        ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << k;
        ASSERT_EQ(*kept.intensityAt(k), *plain.intensityAt(k)) << k;
        ASSERT_EQ(*kept.isLastAt(k), *plain.isLastAt(k)) << k;
    }
    const SDoubleRect r = kept.getBoundingRect(), s = plain.getBoundingRect();
    EXPECT_TRUE(r.m_XMin == s.m_XMin && r.m_YMin == s.m_YMin && r.m_XMax == s.m_XMax && r.m_YMax == s.m_YMax);
}

class SelectionPass : public ::testing::Test {
protected:
    SelectionPass()
    {
        view().camera.setCamera(CVector3d(0, 0, 100), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
        view().options.setCloudClasses({2, 5, 6});
        filter.setMode(PointsChange::Normal);
        filter.setClasses({2, 5, 6});
        kept.setKeepPassFrom(0);
    }
    FakeView& view() { return context.view(1); }
    QSharedPointer<FakeSelectionProvider> addCloud(std::vector<SelectionPoint> points, int portion)
    {
        auto provider = QSharedPointer<FakeSelectionProvider>::create(
            "a.las", std::move(points), SVector3d{context.origin.m_X, context.origin.m_Y, context.origin.m_Z});
        provider->portion = portion;
        view().providers = {provider};
        return provider;
    }
    SelectionResult select(const PointsSelector& selector, QStringList* skipped = nullptr)
    {
        const RectArea area(CVector3d(0, 10, 0), CVector3d(10, 0, 0), view().camera, context.origin);
        PointsChange f = filter;
        return selector.select(context, 1, area, f, skipped);
    }

    FakeContext context;
    PointsChange filter;
    PointsSelector plain, kept;
};

// 70,000 points over more than one block of the selection, in portions of 4096: every seventh
// outside the area, a run of hidden class 9 that fills whole portions, and the last thousand
// repeating early ids (their first values stay).
std::vector<SelectionPoint> mixedCloud()
{
    std::vector<SelectionPoint> points;
    for (unsigned i = 0; i < 70000; ++i) {
        const float x = i % 7 == 3 ? 15.0f : float(i % 100) * 0.1f + 0.05f;
        const ClassCode cls = i >= 20000 && i < 26000 ? 9 : ClassCode(2 + 4 * (i % 2));
        points.push_back({x, float((i / 100) % 100) * 0.1f + 0.05f, float(i % 50), cls, float(i % 1000),
                          i >= 69000 ? i - 69000 : i, i % 3 == 0});
    }
    return points;
}

} // namespace

TEST_F(SelectionPass, HoldsWhatASmallCloudsSelectionHolds)
{
    struct Case {
        const char* name;
        std::vector<SelectionPoint> points;
        int portion;
    };
    std::vector<SelectionPoint> all;
    for (unsigned i = 0; i < 300; ++i)
        all.push_back({float(i % 10) + 0.5f, float(i / 30) + 0.5f, 1.0f, 2, float(i), i, i % 2 == 0});
    const Case cases[] = {{"mixed", mixedCloud(), 4096}, {"all taken", all, 64}, {"one portion", all, 1 << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cloud = addCloud(c.points, c.portion);
        const SelectionResult expected = select(plain);
        const int resets = cloud->log()->resets;
        const SelectionResult got = select(kept);
        ASSERT_EQ(got.keys(), expected.keys());
        // Ids and classes come without reading again; the other values with one more pass.
        EXPECT_EQ(got["a.las"]->getIds(), expected["a.las"]->getIds());
        EXPECT_EQ(*got["a.las"]->getClass(7), *expected["a.las"]->getClass(7));
        EXPECT_EQ(cloud->log()->resets, resets + 1);
        expectSameSelection(*got["a.las"], *expected["a.las"]);
        EXPECT_EQ(cloud->log()->resets, resets + 2);
    }
}

TEST_F(SelectionPass, NoPointTakenLeavesNoSelection)
{
    std::vector<SelectionPoint> hidden = mixedCloud();
    for (SelectionPoint& p : hidden)
        p.cls = 9;
    auto cloud = addCloud(hidden, 4096);
    EXPECT_TRUE(select(kept).isEmpty());
}

// A large cloud is read on a thread of its own: one without point ids is still named and
// read no further than its first portion.
TEST_F(SelectionPass, ACloudWithoutPointIdsIsNamedAfterOneRead)
{
    auto cloud = addCloud(mixedCloud(), 4096);
    cloud->withIds = false;
    QStringList skipped;
    EXPECT_TRUE(select(kept, &skipped).isEmpty());
    EXPECT_EQ(skipped, QStringList({"a.las"}));
    EXPECT_EQ(cloud->log()->reads, 1);
}

// Classes are those of selection time even when an edit changed the cloud before the other
// values were first asked for; points added afterwards come after the pass's.
TEST_F(SelectionPass, KeepsTheClassesOfSelectionTimeAndTakesLaterPoints)
{
    auto cloud = addCloud(mixedCloud(), 4096);
    const SelectionResult expected = select(plain);
    const SelectionResult got = select(kept);
    for (unsigned id : {0u, 1u, 4u, 69999u})
        cloud->setClass(id, 11);
    expectSameSelection(*got["a.las"], *expected["a.las"]);

    FileSelection& s = *got["a.las"];
    const int before = s.size();
    const float xyz[3] = {1, 2, 3};
    const SRGBA color(1, 2, 3, 4);
    const float intensity = 5;
    const ClassCode cls = 6;
    const unsigned int newId = 123456, oldId = s.idAt(0);
    const bool last = true;
    s.addPoint(xyz, &color, &intensity, &cls, &newId, &last);
    s.addPoint(xyz, &color, &intensity, &cls, &oldId, &last);
    ASSERT_EQ(s.size(), before + 1);
    EXPECT_EQ(s.idAt(before), newId);
    EXPECT_EQ(s.getCoords(newId)[2], 3.0f);
    EXPECT_EQ(s.coordsAt(0)[0], expected["a.las"]->coordsAt(0)[0]);
}

// A cloud that no longer delivers the points selected (a rebuilt cache) is refused by name
// when the other values are asked for; ids and classes still answer.
TEST_F(SelectionPass, ACloudChangedSinceTheSelectionIsNamed)
{
    const struct {
        const char* name;
        bool reverse;
        size_t drop;
    } cases[] = {{"other order", true, 0}, {"a point less", false, 1}, {"a portion less", false, 4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SelectionPoint> points = mixedCloud();
        auto cloud = addCloud(points, 4096);
        const SelectionResult got = select(kept);
        if (c.reverse)
            std::reverse(points.begin(), points.end());
        points.resize(points.size() - c.drop);
        cloud->setPoints(points);
        const FileSelection& s = *got["a.las"];
        EXPECT_EQ(*s.classAt(1), 6);
        try {
            (void)s.coordsAt(0);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("a.las"), std::string::npos) << e.what();
        }
    }
}

// The real disk cache: a second copy of its provider reads the same points in the same order.
TEST(SelectionPassOnDisk, HoldsWhatAPlainSelectionHolds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SurveyCache survey = writeSurveyCache(dir.filePath("cache"), 60000, 4);
    const PointsProviderPtr provider(new HDDPointsProvider(HDDPointsCachePtr(new HDDPointsCache(survey.source))));
    const CVector3d origin(survey.origin.x, survey.origin.y, survey.origin.z);
    Camera camera;
    camera.setProjection(CAMERA_PROJECTION_ORTHO);
    camera.setCamera(CVector3d(0, 0, 1000), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
    // Three fifths of the survey in x, the whole in y: cubes inside, across the edge and outside.
    const double x0 = survey.box.m_XMin - origin.m_X - 1, y0 = survey.box.m_YMin - origin.m_Y - 1;
    const double x1 = x0 + (survey.box.m_XMax - survey.box.m_XMin) * 0.6, y1 = survey.box.m_YMax - origin.m_Y + 1;
    const RectArea area(camera.getGlobalToCamera() * CVector3d(x0, y1, 0),
                        camera.getGlobalToCamera() * CVector3d(x1, y0, 0), camera, origin);
    PointsChange filter; // every class
    PointsSelector plain, kept;
    kept.setKeepPassFrom(0);
    SelectionResult expected, got;
    plain.selectFromClouds({provider}, area, filter, {}, origin, expected, nullptr);
    kept.selectFromClouds({provider}, area, filter, {}, origin, got, nullptr);
    ASSERT_EQ(got.size(), 1);
    EXPECT_GT(got.first()->size(), 20000);
    EXPECT_LT(got.first()->size(), 50000);
    expectSameSelection(*got.first(), *expected.first());
    cacheTools::setCacheRoot(QString());
}
