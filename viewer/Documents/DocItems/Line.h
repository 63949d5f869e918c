#pragma once
// A polyline on the sheet, drawn solid (Line) or as dashes of one world unit with gaps of
// one (DottedLine); every segment starts with a dash at its first vertex. GUI thread only.
#include "Documents/DocItems/DocItem.h"

class Line : public DocItem {
public:
    explicit Line(int idView) : DocItem(idView) {}

    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;
    void render(RenderingEngine& engine, const DocView& view, bool hiResRendering = false) const override;
    bool checkHit(const CVector3d& globalCoords, const DocView& view) const override;
    QString typeName() const override { return QStringLiteral("class Line"); }

    void addPoint(const CVector3d& point) { points.append(point); }
    // Both do nothing on an empty line.
    void editLastPoint(const CVector3d& point);
    void removeLastPoint();

    QList<CVector3d> points; // global, in drawing order
};

class DottedLine : public Line {
public:
    explicit DottedLine(int idView) : Line(idView) {}
    void render(RenderingEngine& engine, const DocView& view, bool hiResRendering = false) const override;
    QString typeName() const override { return QStringLiteral("class DottedLine"); }

    // The dashes of a polyline (render coordinates), as pairs of vertices.
    static QList<CVector3d> dashes(const QList<CVector3d>& vertices);
};
