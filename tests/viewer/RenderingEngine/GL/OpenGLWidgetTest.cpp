// The OpenGL engine drawing for real (Mesa's software OpenGL on the test command's virtual
// display): points on their pixels, the shader with and without a class palette, clipping
// (points by every plane, beyond the card's fixed ones, and lit as unclipped points), a
// partial clear, the back-buffer blit, anaglyph eyes, text painting, a new context after a
// move into another window; and the limits the engine takes from the card. Skips when no OpenGL context can be made.
#include "RenderingEngine/GL/GLVertexShader.h"
#include "RenderingEngine/GL/OpenGLWidget.h"

#include <QOpenGLContext>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kSize = 64;

// The colour and alpha of GL pixel (x, y) (origin bottom left) of a read-back image.
QColor at(const QImage& image, int x, int y)
{
    return QColor::fromRgba(image.pixel(x, y));
}

class TextRenderer : public IFrameRenderer {
public:
    explicit TextRenderer(OpenGLWidget& w) : widget(w) {}
    void resize(int, int) override {}
    void renderFrame() override
    {
        widget.setViewport(0, 0, widget.width(), widget.height());
        widget.clearColorBuffer(Qt::black);
        TextToPrint t(4, 40, "WW");
        QFont font;
        font.setPixelSize(30);
        font.setBold(true);
        t.setFont(font);
        t.setColor(Qt::white);
        t.textMaskState = false;
        widget.print(t);
    }
    void renderGuiLayer(QPainter&) override { ++guiLayers; }
    int getHeight() const override { return widget.height(); }
    bool isHiResRenderingInProgress() const override { return false; }
    bool mousePressEvent(QMouseEvent*) override { return false; }
    bool mouseReleaseEvent(QMouseEvent*) override { return false; }
    bool mouseMoveEvent(QMouseEvent*) override { return false; }
    bool wheelEvent(QWheelEvent*) override { return false; }
    bool leaveEvent(QEvent*) override { return false; }
    OpenGLWidget& widget;
    int guiLayers = 0;
};

class OpenGLWidgetDraws : public ::testing::Test {
protected:
    void SetUp() override
    {
        QOpenGLContext probe;
        if (!probe.create())
            GTEST_SKIP() << "no OpenGL context can be created here (run under xvfb-run for this test)";
        widget = makeWidget(false);
        if (!widget)
            GTEST_SKIP() << "the OpenGL widget could not initialise on this display";
    }

    static std::unique_ptr<OpenGLWidget> makeWidget(bool anaglyph)
    {
        auto w = std::make_unique<OpenGLWidget>(OpenGLWidget::engineFormat(false), anaglyph);
        w->resize(160, 120);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        w->grabFramebuffer(); // makes sure initializeGL ran
        if (!w->isReady())
            return nullptr;
        return w;
    }

    // Back buffer, 64 x 64 viewport in pixel units, cleared to transparent black.
    void startBackBuffer(OpenGLWidget& w)
    {
        w.makeCurrent();
        w.setRenderTarget(BACK_BUFFER_TEXTURE);
        w.setViewport(0, 0, kSize, kSize);
        w.clearColorBuffer(Qt::black);
        w.clearDepthBuffer();
        w.setOrthoProjection(0, kSize, 0, kSize, -1, 1);
        w.setIdentityTransformation();
        w.enableAlphaTest();
        w.setPointSize(1.0f);
    }

    QImage readBack(OpenGLWidget& w)
    {
        QImage image(kSize, kSize, QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        w.readPixels(image);
        return image;
    }

    VertexBufferPtr threePoints(OpenGLWidget& w)
    {
        auto b = w.getVertexDataBuilder(3);
        b->xyz(10.5f, 10.5f, 0).rgb(Qt::red);
        b->xyz(30.5f, 20.5f, 0).rgb(Qt::green);
        b->xyz(50.5f, 40.5f, 0).rgb(Qt::blue);
        return w.createVertexBuffer(b);
    }

    std::unique_ptr<OpenGLWidget> widget;
};

} // namespace

