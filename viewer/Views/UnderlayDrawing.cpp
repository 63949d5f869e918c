#include "Views/UnderlayDrawing.h"

#include "Cameras/Camera.h"

UnderlayDrawing::UnderlayDrawing(RenderingEngine& renderingEngine, const Camera& camera) : engine(renderingEngine)
{
    // Halfway between the near and the far plane on the camera's axis: the near plane of an
    // orthographic camera may lie behind the eye, and the plane halfway is always inside.
    const double z = camera.getOrigin().m_Z - camera.getZAxis().m_Z * camera.getMidDistance();
    // Column-major, as OpenGL takes it: a translation along z only.
    const double translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, z, 1};
    engine.enterLocalCoordinateSystem(translation);
    engine.disableDepthTest();
    engine.enableTransparency();
}

UnderlayDrawing::~UnderlayDrawing()
{
    engine.enableDepthTest();
    engine.disableTransparency();
    engine.exitLocalCoordinateSystem();
}

void UnderlayDrawing::draw(const TexturePtr& texture, const VertexBufferPtr& rectangle)
{
    engine.bindTexture(texture);
    engine.drawTriangles(rectangle, 2);
    engine.unbindTexture();
}
