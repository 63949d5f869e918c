#pragma once
// What the document asks of its grid painter: the filled sheet, the coordinate grid with its
// labels inside the margins, the frame of the grid area and the blank margin strips that hide
// the points outside it; and the grid's settings, which it keeps and persists in the group
// "DocumentGrid". GUI thread only.
#include "Common/ProjectEntity.h"
#include "Documents/DocItems/DocView.h"
#include "Documents/DocumentSettings.h"

#include <QObject>

class RenderingEngine;

class DocumentGridManager : public QObject, public ProjectEntity {
    Q_OBJECT
public:
    explicit DocumentGridManager(QObject* parent) : QObject(parent) {}

    virtual void setVisible(bool visible) = 0;
    virtual void setGridColor(QColor color) = 0;
    virtual void setGridTextColor(QColor textColor, QColor textBackgroundColor) = 0;
    virtual void render(RenderingEngine& engine, const DocView& view, const PageSettings& page) = 0;
    virtual void setGridFont(QFont font) = 0;
    virtual void setDecimalPlacesGrid(int horizontal, int vertical) = 0;
    virtual void setIntervalHorizontal(int interval) = 0;
    virtual void setIntervalVertical(int interval) = 0;
    virtual void drawGridFrame(RenderingEngine& engine, const DocView& view, const PageSettings& page) = 0;
    // Centimetres in, page millimetres kept.
    virtual void setCurrentGridOffsetHorizontal(double left, double right) = 0;
    virtual void setCurrentGridOffsetVertical(double up, double down) = 0;
    // World units.
    virtual void setLineSize(double width, double height) = 0;
    virtual void setPointMaskState(bool val) = 0;
    virtual void drawBlankPointArea(RenderingEngine& engine, const DocView& view, const PageSettings& page) = 0;
    virtual void setGridType(GridType type) = 0;
    virtual void renderPageBackground(RenderingEngine& engine, const DocView& view, const PageSettings& page) = 0;
    virtual const GridSettings& getSettings() const = 0;

signals:
    void gridSettingsChanged(GridSettings settings);
};
