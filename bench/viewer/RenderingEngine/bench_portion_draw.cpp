// Points drawn per second through the scene's portion path (portions of 200 000 points
// written into the portion buffer and drawn into the back buffer of a 1280 x 1024 view),
// against the same points drawn by one plain glDrawArrays from a ready vertex buffer, in the
// same run; and the vertex data builder's fill rate on one thread. Run under a display with
// Mesa's software OpenGL: xvfb-run -a env LIBGL_ALWAYS_SOFTWARE=1 bench_portion_draw [millions]
#include "RenderingEngine/GL/OpenGLWidget.h"
#include "RenderingEngine/GLVertexDataBuilder.h"
#include "RenderingEngine/ScanScene.h"
#include "RenderingEngine/ViewDisplayOptions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTest>

#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
constexpr int kPortion = 200000;

using Host = NullDisplayOptionsHost;

// A survey seen from above: 1000 x 800 units filling the view.
class TopView : public ISceneView {
public:
    explicit TopView(Host& host) : options(1, host) {}
    int getViewId() const override { return 1; }
    SIntRect getViewport() const override { return SIntRect{0, 0, kWidth, kHeight}; }
    double getPixelSize() const override { return 1000.0 / kWidth; }
    SDoubleRect getRange() const override { return SDoubleRect{0, 0, 1000, 800}; }
    QList<PointsProviderPtr> getPointsProviders() const override { return {}; }
    const ViewDisplayOptions& getDisplayOptions() const override { return options; }
    SceneCamera getSceneCamera() const override { return SceneCamera{}; }
    void setupProjection(RenderingEngine& engine) const override
    {
        engine.setViewport(0, 0, kWidth, kHeight);
        engine.setOrthoProjection(0, 1000, 0, 800, -1000, 1000);
        engine.setIdentityTransformation();
    }
    void project(const CVector3d& p, double& x, double& y) const override
    {
        x = p.m_X;
        y = p.m_Y;
    }
    CVector3d unproject(double x, double y) const override { return CVector3d(x, y, 0); }
    ViewDisplayOptions options;
};

class Context : public ISceneContext {
public:
    explicit Context(const ISceneView& v) : v(v) {}
    CrossSectionShaderData crossSectionPlanes(int) const override { return {}; }
    bool crossSectionsBoundingBox(int, SDoubleBBox&) const override { return false; }
    bool sectionPlanesForRange(int, Planes&) const override { return false; }
    int sectionSourceViewId() const override { return 0; }
    int profileViewId() const override { return 0; }
    SDoubleBBox profileBoxInProfileCoords() const override { return {}; }
    SDoubleBBox profileBoxInGlobalCoords() const override { return {}; }
    bool profileContainsPoint(const CVector3d&) const override { return false; }
    CVector3d profileFromGlobal(const CVector3d& p) const override { return p; }
    void drawWithProfile(RenderingEngine&, int, const VertexBufferPtr&, int) const override {}
    bool isPageEnabledForView(int) const override { return false; }
    double pagePointWidth(int) const override { return 0; }
    double pageScale(int) const override { return 0; }
    bool isHiResRenderingInProgress() const override { return false; }
    bool rasterBoundingBox(SDoubleBBox&) const override { return false; }
    bool modelBoundingBox(SDoubleBBox&) const override { return false; }
    QVector<SDoubleBBox> serverExtents() const override { return {}; }
    bool loadedCloudsBox(SDoubleBBox&) const override { return false; }
    void displayParamsChanged() override {}
    PointsReadContext pointsReadContext() const override { return {}; }
    QList<const ISceneView*> views() const override { return {&v}; }
    const ISceneView* view(int) const override { return &v; }
    int pointSizeSlider(int) const override { return 0; }
    bool pointSizeAutomatic(int) const override { return false; }
    int brightness(int) const override { return 100; }
    const ISceneView& v;
};

