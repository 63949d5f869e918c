// The point-cloud scene against the recording engine: previews sampled from the clouds,
// the portion pass, partial clears, vector layers and their texts, point sizes, bounding
// boxes and frames, and the queries from the previews.
#include "RenderingEngine/IDisplayOptionsHost.h"
#include "RecordingRenderingEngine.h"
#include "RenderingEngine/ScanScene.h"
#include "RenderingEngine/ViewDisplayOptions.h"

#include "Common/BaseClass.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A cloud of n points along X (x = index), coloured by index, in portions.
class LineCloud : public PointsProvider {
public:
    LineCloud(QString name, int n, bool visible = true) : m_name(std::move(name)), m_n(n), m_visible(visible) {}
    QString getSourceName() const override { return m_name; }
    qint64 getPointsCount() const override { return m_n; }
    qint64 getVisiblePointsCount() const override { return m_visible ? m_n : 0; }
    // The box is given relative to the origin passed in: 11 points reach x = 10, and with an
    // origin of x = -100 that becomes 110.
    SDoubleBBox getBoundBox(const SVector3d& o) const override
    {
        return SDoubleBBox{-o.x, -o.y, -o.z, double(m_n - 1) - o.x, 1 - o.y, 1 - o.z};
    }
    QSet<quint16> getClasses() const override { return {}; }
    void setDedicatedColor(SRGBA) override {}
    void displayParamsChanged() override {}
    // Rewinds without recording anything; the last* fields change in resetForDisplay() alone, so
    // they tell what a display pass asked for.
    void reset(int, Planes, const PointsReadContext&) override { m_pos = 0; }
    void resetForDisplay(int, Planes, DisplayMode mode, QSet<quint16> classes, const PointsReadContext& context) override
    {
        m_pos = 0;
        lastMode = mode;
        lastClasses = classes;
        lastOrigin = context.origin;
    }
    // Hands out up to max points from the current position and moves on; an exhausted or hidden
    // cloud gives a buffer with 0 points. The arrays belong to this provider and are refilled by
    // each call, so a buffer's contents hold only until the next read.
    PointsBufferPtr readPoints(int max) override
    {
        const int n = m_visible ? std::min(max, m_n - m_pos) : 0;
        auto b = PointsBufferPtr(new PointsBuffer(std::max(n, 1)));
        // At least one element is kept, so that data() points to real storage even when no point
        // is delivered.
        coordStore.assign(size_t(std::max(n, 1)) * 3, 0.0f);
        colorStore.assign(size_t(std::max(n, 1)) * 4, 255);
        for (int i = 0; i < n; ++i)
            coordStore[size_t(i) * 3] = float(m_pos + i);
        b->coords = coordStore.data();
        b->colors = colorStore.data();
        b->pointsCount = n;
        b->containsCoords = b->containsColors = true;
        m_pos += n;
        return b;
    }
    void finish() override {}
    // The copy starts at the first point and takes over neither the position nor the recorded
    // values.
    PointsProviderPtr getCopy() const override { return PointsProviderPtr(new LineCloud(m_name, m_n, m_visible)); }

    DisplayMode lastMode = dmRGB;
    QSet<quint16> lastClasses;
    // Starts at -1 so that an origin of 0 has to come from a display pass.
    SVector3d lastOrigin{-1, -1, -1};

private:
    QString m_name;
    int m_n;
    bool m_visible;
    int m_pos = 0;
    std::vector<float> coordStore;
    std::vector<unsigned char> colorStore;
};

// A view whose providers, options, camera, range and pixel size are plain fields that a test sets
// before the pass. The viewport is fixed at 400 x 300.
class TestView : public ISceneView {
public:
    TestView(int id, NullDisplayOptionsHost& host) : id(id), options(id, host) {}
    int getViewId() const override { return id; }
    SIntRect getViewport() const override { return SIntRect{0, 0, 400, 300}; }
    double getPixelSize() const override { return pixelSize; }
    SDoubleRect getRange() const override { return range; }
    QList<PointsProviderPtr> getPointsProviders() const override { return providers; }
    const ViewDisplayOptions& getDisplayOptions() const override { return options; }
    SceneCamera getSceneCamera() const override { return camera; }
    void setupProjection(RenderingEngine& engine) const override { engine.setOrthoProjection(0, 1, 0, 1, -1, 1); }
    // Global x and z are taken as screen x and y without scaling, so the expected text positions
    // can be worked out by hand.
    void project(const CVector3d& p, double& x, double& y) const override
    {
        x = p.m_X;
        y = p.m_Z; // the tests read the raised height back
    }
    CVector3d unproject(double x, double y) const override { return CVector3d(x, y, 0); }

    int id;
    ViewDisplayOptions options;
    QList<PointsProviderPtr> providers;
    double pixelSize = 0.5;
    SDoubleRect range{0, 0, 100, 100};
    SceneCamera camera;
};

