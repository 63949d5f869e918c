#pragma once
// What the real-window tests do to view 1 of the drawing widget: mouse events at global
// points as the widget receives them, and whether the view's last frame is drawn in full.
#include "Renderer/Renderer.h"
#include "Views/View.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

class ViewMouse {
public:
    ViewMouse(QWidget& widget, Renderer& renderer) : w(widget), r(renderer) {}
    // The widget pixel of a global point in view 1.
    QPoint at(const CVector3d& global) const
    {
        const ViewPtr v = r.getView(1);
        int x = 0, y = 0;
        v->camera->project(global, v->width(), v->height(), x, y);
        const Viewport& vp = v->getViewportRect();
        return QPoint(vp.getXMin() + x, r.getHeight() - 1 - (vp.getYMin() + y));
    }
    void move(const CVector3d& p) { send(QEvent::MouseMove, at(p), Qt::NoButton, Qt::NoButton); }
    void click(const CVector3d& p, Qt::MouseButton button = Qt::LeftButton)
    {
        move(p);
        clickInPlace(p, button);
    }
    // A click where the pointer already rests: no move before it.
    void clickInPlace(const CVector3d& p, Qt::MouseButton button = Qt::LeftButton)
    {
        send(QEvent::MouseButtonPress, at(p), button, button);
        send(QEvent::MouseButtonRelease, at(p), button, Qt::NoButton);
    }

    // A press at one point, a move to the other with the button held, and the release there,
    // with the keys held throughout (Ctrl: the rotation or the pan a user makes in any tool).
    void drag(const CVector3d& from, const CVector3d& to, Qt::MouseButton button, Qt::KeyboardModifiers keys)
    {
        send(QEvent::MouseMove, at(from), Qt::NoButton, Qt::NoButton, keys);
        send(QEvent::MouseButtonPress, at(from), button, button, keys);
        send(QEvent::MouseMove, (at(from) + at(to)) / 2, Qt::NoButton, button, keys);
        send(QEvent::MouseMove, at(to), Qt::NoButton, button, keys);
        send(QEvent::MouseButtonRelease, at(to), button, Qt::NoButton, keys);
    }

private:
    void send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QMouseEvent event(type, QPointF(pos), w.mapToGlobal(QPointF(pos)), button, buttons, keys);
        QCoreApplication::sendEvent(&w, &event);
        QCoreApplication::processEvents();
    }
    QWidget& w;
    Renderer& r;
};

// View 1 has drawn the frame last asked for, every portion of it.
inline bool viewDrawn(Renderer& r)
{
    const ViewPtr v = r.getView(1);
    return v && !v->isWaitingForPortion() && v->getRenderRequestId() != 0
           && v->getRenderResultId() == v->getRenderRequestId();
}

// View 1 drawn in full, and still after the drawing widget has painted once more: what the
// events queued before asked for as the window paints (a changed camera's render, a tool's
// overlay) is asked by then, and drawn. False when either does not come within `timeoutMs`.
inline bool viewSettled(QOpenGLWidget& gl, Renderer& r, int timeoutMs = 60000)
{
    if (!QTest::qWaitFor([&] { return viewDrawn(r); }, timeoutMs))
        return false;
    QSignalSpy painted(&gl, &QOpenGLWidget::frameSwapped);
    gl.update();
    return (painted.wait(timeoutMs) || !painted.isEmpty()) && QTest::qWaitFor([&] { return viewDrawn(r); }, timeoutMs);
}
