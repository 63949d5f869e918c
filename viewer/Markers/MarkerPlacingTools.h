#pragma once
// The tools that place point, line and shape (area) markers with the mouse. The point tool
// places one marker per left click where the pointer last moved or was snapped to, and
// publishes that point (absolute) for the point dialog; the shape tool collects vertices with
// left clicks and makes a line (open) or an area (closed ring) of them with a right click.
// Names and groups come from the placement dialogs, which then propose the next name; the
// finished marker goes to the marker sink as a copy. A right click with nothing under way
// closes the placement dialogs and ends the tool. GUI thread only.
#include "FunctionStack/BaseFunction.h"
#include "Markers/MarkerToolParts.h"

#include <QList>
#include <QSharedPointer>

class NewPointMarkerFunction : public BaseFunction {
    Q_OBJECT
public:
    NewPointMarkerFunction(FunctionContext& context, const MarkerToolParts& parts);

    bool dataPointBegin(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool snap(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    // The pin and the proposed name, in the profile view only.
    void render(RenderingEngine& engine, const FunctionParams& params) override;
    bool activate() override;
    bool deactivate() override { return true; }
    QString getName() const override { return tr("Place point marker"); }
    QString getStatus() const override { return tr("Choose point"); }

    QSharedPointer<CVector3d> getInsertionPoint() const { return insertionPoint; }

private:
    bool follow(const FunctionParams& params);

    MarkerToolParts parts;
    QSharedPointer<CVector3d> insertionPoint;
};

class NewShapeMarkerFunction : public BaseFunction {
    Q_OBJECT
public:
    enum Mode { DefineFirstPoint = 0, DefineNextPoint = 1 };

    // `open`: line mode; otherwise shape (area) mode.
    NewShapeMarkerFunction(FunctionContext& context, const MarkerToolParts& parts, bool open = false);

    bool dataPointBegin(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool snap(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    void render(RenderingEngine& engine, const FunctionParams& params) override;
    bool activate() override;
    bool deactivate() override { return true; }
    QString getName() const override { return tr("Place shape marker"); }
    QString getStatus() const override { return tr("Choose points"); }

    Mode getMode() const { return mode; }
    QList<CVector3d> vertices() const { return *pointsShape; }
    bool isLineMode() const { return lineMarker; }

private:
    void finishShape();

    MarkerToolParts parts;
    QSharedPointer<QList<CVector3d>> pointsShape;
    CVector3d insertionPoint;
    Mode mode = DefineFirstPoint;
    bool lineMarker;
};
