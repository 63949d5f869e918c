// The view controls' overlays drawn with OpenGL inside each view: the progress bars, the
// rotation cube and the axes glyph. All in view pixels, origin at the bottom left.
#include "Views/Window/ViewControls.h"

#include "RenderingEngine/RenderingEngine.h"
#include "VelkorGeometry/CMatrix3d.h"
#include "Views/View.h"

#include <QImage>

#include <cmath>

namespace {

CMatrix3d translation(double x, double y, double z)
{
    CMatrix3d m;
    m.SetTranslation(CVector3d(x, y, z));
    return m;
}

// The camera's rotation alone, turning a glyph of the given scale about its own centre d
// units in front of the eye: a vertex v lands at R (scale v) + (0, 0, -d).
CMatrix3d glyphTransformation(const Camera& camera, double d, double scale)
{
    CMatrix3d rotation = camera.getGlobalToCamera();
    // Elements 12 to 14 hold the translation of the column-major matrix. Left in, they would carry
    // the glyph away as the camera moves through the scene.
    rotation.m_Matrix[12] = rotation.m_Matrix[13] = rotation.m_Matrix[14] = 0.0;
    CMatrix3d place;
    place.SetScaling(scale, scale, scale);
    place.SetTranslation(CVector3d(0, 0, -d));
    // The rightmost factor acts first: place scales the vertex and puts it at depth -d, the next
    // translation brings it back to the origin, the rotation turns it there, and the last one
    // pushes it out again. Turning at the origin keeps the glyph's centre fixed on screen.
    return translation(0, 0, -d) * rotation * translation(0, 0, d) * place;
}

// The cube's faces: two triangles each, (x, y, z) with the (u, v) of their picture's cell.
struct CubeVertex {
    float x, y, z, u, v;
};
// Each face fills a cell a quarter of the picture wide and high: top, right and front in the row
// with v from 0.75 to 1, bottom, left and back in the row below. Corners run counter-clockwise
// seen from outside.
constexpr CubeVertex kCube[36] = {
    // top, z = 1
    {-1, -1, 1, 0, 0.75f}, {1, -1, 1, 0.25f, 0.75f}, {-1, 1, 1, 0, 1},
    {1, -1, 1, 0.25f, 0.75f}, {1, 1, 1, 0.25f, 1}, {-1, 1, 1, 0, 1},
    // right, x = 1
    {1, -1, -1, 0.25f, 0.75f}, {1, 1, -1, 0.5f, 0.75f}, {1, -1, 1, 0.25f, 1},
    {1, 1, -1, 0.5f, 0.75f}, {1, 1, 1, 0.5f, 1}, {1, -1, 1, 0.25f, 1},
    // front, y = -1
    {-1, -1, -1, 0.5f, 0.75f}, {1, -1, -1, 0.75f, 0.75f}, {-1, -1, 1, 0.5f, 1},
    {1, -1, -1, 0.75f, 0.75f}, {1, -1, 1, 0.75f, 1}, {-1, -1, 1, 0.5f, 1},
    // bottom, z = -1
    {1, -1, -1, 0, 0.5f}, {-1, -1, -1, 0.25f, 0.5f}, {1, 1, -1, 0, 0.75f},
    {-1, -1, -1, 0.25f, 0.5f}, {-1, 1, -1, 0.25f, 0.75f}, {1, 1, -1, 0, 0.75f},
    // left, x = -1
    {-1, 1, -1, 0.25f, 0.5f}, {-1, -1, -1, 0.5f, 0.5f}, {-1, 1, 1, 0.25f, 0.75f},
    {-1, -1, -1, 0.5f, 0.5f}, {-1, -1, 1, 0.5f, 0.75f}, {-1, 1, 1, 0.25f, 0.75f},
    // back, y = 1
    {1, 1, -1, 0.5f, 0.5f}, {-1, 1, -1, 0.75f, 0.5f}, {1, 1, 1, 0.5f, 0.75f},
    {-1, 1, -1, 0.75f, 0.5f}, {-1, 1, 1, 0.75f, 0.75f}, {1, 1, 1, 0.5f, 0.75f},
};

// Each axis: the shaft, then four arrowhead strokes ending at its tip.
struct AxisLine {
    float x0, y0, z0, x1, y1, z1;
};
// Five lines per axis, in the order x, y, z. renderAxes picks the colour from the index alone, so
// inserting or reordering lines would recolour them.
constexpr AxisLine kAxes[15] = {
    {-1, 0, 0, 1, 0, 0},        {0.75f, -0.1f, 0, 1, 0, 0}, {0.75f, 0.1f, 0, 1, 0, 0},
    {0.75f, 0, -0.1f, 1, 0, 0}, {0.75f, 0, 0.1f, 1, 0, 0},  {0, -1, 0, 0, 1, 0},
    {-0.1f, 0.75f, 0, 0, 1, 0}, {0.1f, 0.75f, 0, 0, 1, 0},  {0, 0.75f, -0.1f, 0, 1, 0},
    {0, 0.75f, 0.1f, 0, 1, 0},  {0, 0, -1, 0, 0, 1},        {-0.1f, 0, 0.75f, 0, 0, 1},
    {0.1f, 0, 0.75f, 0, 0, 1},  {0, -0.1f, 0.75f, 0, 0, 1}, {0, 0.1f, 0.75f, 0, 0, 1},
};

} // namespace

