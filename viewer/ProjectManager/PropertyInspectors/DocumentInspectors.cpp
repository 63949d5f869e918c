/*
 * Builds the panels of the printable document and moves settings into the shown properties and
 * back. The page, items and grid panels load their defaults through setParameters() as they are
 * built. Their setters and getters then find each value by its translated label, so a label must
 * read the same wherever it is used, and one field list per panel drives both writing and reading
 * its layout group. The document panel instead maps entries to view ids and layout names, and its
 * change handler tells layout choices from layout operations.
 */
#include "ProjectManager/PropertyInspectors/DocumentInspectors.h"

#include "Settings/ViewerState.h"

#include <QDebug>

// Indexed by the chosen entry of "Line width [mm]", so order and count must match the labels in
// the ItemsInspector constructor and the results of lineWidthEntry(): entry 3 is 0.25 in all
// three.
const double kItemLineWidths[10] = {0.0, 0.13, 0.18, 0.25, 0.35, 0.5, 0.7, 1.0, 1.5, 2.0};

namespace {
// Each entry's index equals the number it shows, so the chosen index serves directly as the count
// of decimals.
const QStringList kDecimals{"0", "1", "2", "3", "4"};

QtVariantProperty* addReal(QtCustomVariantPropertyManager& m, const QString& name, double step, int decimals,
                           double minimum, double maximum = -1.0)
{
    QtVariantProperty* p = m.addProperty(QMetaType::Double, name);
    p->setAttribute("singleStep", step);
    p->setAttribute("decimals", decimals);
    p->setAttribute("minimum", minimum);
    // The default maximum of -1.0 fails this test for a minimum of 0 or more, which leaves the
    // upper bound unset.
    if (maximum > minimum)
        p->setAttribute("maximum", maximum);
    return p;
}

// The value of such a property is the index of the chosen entry, not its text, so setters must
// pass an index.
QtVariantProperty* addChoice(QtCustomVariantPropertyManager& m, const QString& name, const QStringList& entries)
{
    QtVariantProperty* p = m.addProperty(QtVariantPropertyManager::enumTypeId(), name);
    p->setAttribute("enumNames", entries);
    return p;
}

// The "Text properties" group the items and the grid share: font, text and background colour.
QtVariantProperty* addTextGroup(QtCustomVariantPropertyManager& m)
{
    QtVariantProperty* text = m.addProperty(QtVariantPropertyManager::groupTypeId(), QObject::tr("Text properties"));
    text->addSubProperty(m.addProperty(QMetaType::QFont, QObject::tr("Font")));
    text->addSubProperty(m.addProperty(QMetaType::QColor, QObject::tr("Text color")));
    text->addSubProperty(m.addProperty(QMetaType::QColor, QObject::tr("Background color")));
    return text;
}
} // namespace

// --- DocumentInspector ---

DocumentInspector::DocumentInspector(QStringList layouts)
    : defaultLayoutName(tr("Default")),
      layoutSaveOptionName(tr("Save")),
      layoutSaveAsOptionName(tr("Save as..")),
      layoutDeleteOptionName(tr("Delete")),
      displayInViewPN(tr("Display in view")),
      layoutPN(tr("Layout"))
{
    activeLayoutName = defaultLayoutName;
    // The default layout takes entry 0; setDefaultParameters() relies on that.
    layoutsNames << defaultLayoutName << layouts;
    views = addChoice(propertyManager, displayInViewPN, {});
    settings = addChoice(propertyManager, layoutPN, {});
    browser->addProperty(views);
    browser->addProperty(settings);
    // Without this, filling the list and choosing the first entry would pass through
    // ValueChanged() as if the user had chosen a layout.
    quiet = true;
    rebuildLayoutEntries();
    settings->setValue(0);
    quiet = false;
    InspectorFullyBuilded();
}

QStringList DocumentInspector::layoutEntries() const
{
    return settings->attributeValue("enumNames").toStringList();
}

QStringList DocumentInspector::viewEntries() const
{
    return views->attributeValue("enumNames").toStringList();
}

