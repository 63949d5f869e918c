#pragma once
// The base of every interactive tool: receives the events of the view under the pointer from
// the function stack and acts on the scene through its FunctionContext. Tools have no Qt
// parent; the stack owns them through BaseFunctionPtr and drops a tool the moment it removes
// it, so a handler that pops or replaces its own tool touches nothing of itself afterwards.
// A true result of an event asks for a repaint. GUI thread only.
#include "Common/BaseClass.h"
#include "FunctionStack/FunctionContext.h"
#include "FunctionStack/FunctionId.h"
#include "FunctionStack/FunctionParams.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>

class RenderingEngine;

class BaseFunction : public QObject {
    Q_OBJECT
public:
    BaseFunction(FunctionContext& context, FunctionId functionId);

    // Left button press and release, right button press and release, pointer move, an
    // accepted snap answer (the result is ignored), Backspace and a Ctrl+wheel step.
    virtual bool dataPointBegin(const FunctionParams& params);
    virtual bool dataPointEnd(const FunctionParams& params);
    virtual bool dynamicUpdate(const FunctionParams& params);
    virtual bool snap(const FunctionParams& params);
    virtual bool breakPointBegin(const FunctionParams& params);
    virtual bool breakPointEnd(const FunctionParams& params);
    virtual bool backspace();
    virtual bool wheel(int delta);
    // Called once per frame in the viewport of the last event with that view's projection set
    // and the depth test off; draws in global coordinates, the same for the same state.
    virtual void render(RenderingEngine& engine, const FunctionParams& params);
    // Made the top tool (the base sets the default cursor) and covered or removed; results
    // are ignored.
    virtual bool activate();
    virtual bool deactivate();
    // The stack takes the tool off for good (popped, replaced, or ended by another tool),
    // after deactivate: an unfinished result is settled the way the tool's own cancel would
    // settle it. Not called when a tool is merely covered, nor when the stack is destroyed.
    virtual void end();
    // View tools sit above the editing tool on the two-level stack.
    virtual bool isViewFunction() const;
    // Read once when the tool is pushed, for the stack widget.
    virtual QString getName() const = 0;
    virtual QString getStatus() const = 0;
    virtual QList<FunctionUsage> getFunctionUsage() const;

    FunctionId getFunctionId() const { return m_functionId; }
    // The status bar's prompt and information line, through the stack's signals.
    void statusMessage(const QString& message);
    void statusInfo(const QString& message, MessageLevel level);

protected:
    // Publishes the map under the concrete class's name (the view window's signal of that
    // name plus "Output").
    void setOutput(const FunctionOutputValues& values) const;
    // A point in absolute coordinates: p plus the global origin.
    void setPoint(FunctionOutputValues& values, const QString& name, const CVector3d& p) const;
    // name + "X", "Y" and "Z", replacing earlier values.
    static void setVector(FunctionOutputValues& values, const QString& name, const CVector3d& v);
    // With Shift held, second moved onto the horizontal, vertical or diagonal line through
    // first in the camera plane of the event's view (the profile's camera in the profile
    // view); otherwise second unchanged.
    CVector3d snapSecPoint45DegToAxes(const CVector3d& first, const CVector3d& second,
                                      const FunctionParams& params) const;
    // A point relative to the global origin in what the view draws in: the unrolled
    // profile's coordinates in the profile view, else the point itself.
    CVector3d renderFromGlobal(const CVector3d& global, int viewId) const;
    // A point relative to the global origin in the event view's camera coordinates and
    // back (the profile's camera in the profile view).
    CVector3d cameraFromGlobal(const CVector3d& global, const FunctionParams& params) const;
    CVector3d globalFromCamera(const CVector3d& camera, const FunctionParams& params) const;

    FunctionContext& context;

private:
    const FunctionId m_functionId;
};

using BaseFunctionPtr = QSharedPointer<BaseFunction>;

// The view tools: rotate camera, zoom rectangle, zoom to scale and the split tools.
class BaseViewFunction : public BaseFunction {
    Q_OBJECT
public:
    using BaseFunction::BaseFunction;
    bool isViewFunction() const override { return true; }
};
