#pragma once
// The section fixture with a block of clouds x 0..100, y 0..50, z 0..10 in views 1 and 2 and
// one cloud file listed, for the clipping-box tests.
#include "../Settings/FakeDataFiles.h"
#include "SectionTestSupport.h"

// The eight corners of a block x 0..100, y 0..50, z 0..10 from the origin.
inline std::vector<float> block(const CVector3d& origin = CVector3d(0, 0, 0))
{
    std::vector<float> c;
    for (int i = 0; i < 8; ++i) {
        c.push_back(float(origin.m_X + (i & 1 ? 100 : 0)));
        c.push_back(float(origin.m_Y + (i & 2 ? 50 : 0)));
        c.push_back(float(origin.m_Z + (i & 4 ? 10 : 0)));
    }
    return c;
}

inline bool nearPlane(const CPlane& p, const CVector3d& normal, double shift)
{
    return near3(p.GetNormal(), normal) && std::abs(p.GetShift() - shift) < 1e-6;
}

class BoxTest : public SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        for (int id = 1; id <= 2; ++id) {
            renderer->detachPointsProvider(id, QStringLiteral("survey"));
            renderer->attachPointsProvider(id, blockCloud);
        }
        ASSERT_TRUE(appstate.LASfiles.Add(new ListEntry(QStringLiteral("/survey/block.las"))));
    }
    void TearDown() override
    {
        while (appstate.LASfiles.count() > 0)
            appstate.LASfiles.Remove(0);
        appstate.coordInfo.Reset();
        SectionTest::TearDown();
    }

    // The coordinate system's origin at (1000, 2000, 0), the block at the same global place.
    void moveOrigin()
    {
        appstate.coordInfo.SetOrigin(1000, 2000, 0);
        blockCloud = QSharedPointer<FakePointsProvider>::create("block", block(CVector3d(1000, 2000, 0)));
        for (int id = 1; id <= 2; ++id) {
            renderer->detachPointsProvider(id, QStringLiteral("block"));
            renderer->attachPointsProvider(id, blockCloud);
        }
    }
    BoxClippingPlanes& box(int id) const { return *sections->boxes().value(id); }
    // Global x of the left and right sides of an unturned box.
    double leftX(int id) const { return -box(id).left.GetShift(); }
    double rightX(int id) const { return box(id).right.GetShift(); }
    // The editing tool's activation, then a fresh box in view 1 that is the current one.
    void editView1()
    {
        sections->onClippingBox();
        sections->resetClippingBox(1, ClippingBoxResetType::ResetOneBoxToBBoxSize);
    }

    FakeFileFactory files;
    ScopedFileFactory installed{&files};
    QSharedPointer<FakePointsProvider> blockCloud = QSharedPointer<FakePointsProvider>::create("block", block());
};