TEST_F(OpenGLWidgetDraws, ColouredPointsLandOnTheirPixelsOverATransparentClear)
{
    OpenGLWidget& w = *widget;
    startBackBuffer(w);
    w.drawPoints(threePoints(w), 3);
    const QImage image = readBack(w);
    EXPECT_EQ(at(image, 10, 10), QColor(255, 0, 0, 255));
    EXPECT_EQ(at(image, 30, 20), QColor(0, 255, 0, 255));
    EXPECT_EQ(at(image, 50, 40), QColor(0, 0, 255, 255));
    EXPECT_EQ(at(image, 11, 10).alpha(), 0) << "the clear leaves alpha 0 whatever the colour";
    EXPECT_EQ(at(image, 0, 0).alpha(), 0);
    w.doneCurrent();
}

TEST_F(OpenGLWidgetDraws, ShaderDrawKeepsPointsVisibleAndHidesClassesAndClippedPoints)
{
    OpenGLWidget& w = *widget;
    ASSERT_TRUE(w.isShaderValid());
    startBackBuffer(w);
    VertexBufferPtr buffer = w.createVertexBuffer(3);
    const float coords[9] = {10.5f, 10.5f, 0, 30.5f, 20.5f, 0, 50.5f, 40.5f, 0};
    const unsigned char colors[12] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    const float classInts[9] = {2, 0, 0, 5, 0, 0, 2, 0, 0};
    w.getVertexBufferWriter(buffer)->write(coords, colors, nullptr, 3);
    w.getCircularVertexBufferWriter(buffer)->write(coords, colors, classInts, 3);

    // No class palette given: the points keep their colours (no vanishing at alpha 0).
    PointCloudVertexShaderData data;
    w.drawPoints(buffer, 3, w.getPointCloudVertexShader(data));
    QImage image = readBack(w);
    EXPECT_EQ(at(image, 10, 10).alpha(), 255);
    EXPECT_GT(at(image, 10, 10).red(), 250);
    EXPECT_EQ(at(image, 30, 20).alpha(), 255);

    // Class 5 hidden by its palette alpha; a plane x <= 40 hides the third point.
    startBackBuffer(w);
    QSharedPointer<float> palette(new float[60 * 4], [](float* p) { delete[] p; });
    for (int i = 0; i < 60 * 4; ++i)
        palette.data()[i] = 1.0f;
    palette.data()[5 * 4 + 3] = 0.0f;
    data.classPallete = palette;
    data.classPalleteSize = 60;
    data.plane = CrossSectionShederDataPtr::create();
    data.plane->destinationPlanes << CPlane(CVector3d(-1, 0, 0), 40.0);
    w.drawPoints(buffer, 3, w.getPointCloudVertexShader(data));
    image = readBack(w);
    EXPECT_EQ(at(image, 10, 10).alpha(), 255);
    EXPECT_EQ(at(image, 30, 20).alpha(), 0) << "class 5 is hidden";
    EXPECT_EQ(at(image, 50, 40).alpha(), 0) << "outside the plane";

    // Class colouring takes the palette's colour.
    startBackBuffer(w);
    palette.data()[2 * 4 + 0] = 0.0f;
    palette.data()[2 * 4 + 1] = 0.0f;
    palette.data()[2 * 4 + 2] = 0.5f;
    data.displayMode = dmClassification;
    data.plane.reset();
    w.drawPoints(buffer, 3, w.getPointCloudVertexShader(data));
    image = readBack(w);
    EXPECT_EQ(at(image, 10, 10).red(), 0);
    EXPECT_NEAR(at(image, 10, 10).blue(), int(0.5 * 1.025 * 255), 2);
    w.doneCurrent();
}

