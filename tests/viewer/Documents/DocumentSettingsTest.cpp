/*
 * Checks the defaults of the page, item and grid records and what each makes of an INI file. A
 * test writes through one QSettings in an inner block, whose end flushes it to disk, and then
 * reads through a second one. The records treat missing keys differently: a page falls back to its
 * defaults, items skip the whole group if decimalPlaces is absent, and a grid reads zeros.
 */
#include "Documents/DocumentSettings.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Owns the temporary directory, which is deleted with it, so it has to outlive the QSettings
// objects opened on its path.
struct IniFile {
    QTemporaryDir dir;
    QString path() const { return dir.filePath("p.ini"); }
    // QSettings can be neither copied nor moved; returning it works because C++17 constructs the
    // result directly in the caller's variable.
    QSettings settings() const { return QSettings(path(), QSettings::IniFormat); }
};
} // namespace

TEST(DocumentSettings, DefaultsOfTheThreeRecords)
{
    const PageSettings page;
    EXPECT_FALSE(page.enabled);
    EXPECT_EQ(page.viewId, 0);
    EXPECT_EQ(page.horizontalSizeInMM, 200.0);
    EXPECT_EQ(page.verticalSizeInMM, 290.0);
    EXPECT_EQ(page.scale, 0.5);
    EXPECT_EQ(page.pointSizeInMM, 0.2);
    EXPECT_EQ(page.backgroundColor, QColor(Qt::white));
    EXPECT_TRUE(page.originToView.isEmpty()) << "no view has an origin before the sheet is placed";
    // Unlike origins, matrices exist from the start: sixteen of them, and the one for view 15
    // already has 1 as its first element.
    EXPECT_EQ(page.localMatrixToView.size(), 16);
    EXPECT_EQ(page.localMatrixToView.value(15)->m_Matrix[0], 1.0);

    const ItemsSettings items;
    EXPECT_TRUE(items.enabled);
    EXPECT_EQ(items.decimalPlaces, 2);
    EXPECT_EQ(items.highlightColor, QColor(0, 255, 0));
    EXPECT_EQ(items.lineWidth, 0.0);
    EXPECT_EQ(items.pointFontSize, 8);
    EXPECT_TRUE(items.textMask);

    const GridSettings grid;
    EXPECT_EQ(grid.intervalVertical, 1);
    EXPECT_EQ(grid.marginDown, 10.0);
    EXPECT_EQ(grid.lineWidthSize, 10.0);
    EXPECT_EQ(grid.verticalGridType, RelativeCoords);
}

TEST(DocumentSettings, PageKeysAndOriginRules)
{
    IniFile f;
    {
        QSettings qs = f.settings();
        PageSettings page;
        page.enabled = true;
        page.viewId = 2;
        page.scale = 0.25;
        page.originToView[2] = QSharedPointer<CVector3d>::create(1, 2, 3);
        page.writeToSettings(qs);
        // A view without an origin writes no origin keys.
        qs.beginGroup("noOrigin");
        PageSettings other;
        // View 20 has no entry in originToView, so writing has to cope with a failed lookup.
        other.viewId = 20;
        other.writeToSettings(qs);
        qs.endGroup();
        qs.beginGroup("missing");
        qs.setValue("viewId", 3);
        qs.endGroup();
    }
    QSettings qs = f.settings();
    EXPECT_EQ(qs.value("scale").toDouble(), 0.25);
    EXPECT_EQ(qs.value("origin_z").toDouble(), 3.0);
    EXPECT_FALSE(qs.contains("noOrigin/origin_x"));

    PageSettings read;
    // The file knows nothing of view 5. Reading may replace the origin of the stored view 2 but
    // must leave other views' origins and matrices alone.
    read.originToView[5] = QSharedPointer<CVector3d>::create(9, 9, 9);
    read.localMatrixToView[5]->m_Matrix[12] = 7.0;
    read.readFromSettings(qs);
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.viewId, 2);
    EXPECT_EQ(*read.originToView.value(2), CVector3d(1, 2, 3));
    EXPECT_EQ(*read.originToView.value(5), CVector3d(9, 9, 9)); // other views kept
    EXPECT_EQ(read.localMatrixToView.value(5)->m_Matrix[12], 7.0);

    qs.beginGroup("missing");
    PageSettings zero;
    zero.readFromSettings(qs);
    qs.endGroup();
    // What the group does not hold is as a new sheet has it: no origin at 0, no page of 0 mm.
    EXPECT_EQ(zero.viewId, 3);
    EXPECT_FALSE(zero.originToView.value(3));
    EXPECT_EQ(zero.horizontalSizeInMM, 200.0);
    EXPECT_EQ(zero.scale, 0.5);
    EXPECT_EQ(zero.backgroundColor, QColor(Qt::white));
}

