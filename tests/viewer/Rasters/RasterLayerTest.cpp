// The raster layer in a renderer over the recording engine: which views draw and request
// tiles, the boxes it reports, and the textures it uploads and reuses.
#include "FakeRaster.h"
#include "RecordingRenderingEngine.h"
#include "Rasters/RasterLayer.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives a RasterLayer through a Renderer whose drawing goes to a recording engine, so the tests
// check recorded draws and texture binds instead of pixels. SetUp renders one frame to obtain the
// view, then points its camera straight down. A test that expects tiles attaches a FakeRaster,
// renders to request them, waits for the feed and renders again; that last frame is what it
// checks. The renderer works on the fixture's own engine and layer, so TearDown destroys it first
// and then stops the layer's threads.
class RasterLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appstate.config.cloudDetail = 50;
        renderer = std::make_unique<Renderer>(1000, SceneCapacities{1000, 1000, 1000, 1000});
        renderer->setRenderingEngine(&engine);
        RendererNeighbours parts;
        parts.rasters = &layer;
        renderer->setNeighbours(parts);
        renderer->resize(800, 623);
        renderer->renderFrame(); // view 1 exists
        view = renderer->getView(1);
        lookDown(*view);
    }
    void TearDown() override
    {
        renderer.reset();
        layer.stopBackgroundThreads();
    }
    // Sets projection, direction and zoom together, so it also undoes whatever an earlier case did
    // to the camera.
    static void lookDown(View& v)
    {
        v.camera->setProjection(CAMERA_PROJECTION_ORTHO);
        v.camera->setCamera(CVector3d(100, 100, 500), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
        v.zoomBoundingBox(SDoubleBBox{0, 0, -1, 200, 200, 1});
    }
    // Renders until the tiles the layer asked for have arrived and been drawn.
    void renderUntilDrawn()
    {
        // This frame makes the layer request its tiles; without it there would be nothing to wait
        // for.
        renderer->renderFrame();
        const TileProvider& tiles = layer.getTileProvider();
        // An idle feed is not enough: new tiles must also have come in since the last frame. The
        // wait keeps Qt events running for up to 30 seconds, and a timeout ends only this helper,
        // not the calling test.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !tiles.isWaitingForFeed() && tiles.newTilesLoadedSinceLastRender(); }, 30000));
        // The feed reports the empty queue after the last tile's pixels: they are all here.
        engine.clearRecord();
        renderer->renderFrame();
    }
    int texturedDraws() const { return int(engine.calls.filter("bindTexture").size()); }

    RecordingRenderingEngine engine;
    RasterLayer layer;
    std::unique_ptr<Renderer> renderer;
    ViewPtr view;
};

TEST_F(RasterLayerTest, BoxesOfAttachedRasters)
{
    SDoubleBBox box;
    EXPECT_FALSE(layer.getBoundingBox(box));
    SDoubleBBox empty;
    SDoubleBBox_init(empty);
    EXPECT_EQ(box.m_XMin, empty.m_XMin);
    EXPECT_EQ(box.m_ZMax, empty.m_ZMax);

    layer.attachRasterProvider(RasterProviderPtr(new FakeRaster("a", SDoubleRect{10, 20, 110, 70}, Qt::red)));
    layer.attachRasterProvider(RasterProviderPtr(new FakeRaster("a", SDoubleRect{10, 20, 110, 70}, Qt::red)));
    // If this footprint counted, m_XMin would be -500 instead of 10.
    layer.attachRasterProvider(RasterProviderPtr(new FakeRaster("w", SDoubleRect{-500, -500, 0, 0}, Qt::red, true)));
    ASSERT_TRUE(layer.getBoundingBox(box));
    // The footprint, and Z from the transform of -1 to that of +1.
    EXPECT_DOUBLE_EQ(box.m_XMin, 10);
    EXPECT_DOUBLE_EQ(box.m_YMin, 20);
    EXPECT_DOUBLE_EQ(box.m_XMax, 110);
    EXPECT_DOUBLE_EQ(box.m_YMax, 70);
    EXPECT_DOUBLE_EQ(box.m_ZMin, -1);
    EXPECT_DOUBLE_EQ(box.m_ZMax, 1);
    SDoubleBBox viaRenderer;
    EXPECT_TRUE(renderer->rasterBoundingBox(viaRenderer));

    // One detach must be enough, although "a" was attached twice.
    layer.detachRasterProvider("a");
    EXPECT_FALSE(layer.getBoundingBox(box)); // the WMS source never had one
}