void ViewControls::render(RenderingEngine& engine, View& view)
{
    // One unit is one pixel here, for the bars alone. The cube and the axes load their own
    // projection and transformation, so the bars must come before them, and whatever is drawn
    // after this method has to set its own.
    engine.setOrthoProjection(0, float(view.width()), 0, float(view.height()), -1, 1);
    engine.setIdentityTransformation();
    renderProgressBar(engine, view, false);
    renderProgressBar(engine, view, true);
    if (isCubeVisible)
        renderRotationCube(engine, view);
    if (areAxesVisible)
        renderAxes(engine, view);
}

void ViewControls::renderProgressBar(RenderingEngine& engine, const View& view, bool modelBar)
{
    const float value = modelBar ? view.getModelRenderingProgress() : view.getPortionRenderingProgress();
    // Nothing is drawn at 0 or at 1. The negated form also returns for a NaN, for which both
    // comparisons fail.
    if (!(value > 0.0f && value < 1.0f))
        return;
    const float w = float(view.width());
    const float h = float(view.height());
    // The model bar lies 10 pixels under the other one and both are 5 high, so they never touch.
    // In a view 800 wide they run from x = 710 to 750.
    const float top = h + (modelBar ? -30.0f : -20.0f);
    const float bottom = h + (modelBar ? -35.0f : -25.0f);
    const float left = w - 90.0f;
    const float right = w - 50.0f;

    VertexDataBuilderPtr outline = engine.getVertexDataBuilder(8);
    const float corners[8][2] = {{left, top},     {right, top},   {right, top}, {right, bottom},
                                 {right, bottom}, {left, bottom}, {left, bottom}, {left, top}};
    for (const auto& c : corners)
        outline->xyz(c[0], c[1], 0).rgb(Qt::white);
    engine.drawLines(engine.createVertexBuffer(outline), 4);

    // Truncated to whole pixels of the 40 available: 0.5 fills 20, 0.99 fills 39, and below 0.025
    // the quad has no width.
    const float filled = w - 90.0f + float(int(40.0f * value));
    VertexDataBuilderPtr fill = engine.getVertexDataBuilder(6);
    const float quad[6][2] = {{left, bottom},   {filled, bottom}, {filled, top},
                              {left, bottom},   {filled, top},    {left, top}};
    for (const auto& c : quad)
        fill->xyz(c[0], c[1], 0).rgb(Qt::white);
    engine.drawTriangles(engine.createVertexBuffer(fill), 2);
}