// With n layouts the separator sits at n, and save, save as and delete at n+1 to n+3.
// ValueChanged() decodes the index by this arrangement and LayoutOperation numbers the operations
// in the same order, so the three must change together.
void DocumentInspector::rebuildLayoutEntries()
{
    settings->setAttribute("enumNames", QStringList(layoutsNames)
                                            << QStringLiteral("--") << layoutSaveOptionName << layoutSaveAsOptionName
                                            << layoutDeleteOptionName);
}

void DocumentInspector::setDefaultParameters()
{
    SetPropertyValue(layoutPN, 0);
}

// Index values of operation entries work too: they request the operation, and the choice then
// returns to the active layout.
void DocumentInspector::chooseLayoutEntry(int index)
{
    SetPropertyValue(layoutPN, index);
}

// Keeps the chosen view by its id, since its index can shift: with view 7 chosen and the list
// going from {3, 7} to {7}, the entry moves from 2 to 1. If that view is gone, the choice becomes
// "Off".
void DocumentInspector::updateViews(QMap<int, QString> list)
{
    quiet = true;
    // Must be read before the map is cleared, because getViewId() looks the current entry up in
    // it.
    const int remembered = getViewId();
    enumToViewId.clear();
    QStringList names{tr("Off")};
    enumToViewId.insert(0, -1);
    for (auto it = list.constBegin(); it != list.constEnd(); ++it) { // QMap: ascending ids
        // The list already holds "Off", so its size before the append is the index the new name
        // will get: 1 for the first view.
        enumToViewId.insert(int(names.size()), it.key());
        names << it.value();
    }
    views->setAttribute("enumNames", names);
    int choice = 0;
    for (auto it = enumToViewId.constBegin(); it != enumToViewId.constEnd(); ++it)
        if (it.value() == remembered && remembered > 0)
            choice = it.key();
    views->setValue(choice);
    quiet = false;
    // Left set, these flags would make a listener take this notification for a layout action. The
    // signal goes out once, even when the chosen view has stayed the same.
    bLastValueChangeWasLayoutOperation = false;
    bLastValueChangeWasLayoutSelection = false;
    emit PropertyInspector::ValueChanged();
}

// Hiding remembers the shown view so that showing can bring it back. Before any view list the id
// is 0, which meets neither condition, so nothing happens.
void DocumentInspector::setDocumentVisibility(bool visible)
{
    const int id = getViewId();
    if (id > 0 && !visible) {
        lastViewId = id;
        SetPropertyValue(displayInViewPN, 0);
    } else if (id == -1 && visible) {
        // This is 1 until a first hiding through this method; choosing "Off" in the panel does not
        // update it.
        setViewId(lastViewId);
    }
}

int DocumentInspector::getViewId() const
{
    if (enumToViewId.isEmpty())
        return 0;
    return enumToViewId.value(views->value().toInt(), -1);
}

// The map runs from entry to id, hence the search. Once views have been listed, passing -1 finds
// entry 0 and so chooses "Off".
void DocumentInspector::setViewId(int id)
{
    for (auto it = enumToViewId.constBegin(); it != enumToViewId.constEnd(); ++it) {
        if (it.value() == id) {
            SetPropertyValue(displayInViewPN, it.key());
            return;
        }
    }
    // No such view: the first one, when there is one.
    if (enumToViewId.size() > 1)
        SetPropertyValue(displayInViewPN, 1);
}

void DocumentInspector::addLayoutAndSetActive(const QString& name)
{
    if (!layoutsNames.contains(name))
        layoutsNames << name;
    rebuildLayoutEntries();
    // Must follow the rebuild, since a new entry list puts the choice back on the first entry.
    SetPropertyValue(layoutPN, int(layoutsNames.indexOf(name)));
    browser->setFocus();
}

void DocumentInspector::removeLayout(const QString& name)
{
    layoutsNames.removeAll(name);
    rebuildLayoutEntries();
    SetPropertyValue(layoutPN, 0);
    browser->setFocus();
}