// Stands in for everything the scene asks about its surroundings. Tests set the fields and the
// scene reads them through the interface. The id fields for section, profile and page start at 0,
// which matches neither view 1 nor view 2, so these features are off until a test names a view.
class TestContext : public ISceneContext {
public:
    CrossSectionShaderData crossSectionPlanes(int viewId) const override
    {
        CrossSectionShaderData d;
        if (viewId == sectionView) {
            d.destinationPlanes = sectionPlanes;
            d.clippingBoxPlanes = boxPlanes;
        }
        return d;
    }
    bool crossSectionsBoundingBox(int viewId, SDoubleBBox& box) const override
    {
        // On false the caller's box is left as it was; the raster and cloud box queries below do
        // the same.
        if (viewId != sectionView || !hasSectionBox)
            return false;
        box = sectionBox;
        return true;
    }
    bool sectionPlanesForRange(int viewId, Planes& planes) const override
    {
        if (viewId != sectionView)
            return false;
        planes.assign(rangePlanes.begin(), rangePlanes.end());
        return true;
    }
    int sectionSourceViewId() const override { return 0; }
    int profileViewId() const override { return profileView; }
    SDoubleBBox profileBoxInProfileCoords() const override { return SDoubleBBox{0, 0, 0, 10, 20, 30}; }
    SDoubleBBox profileBoxInGlobalCoords() const override { return SDoubleBBox{0, 0, 0, 1, 1, 1}; }
    // The border at x = 50 separates the layer texts used below: those at x = 10 are inside, the
    // one at x = 60 is outside.
    bool profileContainsPoint(const CVector3d& p) const override { return p.m_X < 50; }
    // The shift by 1000 makes it visible in a projected position whether profile coordinates were
    // used.
    CVector3d profileFromGlobal(const CVector3d& p) const override { return CVector3d(p.m_X + 1000, p.m_Y, p.m_Z); }
    void drawWithProfile(RenderingEngine&, int primitive, const VertexBufferPtr&, int count) const override
    {
        profileDraws << QPair<int, int>(primitive, count);
    }
    bool isPageEnabledForView(int viewId) const override { return viewId == pageView; }
    double pagePointWidth(int) const override { return 0.5; }
    double pageScale(int) const override { return 2.0; }
    bool isHiResRenderingInProgress() const override { return hiRes; }
    bool rasterBoundingBox(SDoubleBBox& box) const override
    {
        if (!hasRaster)
            return false;
        box = rasterBox;
        return true;
    }
    bool modelBoundingBox(SDoubleBBox&) const override { return false; }
    QVector<SDoubleBBox> serverExtents() const override { return extents; }
    bool loadedCloudsBox(SDoubleBBox& box) const override
    {
        if (!hasClouds)
            return false;
        box = cloudsBox;
        return true;
    }
    // Counts the calls, so a test can tell that one pass over several clouds reports the change
    // once.
    void displayParamsChanged() override { ++paramsChanged; }
    PointsReadContext pointsReadContext() const override { return {origin, {}}; }
    QList<const ISceneView*> views() const override { return viewList; }
    const ISceneView* view(int id) const override
    {
        for (const ISceneView* v : viewList)
            if (v->getViewId() == id)
                return v;
        return nullptr;
    }
    int pointSizeSlider(int) const override { return slider; }
    bool pointSizeAutomatic(int) const override { return automatic; }
    int brightness(int) const override { return 40; }

    int sectionView = 0;
    SVector3d origin;
    QList<CPlane> sectionPlanes, boxPlanes, rangePlanes;
    bool hasSectionBox = false;
    SDoubleBBox sectionBox;
    int profileView = 0;
    int pageView = 0;
    bool hiRes = false;
    bool hasRaster = false;
    SDoubleBBox rasterBox;
    QVector<SDoubleBBox> extents;
    bool hasClouds = false;
    SDoubleBBox cloudsBox;
    int paramsChanged = 0;
    QList<const ISceneView*> viewList;
    int slider = 10;
    bool automatic = false;
    // Mutable because drawWithProfile() is const in the interface but has to record its calls.
    mutable QList<QPair<int, int>> profileDraws;
};

