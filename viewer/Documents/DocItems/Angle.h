#pragma once
// An angle on the sheet: two segments (two arms, or an arm and a short reference line), an
// arc between them with an arrowhead at each end, and the value in degrees. Built in four
// ways by the angle tools: at a vertex from three points, between two vectors, and of one
// line against the view's horizontal or vertical; each fixes the segments, then the arc
// through a radius point (inner or outer angle), then the label. GUI thread only.
#include "Documents/DocItems/DescribedDocItem.h"

class Angle : public DescribedDocItem {
public:
    enum BowPosition { AngleCompact = 0, AngleUncompact = 1 };

    explicit Angle(int idView) : DescribedDocItem(idView) {}

    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;
    void render(RenderingEngine& engine, const DocView& view, bool hiResRendering = false) const override;
    bool checkHit(const CVector3d& globalCoords, const DocView& view) const override;
    QString typeName() const override { return QStringLiteral("class Angle"); }
    // Drawn and hit-tested only with its four segment points.
    bool isComplete() const { return linePoints.size() == 4; }

    // The segment stage of each form; all but edit change nothing in a view the item is not
    // visible for.
    void edit(const QList<CVector3d>& anglePoints, const DocView& view);
    void editTwoVectors(const QList<CVector3d>& anglePoints, const DocView& view);
    void editHorizontalMeasure(const QList<CVector3d>& anglePoints, const DocView& view);
    void editVerticalMeasure(const QList<CVector3d>& anglePoints, const DocView& view);
    // The radius stage: an arc through the point.
    void editRadiusPoint(const CVector3d& radiusPointInGlobal, const DocView& view);
    void editHorizontalRadius(const CVector3d& radiusPointGlobal, const DocView& view);
    void editVerticalRadius(const CVector3d& radiusPointGlobal, const DocView& view);
    // The label's place and direction, kept within the longer segment's length of the vertex.
    void editTextPoint(const CVector3d& textPointGlobalCoords, const DocView& view);

    TextToPrint prepareTextToPrint(const DocView& view) const;

    double angleValue = 0.0; // degrees
    QList<CVector3d> linePoints; // global: L0-L1 and L2-L3
    CVector3d textPoint;
    double textRotation = 0.0;
    double radiusLenght = 0.0;
    CVector3d firstPointShoulder;
    CVector3d secondPointShoulder;
    CVector3d thirdPointShoulder;
    QList<CVector3d> shoulderPoints; // render coordinates of the view it was computed in
    BowPosition bowPosition = AngleCompact;

private:
    struct ArcFrame {
        CVector3d origin, x, y;
        CVector3d at(double r, double angle) const;
    };
    ArcFrame arcFrame(const CVector3d& origin, const CVector3d& toward, const DocView& view) const;
    // The arc's chord angle for a chord of half an arrowhead.
    double arrowChordAngle(double r) const;
    void layArc(const ArcFrame& m, double r, double sweep, int steps, const DocView& view, bool setTextPoint);
    void renderAngleLineFromList(const QList<CVector3d>& points, RenderingEngine& engine, const QColor& color,
                                 float width) const;
    // Steps 3 and 4 of both radius stages: the bow position from the pointer's side.
    void chooseBow(const CVector3d& q, const CVector3d& centre, const DocView& view, CVector3d& r0,
                   CVector3d& r1);
    void arcThroughRadius(const CVector3d& centre, double r, const CVector3d& r0, const CVector3d& r1,
                          const CVector3d& xToward, const DocView& view, bool middleShoulder);
    void editAgainstAxis(const QList<CVector3d>& anglePoints, const DocView& view, bool horizontal);
    void editAxisRadius(const CVector3d& radiusPoint, const DocView& view, bool horizontal);
};