// Sorts a change into layout operation, layout selection or neither, and sets the two flags before
// passing it on, so that a listener can ask what the notification means. The flags are not both
// set at once.
void DocumentInspector::ValueChanged(QtProperty* property, const QVariant& value)
{
    if (quiet)
        return;
    bool pass = true;
    if (property == settings) {
        const int index = value.toInt();
        // With 3 layouts, the separator at 3 gives -1, save at 4 gives 0, save as gives 1 and
        // delete gives 2, matching LayoutOperation.
        const int k = index - int(layoutsNames.size()) - 1;
        if (k >= 0 && k <= 2) {
            lastLayoutOperationId = k;
            bLastValueChangeWasLayoutOperation = true;
            bLastValueChangeWasLayoutSelection = false;
        } else if (index >= 0 && index < layoutsNames.size()) {
            const QString previous = activeLayoutName;
            activeLayoutName = layoutsNames[index];
            bLastValueChangeWasLayoutOperation = false;
            bLastValueChangeWasLayoutSelection = true;
            // Choosing the active layout again is not reported.
            pass = activeLayoutName != previous;
        } else {
            pass = false; // the separator names nothing
        }
    } else if (property == views) {
        bLastValueChangeWasLayoutOperation = false;
        bLastValueChangeWasLayoutSelection = false;
    }
    // An operation leaves activeLayoutName untouched, so during this call it still names the
    // layout to save or delete.
    if (pass)
        PropertyInspector::ValueChanged(property, value);
    // An operation entry never stays chosen.
    const int active = int(layoutsNames.indexOf(activeLayoutName));
    // The active entry is looked up after the notification, so layouts added or removed during it
    // count. With entry 0 active, choosing "Save" ends back on 0, and quiet keeps that step from
    // being reported as a selection. A name no longer listed gives -1, which is raised to 0.
    if (settings->value().toInt() != active) {
        quiet = true;
        settings->setValue(std::max(0, active));
        quiet = false;
    }
    browser->setFocus();
}

// --- PagePropertyInspector ---

PagePropertyInspector::PagePropertyInspector()
{
    browser->addProperty(addReal(propertyManager, tr("Width [mm]"), 1.0, 1, 0.0, 1e9));
    browser->addProperty(addReal(propertyManager, tr("Height [mm]"), 1.0, 1, 0.0, 1e9));
    QtVariantProperty* scale = propertyManager.addProperty(QMetaType::Int, tr("Scale"));
    scale->setAttribute("singleStep", 100);
    scale->setAttribute("minimum", 1);
    scale->setAttribute("maximum", 100000000);
    browser->addProperty(scale);
    browser->addProperty(addReal(propertyManager, tr("Point size [mm]"), 0.1, 2, 0.04, 2.67));
    browser->setExpanded(browser->addProperty(propertyManager.addProperty(QMetaType::QColor, tr("Background color"))),
                         false);
    setDefaultParameters();
    InspectorFullyBuilded();
}

void PagePropertyInspector::setDefaultParameters()
{
    setParameters(PageSettings());
}

void PagePropertyInspector::setParameters(const PageSettings& s)
{
    SetPropertyValue(tr("Width [mm]"), s.horizontalSizeInMM);
    SetPropertyValue(tr("Height [mm]"), s.verticalSizeInMM);
    // Shown as a whole number that depends on the linear unit in force at this call: with
    // pageMetres() at 1, a scale of 0.5 shows as 500. getScale() returns the shown number, not
    // s.scale.
    SetPropertyValue(tr("Scale"), qRound(s.scale * 1000.0 * appstate.coordInfo.linearUnit().pageMetres()));
    SetPropertyValue(tr("Point size [mm]"), s.pointSizeInMM);
    SetPropertyValue(tr("Background color"), s.backgroundColor);
}

double PagePropertyInspector::getPageWidthInCm() const { return GetPropertyValue(tr("Width [mm]")).toDouble() / 10.0; }
double PagePropertyInspector::getPageHeightInCm() const { return GetPropertyValue(tr("Height [mm]")).toDouble() / 10.0; }
double PagePropertyInspector::getPointSizeInMm() const { return GetPropertyValue(tr("Point size [mm]")).toDouble(); }
double PagePropertyInspector::getScale() const { return GetPropertyValue(tr("Scale")).toDouble(); }
QColor PagePropertyInspector::getBackgroundColor() const
{
    return GetPropertyValue(tr("Background color")).value<QColor>();
}

