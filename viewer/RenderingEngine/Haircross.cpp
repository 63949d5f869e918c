/*
 * Draws the cross-hair in the pixels of one view: the window position is made relative to the
 * view's corner, a flat projection of the view's size is set, and four line segments and a point
 * go to the engine. The projection and transformation set here are not put back.
 */
#include "RenderingEngine/Haircross.h"

#include "RenderingEngine/RenderingEngine.h"

void Haircross::render(RenderingEngine& engine, const SIntRect& vp) const
{
    if (!enabled || posX < vp.m_XMin || posX > vp.m_XMax || posY < vp.m_YMin || posY > vp.m_YMax)
        return;
    const float lx = float(posX - vp.m_XMin);
    const float ly = float(posY - vp.m_YMin);
    const float w = float(vp.m_XMax - vp.m_XMin);
    const float h = float(vp.m_YMax - vp.m_YMin);
    constexpr float kGap = 10.0f;

    engine.setOrthoProjection(0, w - 1, 0, h - 1, -1, 1);
    engine.setIdentityTransformation();
    // Without this the depths of the scene already drawn could hide the lines.
    engine.disableDepthTest();

    const QColor gray(Qt::gray);
    auto lines = engine.getVertexDataBuilder(8);
    lines->xyz(lx, 0, 0).rgb(gray);
    // Closer than 10 pixels to the edge this end leaves the projection: ly = 4 puts it at -6.
    lines->xyz(lx, ly - kGap, 0).rgb(gray);
    lines->xyz(lx, ly + kGap, 0).rgb(gray);
    lines->xyz(lx, h - 1, 0).rgb(gray);
    lines->xyz(0, ly, 0).rgb(gray);
    lines->xyz(lx - kGap, ly, 0).rgb(gray);
    lines->xyz(lx + kGap, ly, 0).rgb(gray);
    lines->xyz(w - 1, ly, 0).rgb(gray);
    engine.setLineWidth(1.0f);
    engine.drawLines(engine.createVertexBuffer(lines), 4);

    auto dot = engine.getVertexDataBuilder(1);
    dot->xyz(lx, ly, 0).rgb(gray);
    engine.setPointSize(2.0f);
    engine.drawPoints(engine.createVertexBuffer(dot), 1);

    engine.enableDepthTest();
}
