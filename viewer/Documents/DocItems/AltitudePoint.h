#pragma once
// A height mark: a filled triangle whose tip sits on the measured point, a leader from one
// of its corners to the label's anchor, and the point's absolute height ("1 234.50 m") on a
// short underline. GUI thread only.
#include "Documents/DocItems/DescribedDocItem.h"

class AltitudePoint : public DescribedDocItem {
public:
    explicit AltitudePoint(int idView) : DescribedDocItem(idView) {}

    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;
    void render(RenderingEngine& engine, const DocView& view, bool hiResRendering = false) const override;
    bool checkHit(const CVector3d& globalCoords, const DocView& view) const override;
    QString typeName() const override { return QStringLiteral("class AltitudePoint"); }

    // Tip, anchor and leader corner on the picked point.
    void edit(const CVector3d& insertionPoint);
    // The leader corner nearest the pointer, and the label on the side away from it.
    void editText(const CVector3d& point, const DocView& view);

    TextToPrint prepareTextToPrint(const DocView& view) const;
    // The triangle's corners in its frame: T0, T1 (base, above) and the tip T2 at the origin.
    static QList<CVector3d> triangle();
    // What follows the height in the label: " m", " ft".
    static QString unitSuffix();

    CVector3d insertionPoint;
    CVector3d orgin;
    CVector3d insertionPointText;
    CVector3d triangleCorner;
    CVector3d roofCoord;
    TextToPrint::Alignment textMode = TextToPrint::LeftBottom;
};