// A layer served in batches. The caller passes its room in count and gets back the number
// delivered; false means that nothing is left. Triangles and texts start again on a reset, lines
// on reaching their end.
class LayerProvider : public NewVectorProvider {
public:
    void reset(const vectorprovider::Planes&) override { pos = textPos = 0; }
    void reset(int viewId) override
    {
        // The line position is not touched here: getLines() rewinds itself when it returns false,
        // so lines read to their end are served again in the next pass.
        pos = textPos = 0;
        resets << viewId;
    }
    bool getTriangles(int& count, vectorprovider::Triangle* out) override
    {
        if (pos >= triangleCount)
            return false;
        count = std::min(count, triangleCount - pos);
        for (int i = 0; i < count; ++i) {
            out[i] = vectorprovider::Triangle{};
            for (int v = 0; v < 3; ++v) {
                // Each triangle is told apart by its x, which is its running number, also across
                // batches.
                out[i].vertices[v] = CVector3d(pos + i, v, -5);
                // Alpha 4 is nearly transparent, so the opaque colour expected in the drawing
                // cannot have been passed through unchanged.
                out[i].colors[v] = SRGBA(1, 2, 3, 4);
            }
        }
        pos += count;
        return true;
    }
    bool getLines(int& count, vectorprovider::Line* out) override
    {
        if (linePos >= lineCount) {
            linePos = 0;
            return false;
        }
        count = std::min(count, lineCount - linePos);
        for (int i = 0; i < count; ++i) {
            out[i] = vectorprovider::Line{};
            out[i].vertices[0] = CVector3d(0, 0, 0);
            out[i].vertices[1] = CVector3d(70, 0, 9);
        }
        linePos += count;
        return true;
    }
    bool getTexts(int& count, vectorprovider::Text* out) override
    {
        if (textPos >= textList.size())
            return false;
        count = std::min(count, int(textList.size()) - textPos);
        for (int i = 0; i < count; ++i)
            out[i] = textList[textPos + i];
        textPos += count;
        return true;
    }
    int triangleCount = 2;
    int lineCount = 1;
    QList<vectorprovider::Text> textList;
    QList<int> resets;
    int pos = 0, linePos = 0, textPos = 0;
};

// The first value limits the CPU sample and the second the base GPU preview. They are small, so
// that a few thousand points overflow them and the sharing between clouds can be checked by
// counting.
SceneCapacities smallCaps()
{
    return SceneCapacities{200, 500, 100, 50};
}

// Built anew for each test. The host is declared before the views because they take a reference to
// it when they are constructed.
struct Fixture : ::testing::Test {
    NullDisplayOptionsHost host;
    TestContext ctx;
    RecordingRenderingEngine engine;
    TestView view1{1, host};
    TestView view2{2, host};
    // The context lists both views, so work that the scene does for each view shows up twice even
    // when a test renders one of them.
    void SetUp() override { ctx.viewList = {&view1, &view2}; }
};

// Points with x = 0 to n - 1, y = 0 and the given z, three floats each, as a portion carries them.
std::vector<float> portionCoords(int n, float z = 0)
{
    std::vector<float> c;
    for (int i = 0; i < n; ++i)
        c.insert(c.end(), {float(i), 0, z});
    return c;
}

} // namespace

using ScanSceneTest = Fixture;

TEST_F(ScanSceneTest, BasePreviewSharesTheCapacityByWeightFromTheLastCloud)
{
    // 1, 2 and 3 thousand points; capacities 500 (GPU) and 200 (CPU).
    auto a = QSharedPointer<LineCloud>::create("a", 1000);
    auto b = QSharedPointer<LineCloud>::create("b", 2000);
    auto c = QSharedPointer<LineCloud>::create("c", 3000);
    view1.providers = {a, b, c};
    view1.options.setCloudClasses({3});
    view1.options.setCloudDisplayMode(EDM_CLASS);
    ScanScene scene(ctx, smallCaps());
    scene.render(view1, engine);
    const BaseGpuPreview* base = scene.baseGpuPreview(1);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->size, 500);
    EXPECT_EQ(scene.getCpuPreviewSize(), 200);
    EXPECT_EQ(c->lastMode, dmClassification);
    EXPECT_EQ(c->lastClasses, QSet<quint16>{3});
    EXPECT_EQ(c->lastOrigin.x, ctx.origin.x) << "the pass takes the scene's read context";
    EXPECT_EQ(ctx.paramsChanged, 1);
    // Served from the last: c gets ceil(3/6 x 200) = 100 CPU points, b 67, a 33.
    const CVector3d* cpu = scene.getCpuPreview();
    EXPECT_EQ(cpu[99].m_X, 99);
    EXPECT_EQ(cpu[100].m_X, 0) << "b starts at its own first point";
    // b's share is 2/6 x 200 = 66.7, rounded up to 67, so it fills places 100 to 166. Its x starts
    // again at 0, which makes the borders between the clouds visible.
    EXPECT_EQ(cpu[166].m_X, 66);
    // a takes the 33 places that are left, so rounding the others up never exceeds the 200.
    EXPECT_EQ(cpu[167].m_X, 0);
    // The direct pass drew the base preview with the view's point size and brightness.
    const auto points = engine.drawsOf(RecordingRenderingEngine::Points);
    ASSERT_EQ(points.size(), 1u) << "the empty clipped ring is not drawn";
    EXPECT_EQ(points[0].count, 500);
    EXPECT_TRUE(points[0].alphaTest);
    EXPECT_TRUE(points[0].lighting);
    EXPECT_FLOAT_EQ(points[0].ambientLight, 40);
    EXPECT_FLOAT_EQ(points[0].pointSize, 2.0f) << "fixed state, slider 10";

    // A second pass builds nothing again.
    engine.clearRecord();
    // Nothing has marked the previews as changed since the first pass, so they are reused.
    scene.render(view1, engine);
    EXPECT_EQ(engine.buffersCreated, 0);
}