// The translated label finds the property, while the fixed tag names it in the file whatever the
// language. Point size is not listed, so a layout does not carry it.
QList<PropertyInspector::XmlField> PagePropertyInspector::layoutFields() const
{
    return {{XmlKind::Double, tr("Width [mm]"), "Width_mm"},
            {XmlKind::Double, tr("Height [mm]"), "Height_mm"},
            {XmlKind::Int, tr("Scale"), "Scale"},
            {XmlKind::Color, tr("Background color"), "Background_color"}};
}

QDomElement PagePropertyInspector::getXmlElement(QDomDocument& doc) const
{
    return getXmlGroup(doc, "Page", layoutFields());
}

void PagePropertyInspector::readFromXml(QDomElement& layout)
{
    // The group name must equal the one getXmlElement() writes, or the stored values would not be
    // found.
    readXmlGroup(layout, "Page", layoutFields());
}

// --- ItemsInspector ---

ItemsInspector::ItemsInspector()
{
    browser->addProperty(addChoice(propertyManager, tr("Decimal places"), kDecimals));
    browser->setExpanded(browser->addProperty(propertyManager.addProperty(QMetaType::QColor, tr("Highlight color"))),
                         false);
    QtVariantProperty* line = propertyManager.addProperty(QtVariantPropertyManager::groupTypeId(), tr("Line properties"));
    line->addSubProperty(addChoice(propertyManager, tr("Line width [mm]"),
                                   {tr("hairline"), "0.13", "0.18", "0.25", "0.35", "0.50", "0.70", "1.00", "1.50",
                                    "2.00"}));
    line->addSubProperty(propertyManager.addProperty(QMetaType::QColor, tr("Line color")));
    QtVariantProperty* text = addTextGroup(propertyManager);
    text->addSubProperty(addChoice(propertyManager, tr("Text mask"), {tr("On"), tr("Off")}));
    SetItemChildsExpanded(browser->addProperty(line), false);
    SetItemChildsExpanded(browser->addProperty(text), false);
    setDefaultParameters();
    InspectorFullyBuilded();
}

// Tests from the widest down and the first match wins, so each offered width returns its own
// entry: 0.25 passes at 0.2 and gives 3. Other widths land on a near one: 1.2 fails 1.3, passes
// 0.8 and gives 7, which is 1.0 mm.
int ItemsInspector::lineWidthEntry(double w)
{
    if (w > 1.8)
        return 9;
    if (w > 1.3)
        return 8;
    if (w > 0.8)
        return 7;
    if (w > 0.6)
        return 6;
    if (w > 0.4)
        return 5;
    if (w > 0.3)
        return 4;
    if (w > 0.2)
        return 3;
    if (w > 0.15)
        return 2;
    // Zero and below mean the hairline, while a thin positive width such as 0.05 falls through to
    // entry 1, 0.13 mm.
    if (w <= 0.0)
        return 0;
    return 1;
}

void ItemsInspector::setDefaultParameters()
{
    setParameters(ItemsSettings());
}

void ItemsInspector::setParameters(const ItemsSettings& s)
{
    SetPropertyValue(tr("Decimal places"), s.decimalPlaces);
    SetPropertyValue(tr("Highlight color"), s.highlightColor);
    SetPropertyValue(tr("Line width [mm]"), lineWidthEntry(s.lineWidth));
    SetPropertyValue(tr("Line color"), s.lineColor);
    SetPropertyValue(tr("Text color"), s.textColor);
    SetPropertyValue(tr("Background color"), s.textBackgroundColor);
    SetPropertyValue(tr("Font"), s.textFont);
    // Entry 0 is "On", so the flag is inverted here and again in getTextMask().
    SetPropertyValue(tr("Text mask"), s.textMask ? 0 : 1);
}

