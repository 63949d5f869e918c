#pragma once
// The view window's drawing widget is made through a factory: the OpenGL widget in the
// program, a recording widget in the tests of routing and menus. GUI thread only.
#include <functional>

class IFrameRenderer;
class QWidget;
class RenderingEngine;

// One widget in its two roles, and how to take the renderer from it (before the renderer
// goes while the widget stays).
struct RenderingEngineWidget {
    QWidget* widget = nullptr;
    RenderingEngine* engine = nullptr;
    std::function<void(IFrameRenderer*)> setRenderer;
};

// Makes the widget as a child of parent, drawing the renderer's frames and handing it its
// events: with quad-buffer stereo when asked, else with red/cyan anaglyph stereo.
using RenderingEngineFactory =
    std::function<RenderingEngineWidget(QWidget* parent, IFrameRenderer& renderer, bool quadBufferStereo)>;

// The OpenGL widget (OpenGL 2.1).
RenderingEngineWidget makeOpenGLEngineWidget(QWidget* parent, IFrameRenderer& renderer, bool quadBufferStereo);