TEST_F(ScanSceneTest, HiddenCloudKeepsItsShareAndShortCloudLeavesSpace)
{
    // Reports 1000 points in total but 0 visible ones; the shares go by the total.
    auto hidden = QSharedPointer<LineCloud>::create("h", 1000, false);
    auto small = QSharedPointer<LineCloud>::create("s", 10);
    view1.providers = {hidden, small};
    ScanScene scene(ctx, smallCaps());
    scene.render(view1, engine);
    // small is served first: weight 10/1010 of the space; the hidden cloud adds nothing.
    EXPECT_EQ(scene.baseGpuPreview(1)->size, 5);
    // The same share of the smaller capacity: 200 x 10 / 1010 = 1.98, rounded up to 2. The GPU
    // preview above gets 500 x 10 / 1010 = 4.95, which gives 5.
    EXPECT_EQ(scene.getCpuPreviewSize(), 2);
}

TEST_F(ScanSceneTest, ViewWithoutProvidersEmptiesAMarkedPreview)
{
    view1.providers = {QSharedPointer<LineCloud>::create("a", 100)};
    ScanScene scene(ctx, smallCaps());
    scene.render(view1, engine);
    // The cloud has fewer points than the capacity of 200, so the sample takes it whole.
    EXPECT_EQ(scene.getCpuPreviewSize(), 100);
    view1.providers.clear();
    const int state = scene.getSceneStateId();
    // Marks the previews of view 1 and raises the state id at once. The emptied previews are
    // checked after the next pass.
    scene.cacheChanged(1);
    EXPECT_EQ(scene.getSceneStateId(), state + 1);
    scene.render(view1, engine);
    EXPECT_EQ(scene.baseGpuPreview(1)->size, 0);
    EXPECT_EQ(scene.getCpuPreviewSize(), 0);
}

TEST_F(ScanSceneTest, NoCloudModeDrawsNoPreviewsButLayersAndFrames)
{
    view1.providers = {QSharedPointer<LineCloud>::create("a", 100)};
    view1.options.setCloudDisplayMode(EDM_NONE);
    ScanScene scene(ctx, smallCaps());
    auto layer = QSharedPointer<LayerProvider>::create();
    // The ending of the name ties the layer to view 1; a name without it belongs to no particular
    // view.
    scene.setVectorProvider("markers_viewid=1", layer);
    scene.showBoundingBox(true);
    scene.render(view1, engine);
    EXPECT_TRUE(engine.drawsOf(RecordingRenderingEngine::Points).empty());
    const auto tris = engine.drawsOf(RecordingRenderingEngine::Triangles);
    ASSERT_EQ(tris.size(), 1u);
    EXPECT_EQ(tris[0].count, 2);
    // Layers are drawn into the depth range that ends at 0.01, and after the pass the range starts
    // there, so the two do not overlap.
    EXPECT_DOUBLE_EQ(tris[0].depthFar, 0.01);
    EXPECT_EQ(tris[0].color(0), QColor(1, 2, 3, 255));
    const auto lines = engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_EQ(lines.size(), 2u); // the layer's line, then the box frame
    EXPECT_FLOAT_EQ(lines[0].lineWidth, 1.5f);
    // Counted in lines, not vertices: a box has 12 edges.
    EXPECT_EQ(lines[1].count, 12);
    EXPECT_EQ(lines[1].color(0), QColor(Qt::yellow));
    // The layer's width of 1.5 must not stay behind for whatever is drawn next.
    EXPECT_FLOAT_EQ(engine.lineWidth, 1.0f);
    EXPECT_DOUBLE_EQ(engine.depthNear, 0.01);
    // One reset with the view's id serves the whole pass, though triangles, lines and texts are
    // all fetched from the layer.
    EXPECT_EQ(layer->resets, QList<int>{1});
}