QColor ItemsInspector::getHighlightColor() const { return GetPropertyValue(tr("Highlight color")).value<QColor>(); }
QColor ItemsInspector::getLineColor() const { return GetPropertyValue(tr("Line color")).value<QColor>(); }
QFont ItemsInspector::getTextFont() const { return GetPropertyValue(tr("Font")).value<QFont>(); }
QColor ItemsInspector::getTextColor() const { return GetPropertyValue(tr("Text color")).value<QColor>(); }
QColor ItemsInspector::getTextBackgroundColor() const
{
    return GetPropertyValue(tr("Background color")).value<QColor>();
}
double ItemsInspector::getLineWidth() const
{
    const int entry = GetPropertyValue(tr("Line width [mm]")).toInt();
    // An index outside the table gives the hairline width instead of reading past the array.
    return entry >= 0 && entry < 10 ? kItemLineWidths[entry] : 0.0;
}
int ItemsInspector::getDecimalPlaces() const { return GetPropertyValue(tr("Decimal places")).toInt(); }
bool ItemsInspector::getTextMask() const { return GetPropertyValue(tr("Text mask")).toInt() == 0; }

// "Decimal places" and "Line width [mm]" are of kind Int because their properties hold an entry
// index: 0.25 mm is 3. Reordering the widths would change what existing layouts mean.
QList<PropertyInspector::XmlField> ItemsInspector::layoutFields() const
{
    return {{XmlKind::Int, tr("Decimal places"), "Decimal_places"},
            {XmlKind::Color, tr("Highlight color"), "Highlight_color"},
            {XmlKind::Int, tr("Line width [mm]"), "Line_width_mm"},
            {XmlKind::Color, tr("Line color"), "Line_color"},
            {XmlKind::Font, tr("Font"), "Font"},
            {XmlKind::Color, tr("Text color"), "Text_color"},
            {XmlKind::Color, tr("Background color"), "Background_color"},
            {XmlKind::OnOff, tr("Text mask"), "Text_mask"}};
}

QDomElement ItemsInspector::getXmlElement(QDomDocument& doc) const
{
    return getXmlGroup(doc, "Items", layoutFields());
}

void ItemsInspector::readFromXml(QDomElement& layout)
{
    readXmlGroup(layout, "Items", layoutFields());
}

// --- GridInspector ---

GridInspector::GridInspector()
{
    QtVariantProperty* line = propertyManager.addProperty(QtVariantPropertyManager::groupTypeId(), tr("Line properties"));
    line->addSubProperty(propertyManager.addProperty(QMetaType::QColor, tr("Line color")));
    QtVariantProperty* text = addTextGroup(propertyManager);
    SetItemChildsExpanded(browser->addProperty(line), false);
    SetItemChildsExpanded(browser->addProperty(text), false);
    setDefaultParameters();
    InspectorFullyBuilded();
}

void GridInspector::setDefaultParameters()
{
    setParameters(GridSettings());
}

// Takes the colours and font; spacing, margins and label settings of the same struct go to the two
// OrientedGridInspector panels.
void GridInspector::setParameters(const GridSettings& s)
{
    SetPropertyValue(tr("Line color"), s.lineColor);
    SetPropertyValue(tr("Text color"), s.textColor);
    SetPropertyValue(tr("Background color"), s.textBackgroundColor);
    SetPropertyValue(tr("Font"), s.textFont);
}

QFont GridInspector::getTextFont() const { return GetPropertyValue(tr("Font")).value<QFont>(); }
QColor GridInspector::getTextColor() const { return GetPropertyValue(tr("Text color")).value<QColor>(); }
QColor GridInspector::getTextBackgroundColor() const
{
    return GetPropertyValue(tr("Background color")).value<QColor>();
}
QColor GridInspector::getLinesColor() const { return GetPropertyValue(tr("Line color")).value<QColor>(); }

QList<PropertyInspector::XmlField> GridInspector::layoutFields() const
{
    return {{XmlKind::Font, tr("Font"), "Font"},
            {XmlKind::Color, tr("Text color"), "Text_color"},
            {XmlKind::Color, tr("Background color"), "Background_color"},
            {XmlKind::Color, tr("Line color"), "Line_color"}};
}

QDomElement GridInspector::getXmlElement(QDomDocument& doc) const
{
    return getXmlGroup(doc, "Grid", layoutFields());
}

void GridInspector::readFromXml(QDomElement& layout)
{
    readXmlGroup(layout, "Grid", layoutFields());
}

