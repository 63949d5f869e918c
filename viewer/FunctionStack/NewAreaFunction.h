#pragma once
// Measures the plan area of a polygon picked vertex by vertex: each click adds the insertion
// point (the pointer, or the latest snap answer; with Shift held the new edge snaps to the
// view's horizontal, vertical and diagonal directions), and from the third vertex on the
// area of the closed polygon is published. A right click closes the polygon, the next one
// clears the result, and one before any vertex leaves the tool. The area is that of the
// polygon projected onto the X-Y plane of the view's render coordinates (the unrolled
// profile in the profile view). GUI thread only.
#include "FunctionStack/BaseFunction.h"

#include <QList>
#include <QSharedPointer>

class NewAreaFunction : public BaseFunction {
    Q_OBJECT
public:
    enum Mode { DefineFirstPoint = 0, DefineNextPoint = 1, Display = 2 };

    explicit NewAreaFunction(FunctionContext& context);

    QString getName() const override;
    QString getStatus() const override;
    bool snap(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool dataPointBegin(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    void render(RenderingEngine& engine, const FunctionParams& params) override;

    Mode getMode() const { return mode; }
    const QList<CVector3d>& vertices() const { return *points; }
    // The shoelace area of the closed polygon in the X-Y plane; the orientation's sign is
    // dropped, so a self-crossing polygon gives the difference of its lobes.
    static double planArea(const QList<CVector3d>& polygon);

private:
    void publishArea(double value);

    QSharedPointer<CVector3d> insertionPoint;
    QSharedPointer<QList<CVector3d>> points;
    double area = 0.0;
    Mode mode = DefineFirstPoint;
};