TEST_F(ScanSceneTest, PortionsFeedThePreviewsAndDrawOverTheFirstPicture)
{
    view1.providers = {QSharedPointer<LineCloud>::create("a", 100)};
    ScanScene scene(ctx, smallCaps());
    const std::vector<float> coords = portionCoords(30, 7);
    const std::vector<unsigned char> colors(30 * 4, 200);
    // Portion 0 is the first of its pass. The last value is the progress, which renderPortion()
    // hands back.
    ScenePortion portion{&view1, 0, coords.data(), colors.data(), 30, 0.25f};

    // Before any direct pass there is no portion buffer: the portion is not drawn, though
    // the first portion's previews make the clipped ring, which takes its points.
    EXPECT_FLOAT_EQ(scene.renderPortion(portion, engine, true, true), 0.25f);
    EXPECT_TRUE(engine.drawsOf(RecordingRenderingEngine::Points).empty());
    // The view's CPU ring has taken nothing from this portion, unlike the clipped GPU ring.
    EXPECT_EQ(scene.viewCpuPreviewCount(1), 0);

    // The direct pass makes the portion buffer and the base preview that the same portion needs
    // when it is sent again.
    scene.render(view1, engine);
    engine.clearRecord();
    scene.renderPortion(portion, engine, true, true);
    // The first portion starts a new picture, so colour and depth are cleared once before anything
    // is drawn.
    ASSERT_EQ(engine.colorClears.size(), 1);
    EXPECT_EQ(engine.depthClears, 1);
    const auto points = engine.drawsOf(RecordingRenderingEngine::Points);
    ASSERT_EQ(points.size(), 3u); // the base preview, the clipped ring, then the portion
    EXPECT_EQ(points[0].count, 100);
    // These 30 points come from the first, undrawn call: the ring is drawn before the current
    // portion is added to it.
    EXPECT_EQ(points[1].count, 30);
    EXPECT_EQ(points[2].count, 30);
    EXPECT_EQ(points[2].z(29), 7.0f);
    // Both calls have now added their 30 points to the clipped ring.
    EXPECT_EQ(scene.clippedGpuPreview(1)->gpuPreviewWriter->getCount(), 60);
    // Only 30, because the first call added nothing to this ring.
    EXPECT_EQ(scene.viewCpuPreviewCount(1), 30);
    // The portion pass has to switch off again the states that it needs for drawing points.
    EXPECT_FALSE(engine.alphaTest);
    EXPECT_FALSE(engine.depthTest);

    // Stereo: the left eye fills the buffer, the right eye feeds the rings.
    portion.portionId = 1;
    // The last two arguments stand for the left and the right eye; without stereo both are true.
    // If each eye fed the rings, every point would be counted twice.
    scene.renderPortion(portion, engine, true, false);
    EXPECT_EQ(scene.viewCpuPreviewCount(1), 30);
    scene.renderPortion(portion, engine, false, true);
    EXPECT_EQ(scene.viewCpuPreviewCount(1), 60);
    // 30 points from the undrawn call, 30 from the mono portion and 30 from the right eye.
    EXPECT_EQ(scene.clippedGpuPreview(1)->gpuPreviewWriter->getCount(), 90);
}

TEST_F(ScanSceneTest, PartialClearClearsInsideThePlanesOnlyAndRebuildsPreviewsAfter)
{
    view2.providers = {QSharedPointer<LineCloud>::create("a", 100)};
    ScanScene scene(ctx, smallCaps());
    scene.render(view2, engine);
    // The half space x >= 5. The picture outside it has to survive the clear.
    const QList<CPlane> planes = {CPlane(CVector3d(1, 0, 0), -5.0)};
    scene.setPartialClear(2, planes);
    engine.clearRecord();
    const std::vector<float> coords = portionCoords(5);
    const std::vector<unsigned char> colors(5 * 4, 255);
    scene.renderPortion(ScenePortion{&view2, 0, coords.data(), colors.data(), 5, 0}, engine, true, true);
    // A colour clear would wipe the whole picture, so the area is overwritten by quads that are
    // cut by the planes.
    EXPECT_TRUE(engine.colorClears.isEmpty());
    const auto tris = engine.drawsOf(RecordingRenderingEngine::Triangles);
    ASSERT_EQ(tris.size(), 2u) << "one quad per view";
    EXPECT_EQ(tris[0].clippingPlanes, planes);
    // With the depth test on, nearer points already in the picture would keep the quad from
    // covering them.
    EXPECT_FALSE(tris[0].depthTest);
    EXPECT_EQ(tris[0].color(0).alpha(), 0);
    // The quad spans the view's viewport, which is 400 wide.
    EXPECT_EQ(tris[1].x(2), 400.0f);
    // The previews are not drawn over the part of the picture that was kept.
    EXPECT_EQ(engine.drawsOf(RecordingRenderingEngine::Points).size(), 1u) << "only the portion";

    // Read before the direct pass, since it is that pass which resets the previews and raises the
    // id.
    const int state = scene.getSceneStateId();
    scene.render(view2, engine);
    EXPECT_EQ(scene.getSceneStateId(), state + 1) << "the previews are reset after a partial render";
}