// --- OrientedGridInspector ---

OrientedGridInspector::OrientedGridInspector(GRID_ORIENTATION o) : orientation(o)
{
    // This label carries the unit and can change later, so the property is kept by pointer and
    // looked up by its present name.
    gridSpace = addReal(propertyManager, tr("Grid space") + appstate.coordInfo.linearUnit().bracketed(), 1.0, 1, 1.0, 1e9);
    browser->addProperty(gridSpace);
    const bool vertical = orientation == VERTICAL_GRID;
    browser->addProperty(addReal(propertyManager, vertical ? tr("Margin up [mm]") : tr("Margin left [mm]"), 1.0, 1, 0.0, 1e9));
    browser->addProperty(
        addReal(propertyManager, vertical ? tr("Margin down [mm]") : tr("Margin right [mm]"), 1.0, 1, 0.0, 1e9));
    QtVariantProperty* interval = propertyManager.addProperty(QMetaType::Int, tr("Label interval"));
    interval->setAttribute("minimum", 1);
    interval->setAttribute("singleStep", 1);
    browser->addProperty(interval);
    browser->addProperty(addChoice(propertyManager, tr("Decimal places"), kDecimals));
    // A horizontal grid leaves coordsTypeItem null, which the methods using it test for. Relative
    // is the sole entry until enableExternalCoords() adds the global one.
    if (vertical) {
        coordsTypeItem = addChoice(propertyManager, tr("Coords type"), {tr("Relative Coords")});
        browser->addProperty(coordsTypeItem);
    }
    setDefaultParameters();
    InspectorFullyBuilded();
}

void OrientedGridInspector::setDefaultParameters()
{
    GridSettings s;
    // Both spacings are set because setParameters() reads one or the other, depending on the
    // orientation.
    s.lineWidthSize = 10.0;
    s.lineHeightSize = 10.0;
    setParameters(s);
}

// The horizontal grid takes lineWidthSize, the left and right margins, intervalVertical and
// decimalPlacesVertical; the vertical grid takes lineHeightSize, the up and down margins, and the
// other pair of label settings.
void OrientedGridInspector::setParameters(const GridSettings& s)
{
    if (orientation == HORIZONTAL_GRID) {
        SetPropertyValue(gridSpace->propertyName(), s.lineWidthSize);
        SetPropertyValue(tr("Margin left [mm]"), s.marginLeft);
        SetPropertyValue(tr("Margin right [mm]"), s.marginRight);
        SetPropertyValue(tr("Label interval"), s.intervalVertical);
        SetPropertyValue(tr("Decimal places"), s.decimalPlacesVertical);
        return;
    }
    SetPropertyValue(gridSpace->propertyName(), s.lineHeightSize);
    SetPropertyValue(tr("Margin up [mm]"), s.marginUp);
    SetPropertyValue(tr("Margin down [mm]"), s.marginDown);
    SetPropertyValue(tr("Label interval"), s.intervalHorizontal);
    SetPropertyValue(tr("Decimal places"), s.decimalPlacesHorizntal);
    const QString wanted = s.verticalGridType == RelativeCoords ? tr("Relative Coords") : tr("Global Coords");
    // Found by text, since "Relative Coords" is entry 0 in the short list and 1 in the long one.
    // When global coordinates are wanted but not offered, the index is -1 and the choice stays as
    // it is.
    const int entry = int(coordsTypeEntries().indexOf(wanted));
    if (entry >= 0)
        SetPropertyValue(tr("Coords type"), entry);
}

double OrientedGridInspector::getGridSpace() const { return GetPropertyValue(gridSpace->propertyName()).toDouble(); }

// The grid's lines lie in the system's coordinates: the label names its unit (ft, US survey
// ft, m) as the system is chosen.
void OrientedGridInspector::showUnit(const LinearUnit& unit)
{
    // Renames the property without converting its number: a spacing of 10 stays 10 in the new
    // unit.
    gridSpace->setPropertyName(tr("Grid space") + unit.bracketed());
}

