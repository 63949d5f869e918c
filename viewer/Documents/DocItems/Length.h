#pragma once
// A dimension: the distance between two measured points shown as a dimension line with an
// arrowhead at each end, extension lines from the measured points when the line is moved
// aside, and the length written along the line, upright. GUI thread only.
#include "Documents/DocItems/DescribedDocItem.h"

class Length : public DescribedDocItem {
public:
    explicit Length(int idView) : DescribedDocItem(idView) {}

    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;
    void render(RenderingEngine& engine, const DocView& view, bool hiResRendering = false) const override;
    bool checkHit(const CVector3d& globalCoords, const DocView& view) const override;
    QString typeName() const override { return QStringLiteral("class Length"); }

    // The dimension line on the measured points.
    void edit(const CVector3d& startPoint, const CVector3d& endPoint);
    // Moves the dimension line sideways, parallel to the measured points, through the
    // pointer's perpendicular offset (camera plane of the view). Nothing while the measured
    // points coincide.
    void moveLenght(const CVector3d& currentMousePoint, const DocView& view);

    TextToPrint prepareTextToPrint(const DocView& view) const;
    // Arrowhead in page millimetres: tip at the origin, 3 long, 1 wide.
    static QList<CVector3d> arrowhead();

    CVector3d startPoint;
    CVector3d endPoint;
    CVector3d mustacheStart;
    CVector3d mustacheEnd;
};
