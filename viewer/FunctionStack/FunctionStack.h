#pragma once
// The switchboard between the view window and the interactive tools: fills the one event
// record for every mouse event, forwards the event to the tool on top, asks the snapper for
// the nearest cloud point on every pointer move (answers matched by request id), draws the
// top tool's overlay and the snap marker, relays the tools' status texts, and offers a start
// slot for every tool. The view window owns one, of the subclass TwoLevelFunctionStack.
// GUI thread only.
#include "Common/BaseClass.h"
#include "FunctionStack/BaseFunction.h"
#include "FunctionStack/FunctionParams.h"
#include "FunctionStack/SnapRequest.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class FunctionContext;
class RenderingEngine;
class Viewport;

class FunctionStack : public QObject {
    Q_OBJECT
public:
    // Empty until the event loop first runs: init() then starts the idle tool.
    explicit FunctionStack(FunctionContext& context);
    ~FunctionStack() override;

    // Mouse events in a viewport, in window pixels (origin bottom left); each returns the top
    // tool's answer (true: repaint). Button events leave keyModifiers as the last move set it.
    // While snapping is on, a left click reaches the tool after the snap answer for its own
    // pixel: the snapper's, or one searched for at once when the snapper has none yet.
    bool dataPointBegin(int x, int y, const Viewport& viewport);
    bool dataPointEnd(int x, int y, const Viewport& viewport);
    bool breakPointBegin(int x, int y, const Viewport& viewport);
    bool breakPointEnd(int x, int y, const Viewport& viewport);
    // Also sends a snap request.
    bool dynamicUpdate(int x, int y, Qt::KeyboardModifiers keyboardModifiers, const Viewport& viewport);
    // A wheel step with exactly Ctrl held; the raw delta (120 a notch).
    bool wheel(int delta);
    bool backspace();
    // Once per frame in the viewport of the last event: the top tool, then the snap marker.
    virtual void render(RenderingEngine& engine);

    int getLastEventViewportId() const { return m_lastEventViewportId; }
    // The top tool's id; IdleFunctionId while the stack is empty.
    FunctionId getFunctionOnTop() const;
    int size() const { return int(m_stack.size()); }
    // The tool at a level (0 = bottom); null outside the stack.
    BaseFunctionPtr functionAt(int level) const;
    const FunctionParams& getFunctionParams() const { return m_functionParams; }
    // The point the snap marker is drawn at; empty when none.
    std::optional<CVector3d> getSnapCoords() const { return m_snapCoords; }

    void emitStatusMessageSignal(const QString& message) { emit statusMessageSignal(message); }
    void emitStatusInfoSignal(const QString& message, MessageLevel level) { emit statusInfoSignal(message, level); }

    // Shows the information box titled "Information" with the message and answers false
    // when no point cloud and no server download is loaded; the start slots of tools that
    // need point data call it before anything else.
    bool requirePointData(const QString& message);

    // Pushes a new tool made with this stack's context and the arguments: how the tools of
    // the folders above the stack are started.
    template <class Tool, class... Args>
    void start(Args&&... args)
    {
        pushFunction(BaseFunctionPtr(new Tool(m_context, std::forward<Args>(args)...)));
    }

    // The classification selection tools live above the stack: the window hands over how
    // they are made (null for an id that is none of them).
    using ToolMaker = std::function<BaseFunctionPtr(FunctionContext&, FunctionId)>;
    void setSelectionToolMaker(ToolMaker maker) { m_selectionToolMaker = std::move(maker); }
    // Pushes the selection tool of that id, or, with no point data loaded, tells the user
    // and pushes nothing; false when no such tool can be made.
    bool startSelectionTool(FunctionId id);

signals:
    void functionPushed(const QString& name, const QString& status);
    // Once per removed tool.
    void functionPopped();
    // A tool was taken off for good, however (popped, replaced, ended by another tool), after
    // its end(): what was shown for it goes with it. The tool lives until the signal returns.
    void functionEnded(const BaseFunction* function);
    // On every pointer move, whether or not snapping is on; only while it is on is the
    // snapper connected. The request carries the snapshot when anyone listens.
    void snapStarted(const SnapRequest& request);
    void statusMessageSignal(const QString& message);
    void statusInfoSignal(const QString& message, MessageLevel level);

public slots:
    void init();
    virtual void pushFunction(const BaseFunctionPtr& function);
    // Keeps the last tool.
    virtual void popFunction();
    // An answer of the snapper (coords relative to the global origin); only the latest
    // request's answers reach the top tool. Every answer repaints.
    void snapResult(int snapId, const CVector3d& coords);

    void startIdleFunction();
    void startRotateCameraFunction();
    void startZoomRectFunction();
    void startZoomToScaleFunction();
    void startChooseFunction();
    void startCenterFunction();
    void startCenterOnPointFunction();
    void startSplitViewHorizontalFunction();
    void startSplitViewVerticalFunction();
    void startDefineCameraFunction();
    void startMeasureDistanceFunction();
    void startMeasureAreaFunction();
    // The server download range tool, pushed; the caller connects its emitServerBoundBox.
    class CreateBoundBoxServerFunction* startCreateBoundBoxServer();
    // The selection tools; the info variants push the same tools (the editor's mode decides
    // what a finished area does).
    void startRectSelectFunc() { startSelectionTool(classificationRectFunctionId); }
    void startRectInfoFunc() { startSelectionTool(classificationRectFunctionId); }
    void startShapeSelectFunc() { startSelectionTool(classificationShapeFunctionId); }
    void startShapeInfoFunc() { startSelectionTool(classificationShapeFunctionId); }
    void startOverLineSelectFunc() { startSelectionTool(classificationOverLineFunctionId); }
    void startUnderLineSelectFunc() { startSelectionTool(classificationUnderLineFunctionId); }
    void startRoadSelectFunc() { startSelectionTool(classificationRoadFunctionId); }
    void startMarkerSelectFunc() { startSelectionTool(classificationMarkerFunctionId); }

protected:
    // The base push and pop; the two-level stack builds on them.
    void basePush(const BaseFunctionPtr& function);
    void basePop();
    // Deactivates, removes and reports the top tool (no activation below).
    void removeTop();
    // Ends a tool taken off the stack (already deactivated): the one way a tool ends.
    void endFunction(const BaseFunctionPtr& function);
    void renderSnapMarker(RenderingEngine& engine);
    FunctionContext& m_context;
    QList<BaseFunctionPtr> m_stack; // bottom first; the last is the top

private:
    // Fills x, y and the renderer's part of the record; remembers the viewport.
    void fillRecord(int x, int y, const Viewport& viewport);
    // Whether the snapper listens (snapping is on).
    bool isSnapping() const;
    // The request for the record's pixel, without its id; with the snapshot of what the
    // search reads when asked.
    SnapRequest snapRequest(bool withSnapshot) const;
    void requestSnap();
    void snapClick();
    using Handler = bool (BaseFunction::*)(const FunctionParams&);
    bool forward(Handler handler);

    FunctionParams m_functionParams;
    int m_lastEventViewportId = 0;
    int m_snapId = 0;
    // The pixel of request m_snapId; m_snapCoords is the answer for it.
    struct SnapPixel {
        int viewportId = 0, x = -1, y = -1;
        bool operator==(const SnapPixel&) const = default;
    };
    SnapPixel m_snapPixel;
    std::optional<CVector3d> m_snapCoords;
    ToolMaker m_selectionToolMaker;
};
