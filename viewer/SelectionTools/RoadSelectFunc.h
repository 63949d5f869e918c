#pragma once
// A corridor along a road: two shoulder clicks give one edge of the first piece, a third
// click its width, further clicks the centre line. Both edges run parallel to the centre
// line at half the width, consecutive edge pieces join at their crossing (or at the old end
// when they run within about 5.7 degrees of each other), Ctrl+wheel tapers the width of the
// moving piece (a quarter to twice the width before it), and a centre click that would fold
// an edge back, or that repeats the last centre point, is refused while its segment shows
// red. The right release hands the outline as a polygon to the point editor. Planar in the
// global X and Y axes. GUI thread only.
#include "SelectionTools/SelectionFunction.h"

class RoadSelectFunc : public SelectionFunction {
    Q_OBJECT
public:
    enum Mode { DefineFirstShoulderPoint = 0, DefineSecondShoulderPoint = 1, DefineWidth = 2, DefineNextMidPoint = 3 };

    explicit RoadSelectFunc(FunctionContext& context);

    bool dataPointBegin(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;
    bool breakPointEnd(const FunctionParams& params) override;
    bool backspace() override;
    bool wheel(int delta) override;
    void render(RenderingEngine& engine, const FunctionParams& params) override;
    QString getName() const override { return QStringLiteral("classificationRoadFunction"); }
    QString getStatus() const override { return QStringLiteral("road classify"); }

    Mode currentMode() const { return mode; }
    const QVector<CVector3d>& centre() const { return points0; }
    const QVector<CVector3d>& firstEdge() const { return points1; }
    const QVector<CVector3d>& secondEdge() const { return points2; }
    const QVector<double>& widthList() const { return widths; }
    // Whether a click at the moving point would be taken.
    bool canAddHere() const { return canAddMirrorPoints(true) && canAddMirrorPoints(false); }

    static bool isLeft(const CVector3d& a, const CVector3d& b, const CVector3d& c);
    // The piece a-b moved sideways by its widths (positive: to the right of a to b); both
    // points carry a's Z. a and b must differ in X or Y.
    static QVector<CVector3d> parallelPoints(const CVector3d& a, const CVector3d& b, double aWidth, double bWidth);

private:
    void setMode(Mode newMode);
    void clearAll();
    QVector<CVector3d> mirrorPoint(bool isAbove) const;
    bool canAddMirrorPoints(bool isAbove) const;
    // The joint of the edge's last piece p-q with the new piece s0-s1.
    static CVector3d joint(const CVector3d& p, const CVector3d& q, const CVector3d& s0, const CVector3d& s1);

    QVector<CVector3d> points0;
    QVector<CVector3d> points1;
    QVector<CVector3d> points2;
    QVector<double> widths;
    bool finishing = false;
    Mode mode = DefineFirstShoulderPoint;
};
