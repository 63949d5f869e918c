#pragma once
// What the OpenGL widget asks of the renderer that composes its frames: size changes, the
// frame itself, the GUI layer painted over it, and the input events. The renderer
// implements it; the widget forwards Qt's events to it. GUI thread only.
class QMouseEvent;
class QPainter;
class QWheelEvent;
class QEvent;

class IFrameRenderer {
public:
    virtual ~IFrameRenderer() = default;
    virtual void resize(int width, int height) = 0;
    // Draws the frame through the engine; texts and text lines queued meanwhile are painted
    // after it.
    virtual void renderFrame() = 0;
    virtual void renderGuiLayer(QPainter& painter) = 0;
    // The height of the drawing area in pixels (texts are placed from its top).
    virtual int getHeight() const = 0;
    // While a high-resolution export runs the widget paints nothing.
    virtual bool isHiResRenderingInProgress() const = 0;
    // Each handler answers whether the widget must be repainted.
    virtual bool mousePressEvent(QMouseEvent* event) = 0;
    virtual bool mouseReleaseEvent(QMouseEvent* event) = 0;
    virtual bool mouseMoveEvent(QMouseEvent* event) = 0;
    virtual bool wheelEvent(QWheelEvent* event) = 0;
    virtual bool leaveEvent(QEvent* event) = 0;
    // Points were drawn with only `applied` of their clipping planes: the `notApplied` given
    // last were left out (the scene gives a view's clipping box before its sections).
    virtual void clipPlanesNotApplied(int applied, int notApplied)
    {
        (void)applied;
        (void)notApplied;
    }
};