TEST_F(RasterLayerTest, TopViewDrawsTexturedTilesUnderItsRange)
{
    renderer->attachRasterProvider(RasterProviderPtr(new FakeRaster("r", SDoubleRect{0, 0, 200, 200}, Qt::red)));
    renderUntilDrawn();
    ASSERT_GT(texturedDraws(), 0);
    // Each tile: two triangles with depth test off and blending on, its square at one height.
    for (const RecordingRenderingEngine::Draw& d : engine.drawsOf(RecordingRenderingEngine::Triangles)) {
        EXPECT_EQ(d.count, 2);
        EXPECT_FALSE(d.depthTest);
        // Stops the test before the checks below read vertices up to index 5.
        ASSERT_EQ(d.vertexCount, 6);
        // Each vertex has two texture coordinates, so index 4 is the first one of the third
        // vertex.
        EXPECT_EQ(d.buffer->texCoords[4], 1.0f); // third vertex at (1, 1)
        EXPECT_EQ(d.z(0), d.z(5));
        const float side = d.x(1) - d.x(0);
        EXPECT_EQ(d.y(2) - d.y(0), side);
    }
    // The frame must leave depth test and blending as other drawing expects them, not as the tiles
    // used them.
    EXPECT_TRUE(engine.depthTest);
    EXPECT_FALSE(engine.transparency);
}

TEST_F(RasterLayerTest, NonTopOrHiddenViewsNeitherRequestNorDraw)
{
    renderer->attachRasterProvider(RasterProviderPtr(new FakeRaster("r", SDoubleRect{0, 0, 200, 200}, Qt::red)));
    // The spy is not cleared between cases, so a request made in one case also fails those after
    // it.
    QSignalSpy requests(&layer.getTileProvider(), &TileProvider::newTilesToLoad);
    struct Case {
        const char* name;
        std::function<void(View&)> setUp;
    };
    // Each case changes one thing from the straight-down view. The tilted one leans by 0.01 in 1,
    // about 0.6 degrees, so even a slight tilt must stop the tiles.
    const Case cases[] = {
        {"perspective", [](View& v) { v.camera->setProjection(CAMERA_PROJECTION_PERSPECTIVE); }},
        {"front", [](View& v) { v.camera->setCamera(CVector3d(100, -500, 0), CVector3d(0, 1, 0), CVector3d(0, 0, 1)); }},
        {"bottom", [](View& v) { v.camera->setCamera(CVector3d(100, 100, -500), CVector3d(0, 0, 1), CVector3d(0, 1, 0)); }},
        {"tilted", [](View& v) { v.camera->setCamera(CVector3d(100, 100, 500), CVector3d(0.01, 0, -1), CVector3d(0, 1, 0)); }},
        {"hidden", [](View& v) { v.getDisplayOptions().setRasterVisibility(false); }},
    };
    for (const Case& c : cases) {
        lookDown(*view);
        // The view is shared by the cases, so visibility is restored here as well as the camera.
        view->getDisplayOptions().setRasterVisibility(true);
        c.setUp(*view);
        engine.clearRecord();
        renderer->renderFrame();
        EXPECT_EQ(requests.size(), 0) << c.name;
        EXPECT_EQ(texturedDraws(), 0) << c.name;
    }
}

TEST_F(RasterLayerTest, TexturesOfReleasedTilesAreReused)
{
    renderer->attachRasterProvider(RasterProviderPtr(new FakeRaster("r", SDoubleRect{0, 0, 200, 200}, Qt::red)));
    renderUntilDrawn();
    const int created = layer.getTexturePool().getCreatedTextures();
    // With no textures created, the equality at the end would prove nothing.
    ASSERT_GT(created, 0);

    // Painting everything again: the tiles go, their textures come back and are reused.
    renderer->invalidateAllTiles();
    renderUntilDrawn();
    EXPECT_GT(texturedDraws(), 0);
    EXPECT_EQ(layer.getTexturePool().getCreatedTextures(), created);
}

TEST_F(RasterLayerTest, TileInvalidatedThroughTheRendererIsPaintedAgain)
{
    // The raw pointer is kept only to read the request count; the RasterProviderPtr made from it
    // owns the object.
    auto* raster = new FakeRaster("r", SDoubleRect{0, 0, 200, 200}, Qt::red);
    renderer->attachRasterProvider(RasterProviderPtr(raster));
    renderUntilDrawn();
    const int before = raster->requests;
    // The tile must be named by the level the view shows now, so this is read after the first
    // tiles are drawn.
    const OverviewPtr level = layer.getTileProvider().overviewBuffer(1)->currentOverview;
    const int repaints = engine.repaints;
    renderer->invalidateTile(TileCoords(1, layer.getTileProvider().getProviderSetId(), level->ov, 0, 0));
    // Invalidating must itself ask for a repaint, before the test renders again.
    EXPECT_GT(engine.repaints, repaints);
    renderUntilDrawn();
    // Exactly one more request: only the named tile is painted again, not its neighbours.
    EXPECT_EQ(raster->requests, before + 1);
}

} // namespace