TEST_F(OpenGLWidgetDraws, PartialClearInsidePlanesKeepsTheRest)
{
    OpenGLWidget& w = *widget;
    startBackBuffer(w);
    auto quad = [&](const QColor& c, float alpha) {
        auto b = w.getVertexDataBuilder(6);
        const float v[6][2] = {{0, 0}, {kSize, 0}, {kSize, kSize}, {kSize, kSize}, {0, kSize}, {0, 0}};
        for (auto& p : v)
            b->xyz(p[0], p[1], 0).rgba1(c.redF(), c.greenF(), c.blueF(), alpha);
        return w.createVertexBuffer(b);
    };
    w.disableAlphaTest();
    w.drawTriangles(quad(Qt::white, 1.0f), 2);
    // Clear the colour where x >= 32 only: the scene's partial clear.
    w.setClippingPlanes({CPlane(CVector3d(1, 0, 0), -32.0)});
    w.disableDepthTest();
    w.drawTriangles(quad(Qt::black, 0.0f), 2);
    w.resetClippingPlanes();
    const QImage image = readBack(w);
    EXPECT_EQ(at(image, 5, 30), QColor(255, 255, 255, 255));
    EXPECT_EQ(at(image, 31, 30).alpha(), 255);
    EXPECT_EQ(at(image, 33, 30).alpha(), 0);
    EXPECT_EQ(at(image, 60, 5).alpha(), 0);
    w.doneCurrent();
}

TEST_F(OpenGLWidgetDraws, BackBufferBlitShowsOnlyDrawnPixels)
{
    OpenGLWidget& w = *widget;
    startBackBuffer(w);
    w.drawPoints(threePoints(w), 3);

    // The screen: grey; then the back buffer's 64 x 64 corner blitted with the alpha test.
    w.setRenderTarget(SCREEN);
    w.setViewport(0, 0, kSize, kSize);
    w.clearColorBuffer(Qt::gray);
    w.setOrthoProjection(0, kSize, 0, kSize, -1, 1);
    w.setIdentityTransformation();
    w.disableDepthTest();
    w.enableAlphaTest();
    const TexturePtr& back = w.getBackBufferTexture();
    ASSERT_TRUE(back);
    const float t = float(kSize) / float(back->getWidth());
    auto b = w.getVertexDataBuilder(6);
    const float v[6][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}};
    for (auto& p : v)
        b->xyz(p[0] * kSize, p[1] * kSize, 0).tex(p[0] * t, p[1] * t);
    w.bindTexture(back);
    w.drawTriangles(w.createVertexBuffer(b), 2);
    w.unbindTexture();
    const QImage image = readBack(w);
    EXPECT_EQ(at(image, 10, 10).rgb(), QColor(255, 0, 0).rgb());
    EXPECT_EQ(at(image, 50, 40).rgb(), QColor(0, 0, 255).rgb());
    EXPECT_EQ(at(image, 20, 20).rgb(), QColor(Qt::gray).rgb()) << "transparent back-buffer pixels do not pass";
    w.doneCurrent();
}

// Moved into another window, the widget gets a new context from Qt: what it made in the
// old one goes while that one is still current, and it draws in the new one.
TEST_F(OpenGLWidgetDraws, MovedIntoAnotherWindowItDrawsInItsNewContext)
{
    OpenGLWidget& w = *widget;
    {
        QWidget other;
        other.resize(200, 160);
        w.setParent(&other);
        other.show();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
        w.grabFramebuffer();
        ASSERT_TRUE(w.isReady());
        startBackBuffer(w);
        w.drawPoints(threePoints(w), 3);
        const QImage image = readBack(w);
        EXPECT_EQ(at(image, 10, 10).rgb(), QColor(255, 0, 0).rgb());
        w.doneCurrent();
        w.setParent(nullptr); // the fixture destroys it
    }
    w.show();
    w.grabFramebuffer();
    EXPECT_TRUE(w.isReady()) << "back in a window of its own";
}

TEST_F(OpenGLWidgetDraws, AnaglyphEyesWriteTheirOwnColoursAndFramebuffers)
{
    auto w = makeWidget(true);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->supportsStereo());
    for (StereoTarget eye : {LEFT, RIGHT}) {
        startBackBuffer(*w);
        w->setStereoTarget(eye);
        if (eye == RIGHT) { // the right framebuffer starts uncleared
            w->clearColorBuffer(Qt::black);
            w->clearDepthBuffer();
        }
        auto b = w->getVertexDataBuilder(1);
        b->xyz(20.5f, 20.5f, 0).rgb(Qt::white);
        w->drawPoints(w->createVertexBuffer(b), 1);
        const QImage image = readBack(*w);
        const QColor c = at(image, 20, 20);
        if (eye == LEFT)
            EXPECT_EQ(c, QColor(255, 0, 0, 255));
        else
            EXPECT_EQ(c, QColor(0, 255, 255, 255));
        w->setStereoTarget(BOTH);
        w->doneCurrent();
    }
}

