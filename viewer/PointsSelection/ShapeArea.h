#pragma once
// A polygon of an orthographic view, closed from its last vertex back to the first. Where
// the outline crosses itself, the stretches between crossings alternately count and are
// left out, starting with the stretch at the first vertex (of a figure eight only the lobe
// of the first vertex remains); points are then tested by the even-odd rule against the
// pieces kept. For the test, the pieces are sorted into horizontal bands of the view, so that
// a point meets only the pieces that reach its height, and a grid over the outline's box tells
// at once the answer for points in cells that no piece comes near. GUI thread only.
#include "PointsSelection/SelectionArea.h"
#include "VelkorGeometry/CMatrix3d.h"
#include "VelkorGeometry/CVector2d.h"
#include "VelkorGeometry/CVector3d.h"

#include <QPair>
#include <QVector>

#include <vector>

class ShapeArea : public SelectionArea {
public:
    // Vertices relative to the global origin, in drawing order, without repeating the first;
    // an outline of fewer than three vertices contains no point. Throws std::invalid_argument
    // for a camera that is not orthographic.
    ShapeArea(const QVector<CVector3d>& points, const Camera& camera, const CVector3d& globalOrigin);

    Planes getBoundingPlanes() const override { return boundingPlanes; }
    bool containsPoint(const float* coords) const override;
    int keepContained(const float* coords, int* places, int n) const override;

    const QVector<QPair<CVector2d, CVector2d>>& outlinePieces() const { return segmentsInCamera; }

private:
    // One outline piece as the test reads it.
    struct Piece {
        double ax, ay, bx, by;
    };
    void calcSegmentsFromPoints();
    void calcBands();
    void calcGrid();
    int bandOf(double y) const;
    // The even-odd test against the pieces of the band of py.
    bool piecesContain(double px, double py) const;

    QVector<CVector3d> pointsInCamera;
    QVector<QPair<CVector2d, CVector2d>> segmentsInCamera;
    CMatrix3d globalToCamera; // taken at construction: later camera moves do not matter
    Planes boundingPlanes;
    // The pieces of band k are bandPieces[bandStart[k] .. bandStart[k + 1]); bands are of
    // equal height from bandsMinY up, bandScale bands per unit.
    std::vector<Piece> bandPieces;
    std::vector<int> bandStart;
    double bandsMinY = 0.0;
    double bandScale = 0.0;
    // Cells of gridSize x gridSize over the pieces' box, row by row: kOutside, kInside, or
    // kNear when a piece passes through or near the cell (the points there take the test).
    enum Cell : unsigned char { kOutside, kInside, kNear };
    static constexpr int kGridSize = 256;
    std::vector<unsigned char> grid;
    double gridMinX = 0.0, gridMinY = 0.0, gridScaleX = 0.0, gridScaleY = 0.0;
};
