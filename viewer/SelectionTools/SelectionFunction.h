#pragma once
// What the classification selection tools share: the refusals of a click (the view that
// shows the polyline profile, and the first click in a view without an orthographic
// projection, whose areas have no screen plane to select by), handing a finished area to the
// point editor, ending the tool (popped, then the editor told, so that it may restart it for
// an ActiveZ definition) and drawing yellow outlines. GUI thread only.
#include "FunctionStack/BaseFunction.h"

#include <QColor>
#include <QVector>

#include <functional>
#include <utility>

class SelectionArea;

class SelectionFunction : public BaseFunction {
    Q_OBJECT
public:
    bool deactivate() override { return true; }

protected:
    SelectionFunction(FunctionContext& context, FunctionId functionId);

    // The status bar's function name.
    void showFunctionName(const QString& name);
    // True, after telling the user, when a click of this view is to be ignored: the profile
    // view always, and with firstClick a view whose camera is not orthographic.
    bool refuseClick(const FunctionParams& params, bool firstClick);
    // Builds the area (which may refuse the view's camera) and hands it to the editor; what
    // keeps the area from being acted on (a read error, memory) is said in a box.
    void execute(const FunctionParams& params, const std::function<void(int viewId)>& run);
    // Pops the tool and tells the editor; the tool is gone afterwards.
    void endTool();
    void information(const QString& text);

    static void drawPolyline(RenderingEngine& engine, const QVector<CVector3d>& points, const QColor& color);
    // One batch of lines from point pairs, each in its colour.
    struct Segment {
        CVector3d from;
        CVector3d to;
        QColor color;
    };
    static void drawSegments(RenderingEngine& engine, const QVector<Segment>& segments);
    // Dashes of `dash` length and gap from a to b, each in colour; the last ends at b.
    static void appendDashes(QVector<Segment>& out, const CVector3d& a, const CVector3d& b, double dash,
                             const QColor& color);
};