TEST_F(ScanSceneTest, LayerNamedForAViewIsDrawnByThatViewsFirstPortionOnly)
{
    ScanScene scene(ctx, smallCaps());
    scene.setVectorProvider("markers_viewid=2", QSharedPointer<LayerProvider>::create());
    scene.setVectorProvider("plain", QSharedPointer<LayerProvider>::create());
    scene.render(view1, engine); // builds the buffers
    scene.render(view2, engine);
    const std::vector<float> coords = portionCoords(1);
    const std::vector<unsigned char> colors(4, 255);
    for (TestView* v : {&view1, &view2}) {
        engine.clearRecord();
        scene.renderPortion(ScenePortion{v, 0, coords.data(), colors.data(), 1, 0}, engine, true, true);
        // Each layer gives one triangle draw: view 2 gets the plain layer and its own, view 1 the
        // plain one.
        EXPECT_EQ(engine.drawsOf(RecordingRenderingEngine::Triangles).size(), v == &view2 ? 2u : 1u);
    }
    // While a high resolution picture is being made, even the direct pass leaves out the layers
    // and their texts.
    ctx.hiRes = true;
    engine.clearRecord();
    scene.render(view1, engine);
    EXPECT_TRUE(engine.drawsOf(RecordingRenderingEngine::Triangles).empty());
    EXPECT_TRUE(engine.texts.isEmpty());
}

TEST_F(ScanSceneTest, LayerTextsAreRaisedAndMovedAndBlackOnAPage)
{
    ScanScene scene(ctx, smallCaps());
    auto layer = QSharedPointer<LayerProvider>::create();
    vectorprovider::Text shown{"A", CVector3d(10, 0, 3), true};
    vectorprovider::Text hidden{"B", CVector3d(10, 0, 3), false};
    vectorprovider::Text far{"C", CVector3d(60, 0, 3), true};
    layer->textList = {shown, hidden, far};
    scene.setVectorProvider("t", layer);
    scene.render(view1, engine);
    // B is marked as not visible and is skipped; C lies at x = 60 but counts here, as no profile
    // is set.
    ASSERT_EQ(engine.texts.size(), 2);
    // The text's x of 10 plus a shift of 20 pixels to the side.
    EXPECT_EQ(engine.texts[0].x, 30);
    EXPECT_EQ(engine.texts[0].y, 25) << "2 units above, then 20 pixels";
    EXPECT_EQ(engine.texts[0].color, QColor(Qt::white));

    // One pass checks both rules: the page turns the text black, and the profile drops C and
    // changes the coordinates.
    ctx.pageView = 1;
    ctx.profileView = 1;
    engine.clearRecord();
    scene.render(view1, engine);
    ASSERT_EQ(engine.texts.size(), 1) << "in the profile view only texts inside the profile";
    // 10 + 1000 from profileFromGlobal(), then the same 20 pixels as before.
    EXPECT_EQ(engine.texts[0].x, 1030);
    EXPECT_EQ(engine.texts[0].color, QColor(Qt::black));
}

TEST_F(ScanSceneTest, PointSizeFromSliderScaleAndPageOverride)
{
    ScanScene scene(ctx, smallCaps());
    ctx.automatic = true;
    // The automatic size compares the range with the box of the loaded clouds, so without clouds
    // it stays at 1.
    EXPECT_FLOAT_EQ(scene.getSizePoint(SDoubleRect{0, 0, 100, 1}, 1), 1.0f) << "no cloud loaded";
    ctx.hasClouds = true;
    ctx.cloudsBox = SDoubleBBox{0, 0, 0, 100, 1, 1};
    // The range is as wide as the clouds, which gives the factor 0.1; the slider enters as 10 /
    // 15, so the size is about 1.07.
    EXPECT_NEAR(scene.getSizePoint(SDoubleRect{0, 0, 100, 1}, 1), 1 + 0.1 * 10 / 15, 1e-6);
    // Zoomed in to a 200th of the clouds' width the factor is 10, and the size becomes 1 + 10 x 10
    // / 15 = 7.67.
    EXPECT_NEAR(scene.getSizePoint(SDoubleRect{0, 0, 0.5, 1}, 1), 1 + 10.0 * 10 / 15, 1e-5);
    ctx.automatic = false;
    // With the automatic size off, the slider alone decides; neither the range nor the clouds
    // matter.
    EXPECT_FLOAT_EQ(scene.getSizePoint(SDoubleRect{0, 0, 1, 1}, 1), 2.0f);

    // A page: point width x page scale / pixel size, in force during the pass, ended after it.
    ctx.pageView = 1;
    view1.providers = {QSharedPointer<LineCloud>::create("a", 10)};
    scene.render(view1, engine);
    EXPECT_FLOAT_EQ(engine.drawsOf(RecordingRenderingEngine::Points)[0].pointSize, 2.0f) << "0.5 x 2 / 0.5";
    EXPECT_FLOAT_EQ(scene.getSizePoint(SDoubleRect{0, 0, 1, 1}, 1), 2.0f);
    scene.overridePointSize(6.5);
    EXPECT_FLOAT_EQ(scene.getSizePoint(SDoubleRect{0, 0, 1, 1}, 1), 6.5f);
    // The override belongs to the scene and not to one view: a pass of view 2 ends it for view 1
    // as well.
    scene.render(view2, engine);
    EXPECT_FLOAT_EQ(scene.getSizePoint(SDoubleRect{0, 0, 1, 1}, 1), 2.0f) << "every direct pass ends an override";
}

