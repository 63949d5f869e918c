#pragma once
// A renderer over the recording engine with two views side by side (view 1 on the left, view
// 2 on the right, each 400 x 600 pixels, looking down on a survey), the cross-section and
// profile managers installed as its neighbours and a document that logs the pages it is told
// to disable.
#include "CrossSections/CrossSectionManagerImplementation.h"
#include "CrossSections/ProfilerManagerImplementation.h"
#include "viewer/Renderer/RendererTestSupport.h"

#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

class PageLog : public IRendererDocument {
public:
    void render(RenderingEngine&, View&) override {}
    void writeToSettings(QSettings&) override {}
    void readFromSettings(QSettings&) override {}
    void preRender(RenderingEngine&, View&) override {}
    bool isPageEnabledForView(int) const override { return false; }
    void disablePage(int viewId) override { disabled << viewId; }
    void viewIsUnlocked(int) override {}
    double pointWidth(int) const override { return 0.0; }
    double pageScale(int) const override { return 1.0; }
    QList<int> disabled;
};

// A block of points 100 x 100 x 10 from the global origin, one a unit apart on a coarse grid.
inline std::vector<float> surveyBlock()
{
    std::vector<float> c;
    for (int x = 0; x <= 100; x += 5)
        for (int y = 0; y <= 100; y += 5)
            for (int z = 0; z <= 10; z += 5) {
                c.push_back(float(x));
                c.push_back(float(y));
                c.push_back(float(z));
            }
    return c;
}

class SectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appstate.config.cloudDetail = 50;
        appstate.crossSectionSettings = CrossSectionSettings();
        appstate.crossSectionSettings.FromView_id = 1;
        appstate.crossSectionSettings.ToView_id = 2;
        renderer = std::make_unique<Renderer>(1000, SceneCapacities{5000, 5000, 1000, 1000});
        renderer->setRenderingEngine(&engine);
        renderer->setViewControls(&controls);
        sections = std::make_unique<CrossSectionManagerImplementation>(*renderer);
        profile = std::make_unique<ProfilerManagerImplementation>(*renderer);
        RendererNeighbours parts;
        parts.functionStack = &stack;
        parts.crossSections = sections.get();
        parts.profiler = profile.get();
        parts.document = &pages;
        renderer->setNeighbours(parts);
        renderer->resize(800, 623);
        ASSERT_TRUE(renderer->getViewportSplitter().splitAt(400, 300, LeftRight));
        renderer->renderFrame();
        cloud = QSharedPointer<FakePointsProvider>::create("survey", surveyBlock());
        renderer->attachPointsProvider(1, cloud);
        renderer->attachPointsProvider(2, cloud);
        renderer->renderFrame(); // the scene's preview sample
        ASSERT_GT(renderer->getScanScene().getCpuPreviewSize(), 0);
        controls.log.clear();
    }
    void TearDown() override
    {
        sections.reset();
        profile.reset();
        renderer.reset();
    }

    ViewPtr view(int id) const { return renderer->getView(id); }

    // A section picked in view 1 along y = 50 from x = 20 to x = 80, 10 wide; committed
    // when `commit`.
    void defineAcross(bool commit = true, int defineMode = 2)
    {
        const CVector3d start(20, 50, 5), end(80, 50, 5), widthPoint(20, 45, 5);
        sections->edit(start, end, widthPoint, view(1));
        if (commit) {
            sections->edit(start, end, widthPoint, view(1), defineMode);
            sections->commit("ppp");
        }
    }

    static bool inside(const QList<CPlane>& planes, const CVector3d& p)
    {
        for (const CPlane& plane : planes)
            if (plane.PlaneSide(p) == CPlane::SIDE_BACK)
                return false;
        return true;
    }

    RecordingRenderingEngine engine;
    FakeControls controls;
    FakeStack stack;
    PageLog pages;
    QSharedPointer<FakePointsProvider> cloud;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<CrossSectionManagerImplementation> sections;
    std::unique_ptr<ProfilerManagerImplementation> profile;
};

inline ::testing::AssertionResult near3(const CVector3d& a, const CVector3d& b, double eps = 1e-6)
{
    if (std::abs(a.m_X - b.m_X) <= eps && std::abs(a.m_Y - b.m_Y) <= eps && std::abs(a.m_Z - b.m_Z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.m_X << ", " << a.m_Y << ", " << a.m_Z << ") vs (" << b.m_X
                                         << ", " << b.m_Y << ", " << b.m_Z << ")";
}