void ViewControls::renderRotationCube(RenderingEngine& engine, const View& view)
{
    const Camera& camera = *view.camera;
    const bool ortho = camera.getProjection() == CAMERA_PROJECTION_ORTHO;
    // Both pairs give a similar size on screen. Orthographic: 70 pixels per unit, so half a side
    // is 0.34 * 70 = 23.8 pixels. Perspective: one pixel per unit at depth 50, so 17 pixels there
    // and 17 * 50 / 33, about 26, for a face turned to the eye.
    const double d = ortho ? 70.0 : 50.0;
    const double scale = ortho ? 0.34 : 17.0;
    const double w = view.width();
    const double h = view.height();
    // Dividing pixels by d puts the view axis CUBE_POS_X pixels from the right edge and CUBE_POS_Y
    // below the top, whatever the size of the view.
    const float left = float((CUBE_POS_X - w) / d), right = float(CUBE_POS_X / d);
    const float bottom = float((CUBE_POS_Y - h) / d), top = float(CUBE_POS_Y / d);
    if (ortho)
        engine.setOrthoProjection(left, right, bottom, top, 1.0f, float(10 * d));
    else
        engine.setFrustumProjection(left, right, bottom, top, 1.0f, float(10 * d));
    engine.setTransformation(glyphTransformation(camera, d, scale).m_Matrix);

    VertexDataBuilderPtr builder = engine.getVertexDataBuilder(36);
    for (const CubeVertex& v : kCube)
        builder->xyz(v.x, v.y, v.z).tex(v.u, v.v);
    VertexBufferPtr buffer = engine.createVertexBuffer(builder);
    // Loaded at the first draw and kept, so later frames only bind it.
    if (!texture)
        texture = engine.createTexture(QImage(QStringLiteral(":/doc/kostka-18.png")));
    engine.bindTexture(texture);
    // The scene's depths would otherwise hide the cube. The test is then needed for its near faces
    // to cover the far ones.
    engine.clearDepthBuffer();
    engine.enableDepthTest();
    engine.drawTriangles(buffer, 12);
    engine.disableDepthTest();
    engine.unbindTexture();
}

void ViewControls::renderAxes(RenderingEngine& engine, const View& view)
{
    const double d = 70.0;
    const double w = view.width();
    const double h = view.height();
    // Orthographic for a perspective camera too, so the labels below can be placed by scaling
    // alone, without dividing by depth.
    engine.setOrthoProjection(float((CUBE_POS_X - w) / d), 1.0f, float((CUBE_POS_Y - h) / d),
                              float(CUBE_POS_Y / d), 1.0f, 100.0f);
    const CMatrix3d matrix = glyphTransformation(*view.camera, d, 0.7);
    engine.setTransformation(matrix.m_Matrix);

    VertexDataBuilderPtr builder = engine.getVertexDataBuilder(30);
    for (int i = 0; i < 15; ++i) {
        const QColor color = i < 5 ? Qt::red : i < 10 ? Qt::green : Qt::blue;
        const AxisLine& l = kAxes[i];
        builder->xyz(l.x0, l.y0, l.z0).rgb(color);
        builder->xyz(l.x1, l.y1, l.z1).rgb(color);
    }
    // Cleared again, or the cube just drawn around the same centre would hide the inner parts of
    // the axes.
    engine.clearDepthBuffer();
    engine.enableDepthTest();
    engine.drawLines(engine.createVertexBuffer(builder), 15);

    const struct {
        CVector3d at;
        const char* label;
    } labels[4] = {{{-1.3, 0, 0}, "W"}, {{1.3, 0, 0}, "E"}, {{0, -1.3, 0}, "S"}, {{0, 1.3, 0}, "N"}};
    for (const auto& l : labels) {
        // A label sits 1.3 * 0.7 = 0.91 units from the centre, beyond the arrow's tip at 0.7. Only
        // x and y are used, so the shift by -d has no effect.
        const CVector3d t = matrix * l.at;
        // floor rounds offsets on both sides of the centre the same way; a bare int would pull
        // -0.5 to 0 instead of -1.
        const int x = int(w) - CUBE_POS_X + int(std::floor(t.m_X * CUBE_POS_X)) - 3;
        const int y = int(h) - CUBE_POS_Y + int(std::floor(t.m_Y * CUBE_POS_Y)) + 6;
        engine.print(x, y, QString::fromLatin1(l.label));
    }
    engine.disableDepthTest();
}
