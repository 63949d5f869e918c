#pragma once
// The six inspectors of the printable document, shown in the property-inspector dock and
// driven by the DocumentInspectorsManager: the document inspector (the view the sheet is
// shown in, and the named layouts with save, save as and delete), the page inspector (size,
// scale, point size, colour), the items inspector, the grid inspector and the vertical and
// horizontal grid inspectors. Each finds its values by display name and reports every
// change (ValueChanged); each writes and reads its group of the layouts file.
// GUI thread only.
#include "Documents/DocumentSettings.h"
#include "Tools/LinearUnit.h"
#include "ProjectManager/PropertyInspectors/PropertyInspector.h"

#include <QMap>
#include <QStringList>

class DocumentInspector : public PropertyInspector {
    Q_OBJECT
public:
    enum LayoutOperation { SAVE_LAYOUT = 0, SAVE_LAYOUT_AS = 1, DELETE_LAYOUT = 2 };

    explicit DocumentInspector(QStringList layouts);

    void setDefaultParameters();
    // "Off" and one entry per view, in ascending id order; the chosen view stays when listed.
    void updateViews(QMap<int, QString> views);
    void setDocumentVisibility(bool visible);
    // -1 for "Off"; 0 before any view list.
    int getViewId() const;
    // The entry of that view, else the first view (nothing when no view is listed).
    void setViewId(int id);
    bool lastValueChangeWasLayoutOperation() const { return bLastValueChangeWasLayoutOperation; }
    bool lastValueChangeWasLayoutSelection() const { return bLastValueChangeWasLayoutSelection; }
    int getLastLayoutOperationId() const { return lastLayoutOperationId; }
    QString getActiveLayoutName() const { return activeLayoutName; }
    QStringList getLayoutsNames() const { return layoutsNames; }
    QStringList layoutEntries() const;
    QStringList viewEntries() const;
    void addLayoutAndSetActive(const QString& name);
    void removeLayout(const QString& name);
    // Chooses an entry of "Layout" by index (as the user does).
    void chooseLayoutEntry(int index);

    const QString defaultLayoutName;

protected slots:
    void ValueChanged(QtProperty* property, const QVariant& value) override;

private:
    void rebuildLayoutEntries();

    QtVariantProperty* views = nullptr;
    QtVariantProperty* settings = nullptr;
    QMap<int, int> enumToViewId;
    QStringList layoutsNames;
    QString activeLayoutName;
    int lastViewId = 1;
    bool bLastValueChangeWasLayoutOperation = false;
    bool bLastValueChangeWasLayoutSelection = false;
    int lastLayoutOperationId = SAVE_LAYOUT;
    bool quiet = false;
    const QString layoutSaveOptionName;
    const QString layoutSaveAsOptionName;
    const QString layoutDeleteOptionName;
    const QString displayInViewPN;
    const QString layoutPN;
};

class PagePropertyInspector : public PropertyInspector {
    Q_OBJECT
public:
    PagePropertyInspector();
    void setDefaultParameters();
    void setParameters(const PageSettings& settings);
    double getPageWidthInCm() const;
    double getPageHeightInCm() const;
    double getPointSizeInMm() const;
    double getScale() const;
    QColor getBackgroundColor() const;
    QDomElement getXmlElement(QDomDocument& doc) const;
    void readFromXml(QDomElement& layout);

private:
    // The values a layout keeps of this inspector, in the file's order.
    QList<XmlField> layoutFields() const;
};

// The line widths offered, in millimetres; entry 0 is the hairline.
extern const double kItemLineWidths[10];

class ItemsInspector : public PropertyInspector {
    Q_OBJECT
public:
    ItemsInspector();
    void setDefaultParameters();
    void setParameters(const ItemsSettings& settings);
    QColor getHighlightColor() const;
    QColor getLineColor() const;
    QFont getTextFont() const;
    QColor getTextColor() const;
    QColor getTextBackgroundColor() const;
    double getLineWidth() const;
    int getDecimalPlaces() const;
    bool getTextMask() const;
    QDomElement getXmlElement(QDomDocument& doc) const;
    void readFromXml(QDomElement& layout);
    // The entry of a width: fixed thresholds (1.8, 1.3, 0.8, 0.6, 0.4, 0.3, 0.2, 0.15).
    static int lineWidthEntry(double widthMM);

private:
    // The values a layout keeps of this inspector, in the file's order.
    QList<XmlField> layoutFields() const;
};

class GridInspector : public PropertyInspector {
    Q_OBJECT
public:
    GridInspector();
    void setDefaultParameters();
    void setParameters(const GridSettings& settings);
    QFont getTextFont() const;
    QColor getTextColor() const;
    QColor getTextBackgroundColor() const;
    QColor getLinesColor() const;
    QDomElement getXmlElement(QDomDocument& doc) const;
    void readFromXml(QDomElement& layout);

private:
    // The values a layout keeps of this inspector, in the file's order.
    QList<XmlField> layoutFields() const;
};

enum GRID_ORIENTATION { VERTICAL_GRID = 0, HORIZONTAL_GRID = 1 };
enum GRID_TYPE { GLOBAL_COORDS = 0, RELATIVE_COORDS = 1 };

class OrientedGridInspector : public PropertyInspector {
    Q_OBJECT
public:
    explicit OrientedGridInspector(GRID_ORIENTATION orientation);
    void setDefaultParameters();
    void setParameters(const GridSettings& settings);
    // The spacing of the lines, in the system's unit.
    double getGridSpace() const;
    void showUnit(const LinearUnit& unit);
    QString gridSpaceLabel() const;
    // The shown millimetres divided by 10 (the grid takes centimetres).
    double getMarginLeftInMM() const;
    double getMarginRightInMM() const;
    double getMarginUpInMM() const;
    double getMarginDownInMM() const;
    int getLabelInterval() const;
    int getDecimalPlaces() const;
    GRID_TYPE getGridType() const;
    QStringList coordsTypeEntries() const;
    QDomElement getXmlElement(QDomDocument& doc) const;
    void readFromXml(QDomElement& layout);

public slots:
    void enableExternalCoords();
    void disableExternalCoords();

private:
    QList<XmlField> layoutFields() const;
    const char* layoutGroup() const;
    void setCoordsEntries(const QStringList& entries);

    QtVariantProperty* coordsTypeItem = nullptr;
    QtVariantProperty* gridSpace = nullptr;
    GRID_ORIENTATION orientation;
};