TEST(DocumentSettings, CopiesShareTheOriginVectors)
{
    PageSettings page;
    page.originToView[4] = QSharedPointer<CVector3d>::create();
    // Copying the record copies the pointers, not the vectors, so writing through the copy also
    // moves the original's origin. A copy that needs its own origin has to be given a new vector.
    PageSettings copy = page;
    copy.originToView.value(4)->m_X = 12.0;
    EXPECT_EQ(page.originToView.value(4)->m_X, 12.0);
}

TEST(DocumentSettings, ItemsReadNothingWithoutDecimalPlacesAndEightPointsWithoutPointSize)
{
    IniFile f;
    {
        QSettings qs = f.settings();
        // Group "a" has no decimalPlaces, and that key decides whether anything is read: the
        // stored 0.7 is ignored and lineWidth stays 0.13.
        qs.setValue("a/lineWidth", 0.7);
        qs.setValue("a/textMask", false);
        ItemsSettings items;
        items.lineWidth = 0.35;
        items.decimalPlaces = 3;
        qs.beginGroup("b");
        items.writeToSettings(qs);
        // With decimalPlaces present the group is read, but the missing point size becomes 8
        // rather than keeping the 12 set below; textFont follows it.
        qs.remove("pointFontSize");
        qs.endGroup();
    }
    QSettings qs = f.settings();
    ItemsSettings unchanged;
    unchanged.lineWidth = 0.13;
    qs.beginGroup("a");
    unchanged.readFromSettings(qs);
    qs.endGroup();
    EXPECT_EQ(unchanged.lineWidth, 0.13);
    EXPECT_TRUE(unchanged.textMask);

    ItemsSettings read;
    read.pointFontSize = 12;
    qs.beginGroup("b");
    read.readFromSettings(qs);
    qs.endGroup();
    EXPECT_EQ(read.decimalPlaces, 3);
    EXPECT_EQ(read.lineWidth, 0.35);
    EXPECT_EQ(read.pointFontSize, 8);
    EXPECT_EQ(read.textFont.pointSize(), 8);
}

TEST(DocumentSettings, GridRoundTripAndMissingKeysReadZero)
{
    IniFile f;
    {
        QSettings qs = f.settings();
        GridSettings grid;
        grid.decimalPlacesHorizntal = 3;
        grid.intervalHorizontal = 4;
        grid.marginLeft = 12.5;
        grid.verticalGridType = ExternalCoords;
        qs.beginGroup("g");
        grid.writeToSettings(qs);
        qs.endGroup();
    }
    QSettings qs = f.settings();
    // The key's spelling is part of the file format; changing it would lose the value in files
    // already written.
    EXPECT_TRUE(qs.contains("g/decimalPlacesHorizntal"));
    // The grid type is stored as a number, so reordering the enum would change the meaning of
    // existing files.
    EXPECT_EQ(qs.value("g/gridType").toInt(), 1);
    GridSettings read;
    qs.beginGroup("g");
    read.readFromSettings(qs);
    qs.endGroup();
    EXPECT_EQ(read.decimalPlacesHorizntal, 3);
    EXPECT_EQ(read.intervalHorizontal, 4);
    EXPECT_EQ(read.marginLeft, 12.5);
    EXPECT_EQ(read.verticalGridType, ExternalCoords);

    // The defaults of 10, 10 and 1 are overwritten with zeros. The grid tests show what follows: a
    // spacing of 0 draws no lines, and an interval of 0 acts as 1.
    GridSettings empty;
    qs.beginGroup("none");
    empty.readFromSettings(qs);
    qs.endGroup();
    EXPECT_EQ(empty.marginDown, 0.0);
    EXPECT_EQ(empty.lineWidthSize, 0.0);
    EXPECT_EQ(empty.intervalVertical, 0);
}