void finish(OpenGLWidget& w)
{
    QImage pixel(1, 1, QImage::Format_ARGB32);
    w.readPixels(pixel); // waits for the draws to complete
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const qint64 millions = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const qint64 total = millions * 1000000;

    // A generated survey: terrain with colours, the portions the feed hands over.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> ux(0, 1000), uy(0, 800);
    std::vector<float> coords(size_t(total) * 3);
    std::vector<unsigned char> colors(size_t(total) * 4);
    for (qint64 i = 0; i < total; ++i) {
        const float x = ux(rng), y = uy(rng);
        coords[size_t(i) * 3] = x;
        coords[size_t(i) * 3 + 1] = y;
        coords[size_t(i) * 3 + 2] = 0.01f * x + 0.02f * y;
        unsigned char* c = &colors[size_t(i) * 4];
        c[0] = (unsigned char)(x / 4);
        c[1] = (unsigned char)(y / 4);
        c[2] = 128;
        c[3] = 255;
    }

    // The vertex data builder on one thread.
    {
        const int n = int(std::min<qint64>(total, 20000000));
        GLVertexDataBuilder builder(n); // allocated outside the timing: the figure is the fill
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) {
            const float* p = &coords[size_t(i) * 3];
            const unsigned char* c = &colors[size_t(i) * 4];
            builder.xyz(p[0], p[1], p[2]).rgb255(c[0], c[1], c[2]);
        }
        const double s = t.nsecsElapsed() / 1e9;
        std::printf("vertex data builder: %.1f M pts/s filled on one thread (%d points)\n", n / s / 1e6, n);
    }

    QOpenGLContext probe;
    if (!probe.create()) {
        std::printf("no OpenGL context: run under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1\n");
        return 0;
    }
    OpenGLWidget widget(OpenGLWidget::engineFormat(false), false);
    widget.resize(kWidth, kHeight);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        std::printf("the window was not exposed in time\n");
    widget.grabFramebuffer();
    if (!widget.isReady()) {
        std::printf("the OpenGL widget did not initialise\n");
        return 0;
    }
    widget.makeCurrent();
    std::printf("renderer: %s, back buffer %d\n",
                reinterpret_cast<const char*>(QOpenGLContext::currentContext()->functions()->glGetString(GL_RENDERER)),
                widget.getMaxRenderingBufferSize());

    Host host;
    TopView view(host);
    Context ctx(view);
    ScanScene scene(ctx, SceneCapacities{200000, 500000, 1000, kPortion});
    widget.setRenderTarget(BACK_BUFFER_TEXTURE);
    view.setupProjection(widget);
    scene.render(view, widget); // makes the preview rings and the portion buffer
    finish(widget);

    // The portion path.
    QElapsedTimer t;
    t.start();
    int id = 0;
    for (qint64 first = 0; first < total; first += kPortion) {
        const int n = int(std::min<qint64>(kPortion, total - first));
        ScenePortion portion{&view, id++, &coords[size_t(first) * 3], &colors[size_t(first) * 4], n, 0};
        scene.renderPortion(portion, widget, true, true);
    }
    finish(widget);
    const double portionSeconds = t.nsecsElapsed() / 1e9;

    // The baseline: one draw of all points from a ready buffer.
    VertexBufferPtr all = widget.createVertexBuffer(int(total), false, false);
    widget.getVertexBufferWriter(all)->write(coords.data(), colors.data(), nullptr, int(total));
    widget.clearColorBuffer(Qt::black);
    widget.clearDepthBuffer();
    widget.enableDepthTest();
    widget.enableAlphaTest();
    finish(widget);
    t.restart();
    widget.drawPoints(all, int(total));
    finish(widget);
    const double plainSeconds = t.nsecsElapsed() / 1e9;

    const double portionRate = total / portionSeconds / 1e6;
    const double plainRate = total / plainSeconds / 1e6;
    std::printf("portion path: %.1f M pts/s (plain glDrawArrays from a ready buffer: %.1f M pts/s, %.0f %%), "
                "%lld points\n",
                portionRate, plainRate, 100.0 * portionRate / plainRate, total);
    widget.doneCurrent();
    return 0;
}