TEST_F(ScanSceneTest, StateIdAndLayerRegistration)
{
    ScanScene scene(ctx, smallCaps());
    EXPECT_EQ(scene.getSceneStateId(), 0);
    scene.setVectorProvider("x", QSharedPointer<LayerProvider>::create());
    EXPECT_EQ(scene.getSceneStateId(), 1);
    scene.detachVectorProvider("x");
    // An unknown name is ignored, and detaching does not raise the state id, while setting a layer
    // does.
    scene.detachVectorProvider("never");
    EXPECT_EQ(scene.getSceneStateId(), 1);
    // Raises the id even though no preview has been built yet.
    scene.removeBaseViewGpuPreview(0);
    EXPECT_EQ(scene.getSceneStateId(), 2);
}

TEST_F(ScanSceneTest, BoxesFollowSectionsLayersCloudsAndServers)
{
    ScanScene scene(ctx, smallCaps());
    SDoubleBBox box;
    EXPECT_FALSE(scene.getBoundingBox(box, 1));
    // Even on false the box is set to the empty one, so the caller does not keep old values.
    EXPECT_EQ(box.m_XMin, 1.7976931348623157e308);
    EXPECT_FALSE(scene.getCameraSpaceBoundingBox(box, view1));
    SDoubleBBox empty;
    // This query is handed a box that is already empty, whereas getBoundingBox() above emptied it
    // by itself.
    SDoubleBBox_init(empty);
    box = empty;
    EXPECT_FALSE(scene.getBoundingBoxPointClouds(box, 1));

    view1.providers = {QSharedPointer<LineCloud>::create("a", 11)}; // x 0..10
    ctx.hasRaster = true;
    ctx.rasterBox = SDoubleBBox{-5, -5, 0, 0, 0, 0};
    ctx.extents = {SDoubleBBox{0, 0, 0, 50, 2, 2}};
    ASSERT_TRUE(scene.getBoundingBox(box, 1));
    // The raster sets the minimum of -5 and the server extent the maximum of 50; the cloud lies
    // between them.
    EXPECT_EQ(box.m_XMin, -5);
    EXPECT_EQ(box.m_XMax, 50);
    // Seen from x = -100 the cloud covers 100 to 110, so it now sets the maximum instead of the
    // server extent.
    ctx.origin = {-100, 0, 0}; // the clouds' boxes are taken relative to the global origin
    ASSERT_TRUE(scene.getBoundingBox(box, 1));
    EXPECT_EQ(box.m_XMax, 110);
    ctx.origin = {};

    // A section decides the box alone; its camera-space box adds the layers, not the clouds.
    ctx.sectionView = 1;
    ctx.hasSectionBox = true;
    // Lies inside the box of the extents, so a result of 1 to 2 shows that nothing else was added.
    ctx.sectionBox = SDoubleBBox{1, 1, 1, 2, 2, 2};
    ASSERT_TRUE(scene.getBoundingBox(box, 1));
    EXPECT_EQ(box.m_XMin, 1);
    EXPECT_EQ(box.m_XMax, 2);
    ASSERT_TRUE(scene.getCameraSpaceBoundingBox(box, view1));
    // The raster brings in -5, while the cloud's 10 and the server's 50 stay out, which leaves 2
    // as the maximum.
    EXPECT_EQ(box.m_XMin, -5);
    EXPECT_EQ(box.m_XMax, 2);

    // Emptied first, so that nothing from the query above can count in the result.
    box = empty;
    ASSERT_TRUE(scene.getBoundingBoxPointClouds(box, 1));
    // This query ignores the section and reaches out to the server extent.
    EXPECT_EQ(box.m_XMax, 50);

    // The section is still set for view 1, so this also shows that the profile comes first, with
    // its box in profile coordinates.
    ctx.profileView = 1;
    ASSERT_TRUE(scene.getBoundingBox(box, 1));
    EXPECT_EQ(box.m_ZMax, 30);
}

