#pragma once
// The three plain records that describe the printable sheet: PageSettings (size, scale,
// colour and where the sheet lies in each view), ItemsSettings (how page items are drawn)
// and GridSettings (the coordinate grid and its labelled margins). Each writes and reads
// its keys in the group the caller has opened. Copied by value; a copy of a PageSettings
// shares the origin vectors and page matrices of the record it was copied from.
//
// Units: page millimetres on the paper, origin at the sheet's lower-left corner; `scale`
// is world units per page millimetre (1:500 is 0.5). GUI thread only.
#include "Common/ProjectEntity.h"
#include "VelkorGeometry/CMatrix3d.h"
#include "VelkorGeometry/CVector3d.h"

#include <QColor>
#include <QFont>
#include <QMap>
#include <QSharedPointer>

// Label coordinates of the grid: counted from the margin, or (side views) absolute heights.
enum GridType { RelativeCoords = 0, ExternalCoords = 1 };

// Page matrices exist for these view ids only.
constexpr int kDocumentViewIdCount = 16;
inline bool isDocumentViewId(int viewId) { return viewId >= 0 && viewId < kDocumentViewIdCount; }

// Font points to page millimetres.
constexpr double kPointToMM = 25.4 / 72.0;
// The sheet is exported at 600 dots per inch.
constexpr double kExportDotsPerInch = 600.0;

class PageSettings : public ProjectEntity {
public:
    PageSettings();
    PageSettings(const PageSettings&) = default;
    PageSettings& operator=(const PageSettings&) = default;

    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;

    bool enabled = false;
    int viewId = 0;
    double horizontalSizeInMM = 200.0;
    double verticalSizeInMM = 290.0;
    double scale = 0.5;
    double pointSizeInMM = 0.2;
    QColor backgroundColor = Qt::white;
    QMap<int, QSharedPointer<CVector3d>> originToView;
    QMap<int, QSharedPointer<CMatrix3d>> localMatrixToView;
};

class ItemsSettings : public ProjectEntity {
public:
    ItemsSettings();
    ItemsSettings(const ItemsSettings&) = default;
    ItemsSettings& operator=(const ItemsSettings&) = default;

    void writeToSettings(QSettings& qs) override;
    // Leaves every field as it was when the group has no "decimalPlaces".
    void readFromSettings(QSettings& qs) override;

    bool enabled = true;
    double pageScale = 0.5;
    int decimalPlaces = 2;
    QColor highlightColor = QColor(0, 255, 0);
    double lineWidth = 0.0; // page millimetres; 0 is one pixel
    QColor lineColor = Qt::black;
    QFont textFont;
    float fontSize = float(10.0 * kPointToMM); // page millimetres
    int pointFontSize = 8;
    QColor textColor = Qt::black;
    QColor textBackgroundColor = Qt::white;
    bool textMask = true;
};

class GridSettings : public ProjectEntity {
public:
    GridSettings() = default;
    GridSettings(const GridSettings&) = default;
    GridSettings& operator=(const GridSettings&) = default;

    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;

    bool enabled = true;
    int decimalPlacesHorizntal = 1;
    int decimalPlacesVertical = 1;
    int intervalVertical = 1;
    int intervalHorizontal = 1;
    double marginLeft = 10.0;
    double marginRight = 10.0;
    double marginUp = 10.0;
    double marginDown = 10.0;
    GridType verticalGridType = RelativeCoords;
    int lineWidth = 1; // stored only: the grid is drawn one pixel wide
    double lineWidthSize = 10.0;  // spacing of the vertical lines, world units
    double lineHeightSize = 10.0; // spacing of the horizontal lines, world units
    QColor lineColor = Qt::black;
    QFont textFont;
    float fontSize = float(10.0 * kPointToMM);
    QColor textColor = Qt::black;
    QColor textBackgroundColor = Qt::white;
};

Q_DECLARE_METATYPE(PageSettings)
Q_DECLARE_METATYPE(ItemsSettings)
Q_DECLARE_METATYPE(GridSettings)
