/*
 * Builds the items, oriented grid, page and document inspectors directly, without a host or dock.
 * Values travel three ways: settings go in through setParameters and come back from getters,
 * groups are written by getXmlElement and read by readFromXml, and entries chosen in lists are
 * watched through ValueChanged. readFromXml takes the layout element that holds the inspector's
 * group, so tests first append the group to an element named "A". The feet test also changes the
 * global appstate coordinate system, which later tests in the same process share.
 */
#include "ProjectManager/PropertyInspectors/DocumentInspectors.h"
#include "Settings/ViewerState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(ItemsInspector, LineWidthsChooseTheirEntryByFixedThresholds)
{
    struct Case {
        double width;
        int entry;
    };
    // The widths probe both sides of the limits: 1.8 still takes entry 8 while 1.81 takes 9, and
    // 0.25 and 0.3 share entry 3. Negative widths fall to entry 0 like zero, and 5.0 stays at 9.
    const Case cases[] = {{0.25, 3}, {0.2, 2}, {0.14, 1}, {0.0, 0}, {-1.0, 0}, {5.0, 9},
                          {1.8, 8},  {1.81, 9}, {0.3, 3}, {0.35, 4}, {0.13, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ItemsInspector::lineWidthEntry(c.width), c.entry) << c.width;

    ItemsInspector inspector;
    ItemsSettings s;
    s.lineWidth = 0.5;
    s.decimalPlaces = 3;
    s.textMask = false;
    inspector.setParameters(s);
    EXPECT_EQ(inspector.getLineWidth(), 0.5);
    EXPECT_EQ(inspector.getDecimalPlaces(), 3);
    EXPECT_FALSE(inspector.getTextMask());
    // Zero after 0.5 shows that a width from an earlier call does not linger.
    s.lineWidth = 0.0;
    inspector.setParameters(s);
    EXPECT_EQ(inspector.getLineWidth(), 0.0);
}

TEST(ItemsInspector, LayoutGroupStoresEntriesAndTheMaskAsZeroForOn)
{
    ItemsInspector inspector;
    QDomDocument doc;
    QDomElement layout = doc.createElement("A");
    doc.appendChild(layout);
    layout.appendChild(inspector.getXmlElement(doc));
    QDomElement items = layout.firstChildElement("Items");
    EXPECT_EQ(items.firstChildElement("Line_width_mm").text(), QString("0"));
    // A new inspector has its mask on, and on is stored as 0, the reverse of an ordinary flag.
    // Writer and reader must keep this together, or stored layouts flip their mask.
    EXPECT_EQ(items.firstChildElement("Text_mask").text(), QString("0"));
    EXPECT_EQ(items.firstChildElement("Decimal_places").text(), QString("2"));
    QStringList order;
    for (QDomElement e = items.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        order << e.tagName();
    // The whole list is compared, so an added, dropped or moved tag fails here.
    EXPECT_EQ(order, (QStringList{"Decimal_places", "Highlight_color", "Line_width_mm", "Line_color", "Font",
                                  "Text_color", "Background_color", "Text_mask"}));

    QDomElement stored = items.firstChildElement("Text_mask");
    // In a DOM the text belongs to the element's child node; setting a node value on the element
    // itself would change nothing.
    stored.firstChild().setNodeValue("1");
    ItemsInspector other;
    other.readFromXml(layout);
    EXPECT_FALSE(other.getTextMask());
    items.removeChild(items.firstChildElement("Text_mask"));
    // Fresh settings replace what the previous read left, so the next check does not rest on it.
    other.setParameters(ItemsSettings());
    other.readFromXml(layout);
    EXPECT_FALSE(other.getTextMask()); // a missing mask reads "Off"
}

TEST(OrientedGridInspector, EachShowsTheFieldsOfItsOwnSpacing)
{
    GridSettings s;
    s.intervalHorizontal = 2;
    s.intervalVertical = 5;
    s.marginUp = 12.5;
    s.marginDown = 7.0;
    s.lineWidthSize = 25.0;
    s.lineHeightSize = 0.5;
    // The pairing is crosswise: the horizontal grid takes intervalVertical (5) and lineWidthSize
    // (25), the vertical one intervalHorizontal (2) and lineHeightSize (0.5, raised to 1).
    OrientedGridInspector horizontal(HORIZONTAL_GRID), vertical(VERTICAL_GRID);
    horizontal.setParameters(s);
    vertical.setParameters(s);
    EXPECT_EQ(horizontal.getLabelInterval(), 5);
    EXPECT_EQ(vertical.getLabelInterval(), 2);
    EXPECT_EQ(horizontal.getGridSpace(), 25.0);
    EXPECT_EQ(vertical.getGridSpace(), 1.0); // at least one unit
    // The getter returns a tenth of the setting, 12.5 becoming 1.25, while the layout below stores
    // the undivided 12.5.
    EXPECT_EQ(vertical.getMarginUpInMM(), 1.25);
    EXPECT_EQ(vertical.getMarginDownInMM(), 0.7);
    QDomDocument doc;
    QDomElement layout = doc.createElement("A");
    layout.appendChild(vertical.getXmlElement(doc));
    const QDomElement group = layout.firstChildElement("Vertical_grid");
    EXPECT_EQ(group.firstChildElement("Margin_up_mm").text(), QString("12.5"));
    EXPECT_EQ(group.firstChildElement("Margin_down_mm").text(), QString("7"));
}

TEST(OrientedGridInspector, CoordsTypeEntriesFollowTheDocumentsAnnouncements)
{
    OrientedGridInspector vertical(VERTICAL_GRID);
    EXPECT_EQ(vertical.coordsTypeEntries(), QStringList{"Relative Coords"});
    QSignalSpy changed(&vertical, qOverload<>(&PropertyInspector::ValueChanged));
    vertical.enableExternalCoords();
    EXPECT_EQ(vertical.coordsTypeEntries(), (QStringList{"Global Coords", "Relative Coords"}));
    EXPECT_EQ(vertical.getGridType(), GLOBAL_COORDS);
    // The number of signals for one switch is left open, so the repeated call is compared with the
    // count taken here.
    EXPECT_GE(changed.size(), 1);
    const int before = int(changed.size());
    vertical.enableExternalCoords(); // the same list: nothing
    EXPECT_EQ(changed.size(), before);
    GridSettings s;
    vertical.setParameters(s);
    EXPECT_EQ(vertical.getGridType(), RELATIVE_COORDS);
    // Relative Coords stands second in the longer list and first in the short one, so the chosen
    // type must survive the change of list by its meaning and not by its position.
    vertical.disableExternalCoords();
    EXPECT_EQ(vertical.getGridType(), RELATIVE_COORDS);
}

TEST(PagePropertyInspector, ScaleAndSizesInTheUnitsTheDocumentTakes)
{
    PagePropertyInspector page;
    PageSettings s;
    s.scale = 0.25;
    s.horizontalSizeInMM = 150.0;
    s.pointSizeInMM = 3.0;
    page.setParameters(s);
    // The setting is ground metres per page millimetre, so 0.25 × 1000 gives 1 : 250.
    EXPECT_EQ(page.getScale(), 250.0);
    EXPECT_EQ(page.getPageWidthInCm(), 15.0);
    // The point size does not come back as given: 3.0 is answered with 2.67.
    EXPECT_EQ(page.getPointSizeInMm(), 2.67);
    QDomDocument doc;
    QDomElement layout = doc.createElement("A");
    layout.appendChild(page.getXmlElement(doc));
    EXPECT_EQ(layout.firstChildElement("Page").firstChildElement("Width_mm").text(), QString("150"));
    layout.firstChildElement("Page").removeChild(layout.firstChildElement("Page").firstChildElement("Scale"));
    page.readFromXml(layout);
    EXPECT_EQ(page.getScale(), 1.0); // missing: the minimum
}

TEST(PagePropertyInspector, ALargeScaleKeepsEveryDigitInTheLayout)
{
    PagePropertyInspector page;
    PageSettings s;
    s.scale = 1234.567; // 1 : 1 234 567
    page.setParameters(s);
    QDomDocument doc;
    QDomElement layout = doc.createElement("A");
    layout.appendChild(page.getXmlElement(doc));
    QDomElement scale = layout.firstChildElement("Page").firstChildElement("Scale");
    // With six significant digits this would be stored as 1.23457e+06 and read back as 1234570.
    EXPECT_EQ(scale.text(), QString("1234567"));
    // Defaults go in first, so the scale checked below can only come from the layout.
    page.setDefaultParameters();
    page.readFromXml(layout);
    EXPECT_EQ(page.getScale(), 1234567.0);

    // Older layouts wrote the scale as a decimal number.
    struct Case {
        const char* text;
        double scale;
    };
    // Exponents are understood, fractions become whole (2500.4 gives 2500), huge values stop at
    // 100000000, and "nan" takes the minimum of 1.
    for (const Case& c : {Case{"1e+06", 1000000.0}, Case{"2500.4", 2500.0}, Case{"1e+300", 100000000.0},
                          Case{"nan", 1.0}}) {
        // The element is a handle to the node inside the layout, so this edit is what readFromXml
        // sees.
        scale.firstChild().setNodeValue(c.text);
        page.readFromXml(layout);
        EXPECT_EQ(page.getScale(), c.scale) << c.text;
    }
}

TEST(DocumentInspector, LayoutEntriesOperationsAndViews)
{
    DocumentInspector inspector({"A", "B"});
    EXPECT_EQ(inspector.layoutEntries(),
              (QStringList{"Default", "A", "B", "--", "Save", "Save as..", "Delete"}));
    QSignalSpy changed(&inspector, qOverload<>(&PropertyInspector::ValueChanged));
    // Positions depend on the number of layouts: with two, 0 is Default, 1 and 2 are the layouts,
    // 3 the separator and 4 to 6 the operations.
    inspector.chooseLayoutEntry(5); // "Save as.."
    EXPECT_TRUE(inspector.lastValueChangeWasLayoutOperation());
    EXPECT_EQ(inspector.getLastLayoutOperationId(), DocumentInspector::SAVE_LAYOUT_AS);
    EXPECT_EQ(changed.size(), 1);
    inspector.chooseLayoutEntry(1);
    EXPECT_TRUE(inspector.lastValueChangeWasLayoutSelection());
    EXPECT_EQ(inspector.getActiveLayoutName(), QString("A"));
    EXPECT_EQ(changed.size(), 2);
    inspector.chooseLayoutEntry(1); // the active one again: nothing
    EXPECT_EQ(changed.size(), 2);
    inspector.chooseLayoutEntry(3); // the separator: nothing
    EXPECT_EQ(inspector.getActiveLayoutName(), QString("A"));
    EXPECT_EQ(changed.size(), 2);

    EXPECT_EQ(inspector.getViewId(), 0);
    inspector.setViewId(2); // no view listed: stays
    EXPECT_EQ(inspector.getViewId(), 0);
    inspector.updateViews({{1, "View 1"}, {3, "View 3"}});
    EXPECT_EQ(inspector.viewEntries(), (QStringList{"Off", "View 1", "View 3"}));
    // Once views are listed, -1 stands for "Off"; the 0 above was the answer while none were
    // listed.
    EXPECT_EQ(inspector.getViewId(), -1);
    inspector.setViewId(3);
    EXPECT_EQ(inspector.getViewId(), 3);
    inspector.updateViews({{1, "View 1"}});
    // The chosen view 3 has left the list, so the choice falls back to "Off".
    EXPECT_EQ(inspector.getViewId(), -1);
    inspector.setViewId(7);
    // An id that is not listed lands on view 1 here, unlike the call made while no view was
    // listed.
    EXPECT_EQ(inspector.getViewId(), 1);
    inspector.updateViews({{1, "View 1"}, {2, "View 2"}});
    // View 2 is chosen so that its return after hiding and showing the document differs from a
    // fall back to view 1.
    inspector.setViewId(2);
    inspector.setDocumentVisibility(false);
    EXPECT_EQ(inspector.getViewId(), -1);
    inspector.setDocumentVisibility(true);
    EXPECT_EQ(inspector.getViewId(), 2);
}

// Under a system in feet the page shows the scale it was given (the document holds feet per
// page millimetre) and the grid's spacing is labelled in feet, as the grid's lines lie in
// the system's coordinates. The system in metres is made active again at the end.
TEST(PagePropertyInspector, TheScaleAndTheGridsUnitAreTrueInASystemInFeet)
{
    ASSERT_TRUE(appstate.coordInfo.Initialize()) << "the EPSG tables are built beside the test";
    ASSERT_TRUE(appstate.coordInfo.SetActive(2994)) << "NAD83(HARN) / Oregon GIC Lambert (ft)";
    struct Metres {
        // The destructor also runs when a later assertion leaves the test early, so the shared
        // system is restored then too.
        ~Metres() { appstate.coordInfo.SetActive(2180); }
    } metres;
    PagePropertyInspector page;
    PageSettings s;
    // About 1.64 feet per page millimetre is 0.5 m, hence 1 : 500; without the unit's factor the
    // page would show about 1640.
    s.scale = 0.5 / 0.3048;
    page.setParameters(s);
    EXPECT_EQ(page.getScale(), 500.0);
    OrientedGridInspector grid(HORIZONTAL_GRID);
    grid.showUnit(appstate.coordInfo.linearUnit());
    GridSettings g;
    g.lineWidthSize = 100.0;
    grid.setParameters(g);
    // The spacing is not converted: 100 stays 100 and only its label names feet.
    EXPECT_EQ(grid.getGridSpace(), 100.0);
    EXPECT_EQ(grid.gridSpaceLabel(), "Grid space [ft]");
}