TEST_F(ScanSceneTest, FramesAreDashedPerExtentAndSphereOnlyFromAFiniteBox)
{
    ScanScene scene(ctx, smallCaps());
    scene.showVexalServerBoundingBox(true);
    scene.showBoundingSphere(true);
    scene.showBoundingBox(true);
    // Without clouds, layers or extents the box is empty; a frame or sphere made from it would
    // have endless coordinates.
    scene.render(view1, engine);
    EXPECT_TRUE(engine.drawsOf(RecordingRenderingEngine::Lines).empty()) << "nothing from an empty box";

    ctx.extents = {SDoubleBBox{0, 0, 0, 1, 1, 1}, SDoubleBBox{2, 2, 2, 3, 3, 3}};
    engine.clearRecord();
    scene.render(view1, engine);
    const auto lines = engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_EQ(lines.size(), 4u); // two extents, the box, the sphere
    EXPECT_TRUE(lines[0].lineStipple);
    EXPECT_TRUE(engine.calls.contains("typeLineStripple 3 0xaaaa"));
    // The dashes must end with the extents, as the frame of the whole box is drawn solid.
    EXPECT_FALSE(lines[2].lineStipple);
    // 1152 lines have 2304 end points, so 2303 in the check below is the last one.
    EXPECT_EQ(lines[3].count, 1152);
    EXPECT_EQ(lines[3].color(0), QColor(Qt::green));
    // The sphere's points lie on the radius around the box centre.
    const CVector3d centre(1.5, 1.5, 1.5);
    // Both extents together span 0 to 3 on each axis. The diagonal is the root of 3 x 9 = 27, and
    // half of it is the radius.
    const double radius = std::sqrt(27.0) / 2;
    for (int i : {0, 1, 500, 2303})
        EXPECT_NEAR((CVector3d(lines[3].x(i), lines[3].y(i), lines[3].z(i)) - centre).GetLength(), radius, 1e-4);
}

TEST_F(ScanSceneTest, QueriesReadTheSampleAndTheViewRing)
{
    ScanScene scene(ctx, smallCaps());
    SceneCamera cam;
    cam.origin = CVector3d(0, 0, 100);
    // Half a height of 1000 at distance 1 is so wide that the points used here lie within the
    // view.
    cam.frustumAt1 = 1000;
    // With neither points nor a box there is no centre, and the zero vector is returned.
    EXPECT_EQ(scene.getCenterOfMassOfVisiblePoints(1, cam, 1.0), CVector3d());
    ctx.extents = {SDoubleBBox{0, 0, 0, 10, 20, 30}};
    // While no points have been sampled, the middle of the bounding box serves as the centre.
    EXPECT_EQ(scene.getCenterOfMassOfVisiblePoints(1, cam, 1.0), CVector3d(5, 10, 15));
    // Removed so that the results below come from the points alone.
    ctx.extents.clear();

    view1.providers = {QSharedPointer<LineCloud>::create("a", 100)}; // x 0..99
    scene.render(view1, engine);
    // Two points at x = 0 and 1, which repeat places already in the sample; they are counted again
    // and pull the mean down a little.
    const std::vector<float> coords = portionCoords(2, 0);
    const std::vector<unsigned char> colors(8, 255);
    scene.renderPortion(ScenePortion{&view1, 0, coords.data(), colors.data(), 2, 0}, engine, true, true);
    // 100 sample points (0..99) and the ring (0, 1): mean 4950 + 1 over 102.
    EXPECT_NEAR(scene.getCenterOfMassOfVisiblePoints(1, cam, 1.0).m_X, 4951.0 / 102, 1e-9);
    const SDoubleBBox range = scene.getRangeOfVisiblePoints(1);
    EXPECT_EQ(range.m_XMax, 99);
    ctx.sectionView = 1;
    // The plane x >= 90 cuts the range, so that it starts at 90 and not at 0.
    ctx.rangePlanes = {CPlane(CVector3d(1, 0, 0), -90.0)};
    EXPECT_EQ(scene.getRangeOfVisiblePoints(1).m_XMin, 90);
    ctx.profileView = 1;
    // The middle of the profile's box, 10 x 20 x 30 in profile coordinates; it takes precedence
    // over the points that are still there.
    EXPECT_EQ(scene.getCenterOfMassOfVisiblePoints(1, cam, 1.0), CVector3d(5, 10, 15));

    CMatrix3d shift;
    shift.SetTranslation(CVector3d(0, 0, 1));
    // The points have z = 0, so the minimum is the matrix's shift alone.
    EXPECT_EQ(scene.getBoundingBoxInLocalSpace(shift).m_ZMin, 1);
    scene.rebuildBuffersAndPortions();
    EXPECT_EQ(scene.getCpuPreviewSize(), 0);
    // The preview is gone altogether, unlike a view without providers, which keeps one of size 0.
    EXPECT_FALSE(scene.baseGpuPreview(1));
}
