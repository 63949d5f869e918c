#pragma once
// Draws a polyline (solid or dotted) on the document sheet: the first click fixes the start,
// the line's moving end follows the pointer (with Shift held, snapped to the view's
// horizontal, vertical or diagonal from the last vertex), each further click fixes the
// moving end as a vertex. A right click ends the line with its clicked vertices, or removes
// it when only its start was clicked; ending the tool from outside does the same. Points are
// the picked scene points (a snap answer's when one came). GUI thread only.
#include "PageTools/PageFunction.h"

#include <QSharedPointer>

class Line;

class NewLineFunction : public PageFunction {
    Q_OBJECT
public:
    enum LineType { SolidLineType = 0, DottedLineType = 1 };
    enum Mode { DefineFirstPoint, DefineSecondPoint, DefineNextPoint };

    NewLineFunction(FunctionContext& context, LineType type);

    bool activate() override { return requireShownPage(); }
    QString getName() const override { return tr("Place line point"); }
    QString getStatus() const override { return tr("Choose position"); }
    bool dynamicUpdate(const FunctionParams& params) override;
    bool snap(const FunctionParams& params) override { return dynamicUpdate(params); }
    bool dataPointBegin(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    void end() override;

    Mode getMode() const { return mode; }
    QSharedPointer<Line> getLine() const { return line; }

private:
    // What a right click does: the line keeps its clicked vertices, or goes when it has
    // only its start.
    bool finishLine();

    const LineType type;
    Mode mode = DefineFirstPoint;
    QSharedPointer<Line> line;
    CVector3d lastPoint;
};
