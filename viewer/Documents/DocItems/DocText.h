#pragma once
// A free text anchored at a point of the sheet, centred above it. GUI thread only.
#include "Documents/DocItems/DescribedDocItem.h"

class DocText : public DescribedDocItem {
public:
    explicit DocText(int idView) : DescribedDocItem(idView) {}

    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;
    void render(RenderingEngine& engine, const DocView& view, bool hiResRendering = false) const override;
    bool checkHit(const CVector3d& globalCoords, const DocView& view) const override;
    QString typeName() const override { return QStringLiteral("class DocText"); }

    void setPosition(const CVector3d& p) { position = p; }
    CVector3d getPosition() const { return position; }
    TextToPrint prepareTextToPrint(const DocView& view) const;

    CVector3d position;
    double rotation = 0.0; // degrees; only a stored project sets it
};
