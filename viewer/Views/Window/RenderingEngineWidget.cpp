/*
 * Builds the OpenGL widget, gives it the renderer and returns it as both widget and engine; the
 * setter works only while it lives.
 */
#include "Views/Window/RenderingEngineWidget.h"

#include "RenderingEngine/GL/OpenGLWidget.h"

RenderingEngineWidget makeOpenGLEngineWidget(QWidget* parent, IFrameRenderer& renderer, bool quadBufferStereo)
{
    auto* widget = new OpenGLWidget(OpenGLWidget::engineFormat(quadBufferStereo), !quadBufferStereo, parent);
    widget->setRenderer(&renderer);
    return {widget, widget, [widget](IFrameRenderer* r) { widget->setRenderer(r); }};
}