TEST_F(OpenGLWidgetDraws, TextsArePaintedOverTheFrame)
{
    OpenGLWidget& w = *widget;
    TextRenderer renderer(w);
    w.setRenderer(&renderer);
    const QImage frame = w.grabFramebuffer();
    w.setRenderer(nullptr);
    EXPECT_EQ(renderer.guiLayers, 1);
    // The text's box starts 40 pixels above the bottom, 4 from the left (y up).
    int white = 0;
    for (int y = frame.height() - 40; y < frame.height() - 10; ++y)
        for (int x = 4; x < 60; ++x)
            white += qGray(frame.pixel(x, y)) > 200;
    EXPECT_GT(white, 30);
    int elsewhere = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 100; x < 150; ++x)
            elsewhere += qGray(frame.pixel(x, y)) > 200;
    EXPECT_EQ(elsewhere, 0);
}

TEST_F(OpenGLWidgetDraws, LimitsComeFromTheCard)
{
    OpenGLWidget& w = *widget;
    EXPECT_LE(w.getMaxRenderingBufferSize(), BACK_BUFFER_SIZE);
    EXPECT_EQ(w.getBackBufferTexture()->getWidth(), w.getMaxRenderingBufferSize());
    EXPECT_GE(w.getMaxClippingPlanes(), 6);
}

// More planes than the card's fixed clip planes: a section's four (listed twice), five more
// sections and a box. Every one of them clips the points, the last one given included.
TEST_F(OpenGLWidgetDraws, PointsTakeEveryPlaneBeyondTheCardsFixedOnes)
{
    OpenGLWidget& w = *widget;
    startBackBuffer(w);
    QList<CPlane> planes;
    for (int i = 0; i < w.getMaxClippingPlanes() + 20; ++i)
        planes << CPlane(CVector3d(0, 1, 0), 1000.0 + i); // y >= -1000 - i: keeps everything
    planes << planes.mid(0, 4);
    planes << CPlane(CVector3d(-1, 0, 0), 40.0); // x <= 40
    w.setClippingPlanes(planes);
    w.drawPoints(threePoints(w), 3);
    w.resetClippingPlanes();
    const QImage image = readBack(w);
    EXPECT_EQ(at(image, 10, 10), QColor(255, 0, 0, 255));
    EXPECT_EQ(at(image, 30, 20), QColor(0, 255, 0, 255));
    EXPECT_EQ(at(image, 50, 40).alpha(), 0) << "the plane after the card's limit clips too";
    w.doneCurrent();
}

// A box side placed on the clouds' extent lies on points whose single-precision coordinates
// fall a rounding step outside it: they stay, and so do points on a side in any direction.
// Points clearly outside still go.
TEST_F(OpenGLWidgetDraws, PointsOnAPlaneStayAndPointsBeyondItGo)
{
    struct Case {
        const char* name;
        double pointZ;  // stored as float
        double bottom;  // the plane z >= bottom, in double
        bool shown;
    };
    const Case cases[] = {
        {"ground on the extent", 100.1, 100.1, true},
        {"rounded below a far plane", 4567.3, 4567.3, true},
        {"exactly representable", 100.0, 100.0, true},
        {"a millimetre below", 100.099, 100.1, false},
        {"half a metre below", 99.6, 100.1, false},
    };
    OpenGLWidget& w = *widget;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(double(float(c.pointZ)), c.pointZ + 1e-3);
        startBackBuffer(w);
        w.setOrthoProjection(0, kSize, 0, kSize, -10000, 10000);
        auto b = w.getVertexDataBuilder(1);
        b->xyz(20.5f, 20.5f, float(c.pointZ)).rgb(Qt::white);
        // The bottom of a box turned by 30 degrees and its left side through the point.
        const CVector3d left(std::cos(M_PI / 6), std::sin(M_PI / 6), 0);
        w.setClippingPlanes({CPlane(CVector3d(0, 0, 1), -c.bottom), CPlane(CVector3d(20.5, 20.5, 0), left)});
        w.drawPoints(w.createVertexBuffer(b), 1);
        w.resetClippingPlanes();
        EXPECT_EQ(at(readBack(w), 20, 20).alpha(), c.shown ? 255 : 0);
        w.doneCurrent();
    }
}

