#pragma once
// The printable sheet: one paper page of a chosen size and map scale laid over one view,
// with a coordinate grid, a frame and page items (lengths, angles, altitude points, lines,
// texts). While the sheet is shown its view's camera rotation is locked and orthographic;
// page millimetres map to the world through a per-view page matrix built from the camera's
// axes, the sheet's corner and the scale. The renderer draws the sheet's background and
// grid before the points (preRender) and its margins, frame and items after them (render);
// the tools reach the items through IDocumentSheet; the inspectors drive the settings; the
// sheet is exported at 600 dots per inch through the renderer's high-resolution export and
// kept in the project file ("Document/currentViewId", groups "Document", "DocumentGrid").
//
// Page matrices exist for view ids 0 to 15; other ids are refused. GUI thread only.
#include "Documents/DocItems/DocItem.h"
#include "Documents/DocumentGridManager.h"
#include "Documents/DocumentSettings.h"
#include "FunctionStack/IDocumentSheet.h"
#include "Renderer/RendererNeighbours.h"
#include "Settings/ProjectModel.h"

#include <QIcon>
#include <QList>
#include <QObject>

#include <functional>

class FunctionContext;
class IDocumentDialogs;
class QAction;
class ViewManager;

class Document : public QObject, public IRendererDocument, public IDocumentSheet {
    Q_OBJECT
public:
    // Items get 10-point texts (in page millimetres) before every drawing.
    static constexpr double standardGridFontSize = 10.0;

    Document(ViewManager& viewManager, FunctionContext* context, QObject* parent = nullptr);
    ~Document() override;

    // The renderer's conversions (render, camera, profile) and the window's dialogs; either
    // may stay unset (plain conversions; no questions asked: OK, no file).
    void setCoords(const IDocCoords* coords);
    void setDialogs(IDocumentDialogs* dialogs) { this->dialogs = dialogs; }

    // The file a sheet picture is written to: the chosen name, with the suffix of the chosen
    // name filter appended unless the name already ends in one of that filter's suffixes
    // ("sheet.png" stays, "sheet" becomes "sheet.png"; the TIFF filter appends ".tiff").
    static QString exportFileName(const QString& chosen, const QString& filter);

    // --- IDocumentSheet ---
    bool isPageEnabledForView(int viewId) const override;
    void disablePage(int idView) override;
    void crossSectionEdited() override { emit disableDocument(); }
    bool isPageEnabled() const override { return pageSettings.enabled; }
    void addItem(DocItemPtr item) override;
    void removeItem(DocItemPtr item) override;
    bool selectItem(const CVector3d& pointerCoords, IToolView& view) override;
    void clearSelection() override;
    DocItemPtr getSelectedItem() const override { return selectedItem; }
    void deleteSelectedItem() override;
    CVector3d getPageOrigin(int viewId) const override;
    void setPageOrigin(int viewId, CVector3d newOrigin) override;
    double getPageScale(int) const override { return pageSettings.scale; }

    // --- IRendererDocument ---
    void preRender(RenderingEngine& engine, View& view) override;
    void render(RenderingEngine& engine, View& view) override;
    void viewIsUnlocked(int viewId) override;
    double pointWidth(int viewId) const override { return getPointWidth(viewId); }
    double pageScale(int viewId) const override { return getPageScale(viewId); }
    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;

    // The sheet is a row of the project (appstate.project) while it holds items, read or kept
    // unread: Edited once items are added, moved or deleted since the project last held them.
    // Items of kinds this version does not draw are kept as the project had them and written
    // back so.
    int unreadItemCount() const { return int(m_unreadItems.size()); }

