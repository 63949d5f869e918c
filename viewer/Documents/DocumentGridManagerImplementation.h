#pragma once
// The grid painter of the sheet. Everything is drawn in page millimetres through the view's
// page matrix. Vertical lines lie every `lineWidthSize` world units from the left margin,
// horizontal ones every `lineHeightSize` from the bottom margin; in a side view with
// external coordinates the horizontal lines lie at whole multiples of their spacing in true
// height and carry absolute heights. A spacing that is not positive and finite draws no lines
// (a project without the keys reads 0); an interval of 0 labels every line.
// GUI thread only.
#include "Documents/DocumentGridManager.h"
#include "RenderingEngine/TextToPrint.h"

#include <QList>

class FunctionContext;

class DocumentGridManagerImplementation : public DocumentGridManager {
    Q_OBJECT
public:
    // The label size in points, shared by all painters; setGridFont changes it.
    static double standardGridFontSize;
    // More lines than this in one direction are not drawn (a spacing far too small).
    static constexpr int kMaxLines = 20000;

    // context (may be null) repaints; coords (may be null) give the global origin and the
    // profile's height shift.
    DocumentGridManagerImplementation(QObject* parent, FunctionContext* context, const IDocCoords* coords = nullptr);

    void setVisible(bool visible) override { settings.enabled = visible; }
    void setGridColor(QColor color) override { settings.lineColor = color; }
    void setGridTextColor(QColor textColor, QColor textBackgroundColor) override;
    void render(RenderingEngine& engine, const DocView& view, const PageSettings& page) override;
    void setGridFont(QFont font) override;
    void setDecimalPlacesGrid(int horizontal, int vertical) override;
    void setIntervalHorizontal(int interval) override;
    void setIntervalVertical(int interval) override;
    void drawGridFrame(RenderingEngine& engine, const DocView& view, const PageSettings& page) override;
    void setCurrentGridOffsetHorizontal(double left, double right) override;
    void setCurrentGridOffsetVertical(double up, double down) override;
    void setLineSize(double width, double height) override;
    // Only a project read changes the mask state.
    void setPointMaskState(bool) override {}
    void drawBlankPointArea(RenderingEngine& engine, const DocView& view, const PageSettings& page) override;
    void setGridType(GridType type) override { settings.verticalGridType = type; }
    void renderPageBackground(RenderingEngine& engine, const DocView& view, const PageSettings& page) override;
    const GridSettings& getSettings() const override { return settings; }
    bool getPointMaskState() const { return pointMaskState; }
    void setCoords(const IDocCoords* c) { coords = c; }

    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;

private:
    struct Frame; // the page matrix and sizes of one drawing
    void drawVerticalGrid(RenderingEngine& engine, const Frame& f, bool external);
    void drawHorizontalGrid(RenderingEngine& engine, const Frame& f);
    void drawHorizontalGridInExternalCoords(RenderingEngine& engine, const Frame& f);
    TextToPrint label(const Frame& f, double x, double y, double value, int decimals) const;
    void repaint();

    GridSettings settings;
    FunctionContext* context;
    const IDocCoords* coords;
    bool pointMaskState = true;
};