// Clipped points look as unclipped ones do: the program lights them as the fixed pipeline
// would, with the view's ambient light and under a turned camera.
TEST_F(OpenGLWidgetDraws, ClippedPointsAreLitAsTheFixedPipelineLightsThem)
{
    OpenGLWidget& w = *widget;
    const QColor colours[] = {QColor(40, 80, 20), QColor(200, 30, 90), QColor(255, 255, 255)};
    for (float ambient : {0.0f, 30.0f, 80.0f})
        for (bool turned : {false, true}) {
            SCOPED_TRACE(QStringLiteral("ambient %1 turned %2").arg(ambient).arg(turned).toStdString());
            QImage pictures[2];
            for (int clipped = 0; clipped < 2; ++clipped) {
                startBackBuffer(w);
                w.setOrthoProjection(0, kSize, 0, kSize, -100, 100);
                // A camera turned about x by 60 degrees (column order), as views are.
                const double c = turned ? 0.5 : 1.0, s = turned ? std::sqrt(0.75) : 0.0;
                const double turn[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
                w.setTransformation(turn);
                w.enableLighting();
                w.setAmbientLight(ambient);
                auto b = w.getVertexDataBuilder(3);
                for (int i = 0; i < 3; ++i)
                    b->xyz(10.5f + 20 * i, 10.5f, 0).rgb(colours[i]);
                if (clipped)
                    w.setClippingPlanes({CPlane(CVector3d(0, 0, 1), 50.0)});
                w.drawPoints(w.createVertexBuffer(b), 3);
                w.resetClippingPlanes();
                w.disableLighting();
                pictures[clipped] = readBack(w);
                w.doneCurrent();
            }
            int lit = 0;
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    const QColor fixed = at(pictures[0], x, y), program = at(pictures[1], x, y);
                    lit += fixed.alpha() > 0;
                    ASSERT_EQ(fixed.alpha(), program.alpha()) << x << "," << y;
                    EXPECT_NEAR(fixed.red(), program.red(), 1) << x << "," << y;
                    EXPECT_NEAR(fixed.green(), program.green(), 1) << x << "," << y;
                    EXPECT_NEAR(fixed.blue(), program.blue(), 1) << x << "," << y;
                }
            EXPECT_EQ(lit, 3);
        }
}