    // Turns the sheet on or off in a view and sets its geometry: sizes in centimetres, the
    // scale denominator (500 for 1:500), the grid spacings in world units, the grid shown,
    // the printed point size in millimetres.
    void documentState(bool state, int view, double horizontalsize, double verticalsize, double scale,
                       double widthLineSize, double heightLineSize, bool stateScaleLines, double mmPointSize);
    bool selectItem(const CVector3d& pointerCoords, const DocView& view);
    double getPointWidth(int) const { return pageSettings.pointSizeInMM; }
    int getFontPixelSize(int fontPointSize, const DocView& view) const;
    DocumentGridManager& getGridManager() { return *grid; }
    bool isHiResRenderingInProgress() const;
    // Forgets the sheet's origins in every view.
    void clearDocument();
    // Hides the sheet and drops every item (a cleared project).
    void clearProject();
    void setBackgroundColor(QColor color);
    void setItemsVisibility(bool visible);
    // Builds the document tool bar's actions in their order, with the separator at 11; the
    // tools' actions stay disabled until their tools are connected.
    QList<QAction*> createActions(const std::function<QIcon(const QString&)>& icon);

    const PageSettings& getPageSettings() const { return pageSettings; }
    const ItemsSettings& getItemsSettings() const { return itemsSettings; }
    const QList<DocItemPtr>& getItems() const { return items; }
    int getCurrentViewId() const { return currentViewId; }

    // The tool bar, in order (null before createActions).
    QAction* ActionAltitudePoint = nullptr;
    QAction* ActionLenghtHorizontal = nullptr;
    QAction* ActionLenghtVertical = nullptr;
    QAction* ActionSolidLine = nullptr;
    QAction* ActionDottedLine = nullptr;
    QAction* ActionLenghtDirect = nullptr;
    QAction* ActionDeletePageMarker = nullptr;
    QAction* ActionMoveSheet = nullptr;
    QAction* ActionReset = nullptr;
    QAction* ActionRender = nullptr;
    QAction* ActionClearElements = nullptr;
    QAction* ActionMeasureAngle = nullptr;
    QAction* ActionMeasureAngleVertical = nullptr;
    QAction* ActionMeasureAngleHorizntal = nullptr;
    QAction* ActionMeasureAngleTwoVectors = nullptr;
    QAction* ActionEditText = nullptr;
    QAction* ActionMoveText = nullptr;
    QAction* ActionAddText = nullptr;

public slots:
    void resetDocument();
    void resetDocument(int viewId);
    // "Save document image": asks for a file and exports the sheet at 600 dpi.
    void copyToClipboard();
    void refreshCurrentPage();
    bool clearDocumentElements();
    void setPointMask(bool state);
    void setTextMask(bool state) { itemsSettings.textMask = state; }
    void setDecimalPlacesMeasure(int measure);
    void setElementsFont(QFont font);
    void setElementColor(QColor color);
    void setElementsHighlight(QColor color);
    void setMeasureLineWidth(double value);
    void setTextElementColor(QColor textColor, QColor textBackColor);
    void setGridType(GridType type) { grid->setGridType(type); }
    void setDecimalPlacesGrid(int horizontal, int vertical);
    void setIntervalHorizontal(int interval);
    void setIntervalVertical(int interval);
    void setDocumentFont(QFont font) { grid->setGridFont(font); }

signals:
    void updatePageRenderingProgress(int progressValue);
    void disableCheckBoxDocWindow(bool state);
    void disableDocument();
    void activeExternalCoords();
    void deactiveExternalCoords();
    void pageSettingsChanged(PageSettings settings);
    void itemsSettingsChanged(ItemsSettings settings);
    void gridSettingsChanged(GridSettings settings);
    // A project read shows the sheet: the project tree should add the document.
    void documentShownInProject();

private:
    // An item's keys as the project holds them, for an item of a kind this version cannot make.
    QList<QList<QPair<QString, QVariant>>> m_unreadItems;

    void placeOrigin(int viewId, const Camera& camera);
    void rebuildPageMatrix(int viewId, const Camera& camera);
    void renderPageFrame(RenderingEngine& engine, const DocView& view);
    void renderGrid(RenderingEngine& engine, const DocView& view);
    void informPageHidden();
    void repaint();
    void fullRender(int viewId);

    ViewManager& viewManager;
    FunctionContext* context;
    IDocumentDialogs* dialogs = nullptr;
    const IDocCoords* coords = nullptr;
    int currentViewId = -1;
    PageSettings pageSettings;
    ItemsSettings itemsSettings;
    QList<DocItemPtr> items;
    DocItemPtr selectedItem;
    QSharedPointer<DocumentGridManager> grid;
};
