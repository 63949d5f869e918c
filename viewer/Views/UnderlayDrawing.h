#pragma once
// Pictures laid under everything a top view shows (raster tiles, web maps). Their rectangles
// are built at z = 0 and drawn at the camera's present mid-depth, so that no depth range the
// camera takes later (a survey added, a fit, an eye moved) clips them away; the depth test is
// off while they are drawn, so they write no depth and every cloud, surface model, section
// and track drawn after them covers them. GUI thread, with the engine's context current.
#include "RenderingEngine/RenderingEngine.h"

class Camera;

class UnderlayDrawing {
public:
    // Enters the mid-depth plane of the camera, depth test off, blending by alpha on.
    UnderlayDrawing(RenderingEngine& engine, const Camera& camera);
    // Leaves it: depth test on, blending off, the transformation as it was.
    ~UnderlayDrawing();
    UnderlayDrawing(const UnderlayDrawing&) = delete;
    UnderlayDrawing& operator=(const UnderlayDrawing&) = delete;

    // Two triangles of a rectangle built at z = 0, textured.
    void draw(const TexturePtr& texture, const VertexBufferPtr& rectangle);

private:
    RenderingEngine& engine;
};