TEST(OpenGLWidgetPointPlanes, RepeatsGoFramesAreFollowedAndTheUniformArrayBounds)
{
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int dropped = -1;
    const CPlane a(CVector3d(1, 0, 0), -2.0), b(CVector3d(0, 0, 1), 5.0);
    EXPECT_EQ(OpenGLWidget::pointClipPlanes({a, b, a, b}, identity, identity, 64, dropped),
              QVector<float>({1, 0, 0, -2, 0, 0, 1, 5}));
    EXPECT_EQ(dropped, 0);

    // Given under a translation by (10, 0, 0), drawn under none: x - 2 >= 0 in the given
    // frame is (x - 10) - 2 >= 0 in the drawn one.
    const double shifted[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    const QVector<float> moved = OpenGLWidget::pointClipPlanes({a}, shifted, identity, 64, dropped);
    ASSERT_EQ(moved.size(), 4);
    EXPECT_FLOAT_EQ(moved[0], 1.0f);
    EXPECT_FLOAT_EQ(moved[3], -12.0f);

    // Past the capacity the first given stay (a view's box comes before its sections).
    QList<CPlane> many;
    for (int i = 0; i < 70; ++i)
        many << CPlane(CVector3d(1, 0, 0), double(i));
    const QVector<float> kept = OpenGLWidget::pointClipPlanes(many, identity, identity, 64, dropped);
    ASSERT_EQ(kept.size(), 64 * 4);
    EXPECT_FLOAT_EQ(kept[3], 0.0f);
    EXPECT_FLOAT_EQ(kept[63 * 4 + 3], 63.0f);
    EXPECT_EQ(dropped, 6);
    EXPECT_TRUE(OpenGLWidget::pointClipPlanes(many, identity, identity, 1024, dropped).size() == 70 * 4);
    EXPECT_EQ(dropped, 0);
}

TEST(OpenGLWidgetPointPlanes, CapacityFollowsTheCardsVertexUniforms)
{
    EXPECT_EQ(OpenGLWidget::choosePointClipPlanes(512), OpenGLWidget::kLeastPointClipPlanes) << "OpenGL 2.1's least";
    EXPECT_EQ(OpenGLWidget::choosePointClipPlanes(0), OpenGLWidget::kLeastPointClipPlanes) << "not told";
    EXPECT_EQ(OpenGLWidget::choosePointClipPlanes(4096), 960);
    EXPECT_EQ(OpenGLWidget::choosePointClipPlanes(16384), OpenGLWidget::kMostPointClipPlanes) << "Mesa's llvmpipe";
}

TEST(OpenGLWidgetLimits, BackBufferEdgeIsTheSmallestTheCardAllows)
{
    EXPECT_EQ(OpenGLWidget::chooseBackBufferSize(16384, 16384), 4096);
    EXPECT_EQ(OpenGLWidget::chooseBackBufferSize(2048, 16384), 2048);
    EXPECT_EQ(OpenGLWidget::chooseBackBufferSize(8192, 1024), 1024);
    EXPECT_EQ(OpenGLWidget::chooseBackBufferSize(0, 0), 4096) << "unknown limits";
}

// Under a memory limit a view's back buffers (8 bytes a pixel) are halved until they fit
// their share, never below the frame's edge nor above what the card allows.
TEST(OpenGLWidgetLimits, BackBufferEdgeFitsTheMemoryAllowedButNeverCutsTheFrame)
{
    struct Case {
        quint64 memory;
        int frameEdge;
        int card;
        int edge;
    };
    constexpr quint64 MiB = 1 << 20;
    for (const Case& c : {Case{0, 0, 16384, 4096}, Case{128 * MiB, 0, 16384, 4096}, Case{128 * MiB - 1, 0, 16384, 2048},
                          Case{32 * MiB, 923, 16384, 2048}, Case{64 * MiB, 0, 16384, 2048}, Case{1, 0, 16384, 256},
                          Case{1, 1280, 16384, 1280}, Case{32 * MiB, 3000, 16384, 3000}, Case{32 * MiB, 0, 1024, 1024}}) {
        SCOPED_TRACE(testing::Message() << c.memory << " bytes, frame " << c.frameEdge << ", card " << c.card);
        EXPECT_EQ(OpenGLWidget::chooseBackBufferSize(c.card, c.card, c.frameEdge, c.memory), c.edge);
    }
}

TEST(GLVertexShaderUniforms, EverythingTheShaderReadsIsUploaded)
{
    PointCloudVertexShaderData d;
    GLVertexShader::Uniforms u = GLVertexShader::uniformsOf(d);
    ASSERT_EQ(u.classColors.size(), 240);
    EXPECT_EQ(u.classColors[3], 1.0f) << "no palette: classes opaque";
    EXPECT_EQ(u.planeCount, 0);

    QSharedPointer<float> palette(new float[8]{0.1f, 0.2f, 0.3f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f},
                                  [](float* p) { delete[] p; });
    d.classPallete = palette;
    d.classPalleteSize = 2;
    d.displayMode = dmMix;
    d.elevationPallete = palette;
    d.elevationPalleteSize = 500; // more than the shader holds and than the array has is cut
    d.elevationPalleteSize = 2;
    d.plane = CrossSectionShederDataPtr::create();
    for (int i = 0; i < 45; ++i)
        d.plane->destinationPlanes << CPlane(CVector3d(0, 0, 1), double(i));
    u = GLVertexShader::uniformsOf(d);
    EXPECT_EQ(u.coloringMode, 5);
    EXPECT_EQ(u.classColors[3], 0.0f);
    EXPECT_EQ(u.classColors[2 * 4 + 3], 1.0f);
    EXPECT_EQ(u.elevationPaletteSize, 2);
    EXPECT_FLOAT_EQ(u.elevationColors[4], 0.5f);
    EXPECT_EQ(u.planeCount, 40);
    EXPECT_EQ(u.droppedPlanes, 5);
    EXPECT_EQ(u.planes[39 * 4 + 3], 39.0f);
}
