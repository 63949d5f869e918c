#pragma once
// The common base of everything drawn on the document sheet besides the sheet and its grid:
// altitude points, texts, lengths, angles and lines. It holds the view the item belongs to,
// its visibility, the highlight of the selected item and its drawing settings (the
// document's common ones, or the item's own copy), writes and reads the common keys, and
// gives the kinds their shared rules: line width and colour, marker scale, label style,
// projection into the view and the distance of a point from a segment for hit tests.
//
// Items are shared (DocItemPtr) between the document and the tools. GUI thread only.
#include "Common/ProjectEntity.h"
#include "Documents/DocItems/DocView.h"
#include "Documents/DocumentSettings.h"
#include "RenderingEngine/TextToPrint.h"

#include <QList>
#include <QSharedPointer>

class RenderingEngine;

class DocItem : public ProjectEntity {
public:
    explicit DocItem(int idView);
    ~DocItem() override = default;

    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;
    virtual void render(RenderingEngine& engine, const DocView& view, bool hiResRendering = false) const = 0;
    // A pointer at that world position in that view hits the item. Never true in a view the
    // item is not visible for.
    virtual bool checkHit(const CVector3d& globalCoords, const DocView& view) const = 0;
    // The persisted type name, "class " and the kind ("class Length").
    virtual QString typeName() const = 0;

    void setVisibility(bool visible) { isVisible = visible; }
    void setHighlight(bool highlight) { isHighlighted = highlight; }
    bool highlighted() const { return isHighlighted; }
    bool visible() const { return isVisible; }
    int viewId() const { return idView; }
    // The document attaches its common settings (and its coordinate conversions) on adding.
    void setDefaultSettings(const ItemsSettings* settings) { defaultSettings = settings; }
    void setCoords(const IDocCoords* c) { coords = c; }
    bool isVisibleForView(int viewId) const;

    bool hasCustomSettings() const { return customSettingsEnabled; }
    void enableCustomSettings();
    void disableCustomSettings();
    void setCustomSettings(const ItemsSettings& settings) { customSettings = settings; }
    // The item's own settings when enabled, else the document's; ask only items that have
    // been added to a document (or that have custom settings).
    const ItemsSettings& getSettings() const;

    // Labels turned more than a quarter turn read upright: [-180, -90) and [90, 180) turn by 180.
    static double normaliseRotation(double degrees);
    // Distance in the camera's x-y plane from a point to a segment (to the nearer end when
    // the foot lies outside it or the ends coincide).
    double calculateLinePointDistance(const CVector3d& lineStartInCamera, const CVector3d& lineEndInCamera,
                                      const CVector3d& pointInCamera) const;

protected:
    // Pixels: 0 without default settings; 1 for a width of 0; else the width in page
    // millimetres times the pixels per millimetre (600 dpi while exporting).
    double getLineWidth(const DocView& view, bool hiResRendering) const;
    QColor getLineColor() const;
    // Page millimetres to world units for markers (triangle, arrowheads): the page scale,
    // enlarged in proportion for lines wider than 3/7 mm.
    double markerScale() const;
    // Within 17 pixels.
    bool withinHitTolerance(double distance, const DocView& view) const { return distance < 17.0 * view.pixelSize; }

    const IDocCoords& coordsOf() const { return coords ? *coords : PlainDocCoords::instance(); }
    CVector3d toRender(const CVector3d& global, const DocView& view) const { return coordsOf().renderFromGlobal(global, view); }
    CVector3d toCamera(const CVector3d& global, const DocView& view) const { return coordsOf().cameraFromGlobal(global, view); }
    CVector3d fromCamera(const CVector3d& camera, const DocView& view) const { return coordsOf().globalFromCamera(camera, view); }
    // A label at a pixel with the item's label style.
    TextToPrint makeLabel(const QPoint& anchor, const QString& text, TextToPrint::Alignment alignment,
                          double rotation) const;
    // Smallest distance (camera plane) from the pointer to consecutive pairs of camera points.
    double distanceToPolyline(const QList<CVector3d>& cameraPoints, const CVector3d& pointerInCamera,
                              bool pairsOnly = false) const;

    // One buffer of lines (pairs) or triangles (triples), every vertex in the colour.
    static void drawLines(RenderingEngine& engine, const QList<CVector3d>& vertices, const QColor& color);
    static void drawTriangles(RenderingEngine& engine, const QList<CVector3d>& vertices, const QColor& color);
    // A frame with origin and unit x, y, z axes, scaled uniformly.
    static CMatrix3d frame(const CVector3d& origin, const CVector3d& x, const CVector3d& y, const CVector3d& z,
                           double scale);

private:
    const ItemsSettings* defaultSettings = nullptr;
    const IDocCoords* coords = nullptr;
    ItemsSettings customSettings;
    bool customSettingsEnabled = false;
    bool isHighlighted = false;
    int idView;
    bool isVisible = true;
};

using DocItemPtr = QSharedPointer<DocItem>;