QString OrientedGridInspector::gridSpaceLabel() const { return gridSpace->propertyName(); }
double OrientedGridInspector::getMarginLeftInMM() const { return GetPropertyValue(tr("Margin left [mm]")).toDouble() / 10.0; }
double OrientedGridInspector::getMarginRightInMM() const { return GetPropertyValue(tr("Margin right [mm]")).toDouble() / 10.0; }
double OrientedGridInspector::getMarginUpInMM() const { return GetPropertyValue(tr("Margin up [mm]")).toDouble() / 10.0; }
double OrientedGridInspector::getMarginDownInMM() const { return GetPropertyValue(tr("Margin down [mm]")).toDouble() / 10.0; }
int OrientedGridInspector::getLabelInterval() const { return GetPropertyValue(tr("Label interval")).toInt(); }
int OrientedGridInspector::getDecimalPlaces() const { return GetPropertyValue(tr("Decimal places")).toInt(); }

QStringList OrientedGridInspector::coordsTypeEntries() const
{
    return coordsTypeItem ? coordsTypeItem->attributeValue("enumNames").toStringList() : QStringList();
}

GRID_TYPE OrientedGridInspector::getGridType() const
{
    if (!coordsTypeItem) {
        qDebug() << "horizontal grid dont have grid type property";
        return RELATIVE_COORDS;
    }
    const QStringList entries = coordsTypeEntries();
    const int chosen = coordsTypeItem->value().toInt();
    // Compares text because the index does not match GRID_TYPE while the list holds just "Relative
    // Coords". An index outside the list matches nothing and gives GLOBAL_COORDS.
    return entries.value(chosen) == tr("Relative Coords") ? RELATIVE_COORDS : GLOBAL_COORDS;
}

// An unchanged list returns early, so repeated calls keep the user's choice and raise no signal.
// On a horizontal grid this does nothing.
void OrientedGridInspector::setCoordsEntries(const QStringList& entries)
{
    if (!coordsTypeItem || coordsTypeEntries() == entries)
        return;
    coordsTypeItem->setAttribute("enumNames", entries);
    // A new list puts the choice on its first entry, and that is a change.
    coordsTypeItem->setValue(0);
    emit PropertyInspector::ValueChanged();
}

void OrientedGridInspector::enableExternalCoords()
{
    // Global stands first and a new list chooses entry 0, so enabling also switches the grid to
    // global coordinates.
    setCoordsEntries({tr("Global Coords"), tr("Relative Coords")});
}

void OrientedGridInspector::disableExternalCoords()
{
    setCoordsEntries({tr("Relative Coords")});
}

QList<PropertyInspector::XmlField> OrientedGridInspector::layoutFields() const
{
    // The orientation decides both label and tag of the margins. Grid space is looked up under its
    // current label but keeps a fixed tag, so a change of unit does not rename it in the file. The
    // coordinate type is not listed, so a layout does not carry it.
    const bool vertical = orientation == VERTICAL_GRID;
    return {{XmlKind::Double, gridSpace->propertyName(), "Grid_space_m"},
            vertical ? XmlField{XmlKind::Double, tr("Margin down [mm]"), "Margin_down_mm"}
                     : XmlField{XmlKind::Double, tr("Margin left [mm]"), "Margin_left_mm"},
            vertical ? XmlField{XmlKind::Double, tr("Margin up [mm]"), "Margin_up_mm"}
                     : XmlField{XmlKind::Double, tr("Margin right [mm]"), "Margin_right_mm"},
            {XmlKind::Int, tr("Label interval"), "Label_interval"},
            {XmlKind::Int, tr("Decimal places"), "Decimal_places"}};
}

// Both orientations use tags such as Grid_space_m and Label_interval, so each needs a group of its
// own in the layout.
const char* OrientedGridInspector::layoutGroup() const
{
    return orientation == VERTICAL_GRID ? "Vertical_grid" : "Horizontal_grid";
}

QDomElement OrientedGridInspector::getXmlElement(QDomDocument& doc) const
{
    return getXmlGroup(doc, layoutGroup(), layoutFields());
}

void OrientedGridInspector::readFromXml(QDomElement& layout)
{
    readXmlGroup(layout, layoutGroup(), layoutFields());
}
