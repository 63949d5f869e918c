#include "DocumentTestSupport.h"

#include "Documents/DocumentGridManagerImplementation.h"

#include <QSettings>
#include <QTemporaryDir>

namespace {
// A 200 x 290 mm sheet at 1:500 whose page matrix is the identity, under a top view.
struct GridStage {
    GridStage()
    {
        camera.setProjection(CAMERA_PROJECTION_ORTHO);
        camera.zoomBoundingBox(SDoubleBBox{0, 0, 0, 300, 300, 10}, 400, 300);
    }
    DocView view() const { return DocView(1, camera, 400, 300, camera.calculatePixelSize(400, 300)); }
    void render() { grid.render(engine, view(), page); }
    // x of the vertical lines (all but the closing top line) or y of the horizontal ones.
    static QList<double> positions(const RecordingRenderingEngine::Draw& d, bool x, bool dropLast)
    {
        // A line owns two vertices, so vertex 2 * i starts line i. The closing top line is
        // horizontal and has no place among the x values, hence dropLast.
        QList<double> out;
        for (int i = 0; i < d.count - (dropLast ? 1 : 0); ++i)
            out << (x ? d.x(2 * i) : d.y(2 * i));
        return out;
    }
    QStringList labels() const
    {
        QStringList out;
        for (const TextToPrint& t : engine.texts)
            out << t.text;
        return out;
    }
    Camera camera;
    PageSettings page;
    OriginCoords coords;
    // Holds a pointer to coords, which is declared first and so outlives the grid; a later change
    // of the origin shows in the labels.
    DocumentGridManagerImplementation grid{nullptr, nullptr, &coords};
    RecordingRenderingEngine engine;
};

QList<double> steps(double from, double to, double step)
{
    QList<double> out;
    // The small allowance keeps the end value in the list if adding up the steps lands slightly
    // above it.
    for (double v = from; v <= to + 1e-9; v += step)
        out << v;
    return out;
}
} // namespace

TEST(DocumentGrid, SheetAtOneToFiveHundred)
{
    GridStage s;
    s.render();
    const auto lines = s.engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_EQ(lines.size(), 2u);
    // Margins of 10 mm leave 10 to 190 of the 200 mm width: ten lines, 20 mm apart.
    EXPECT_EQ(GridStage::positions(lines[0], true, true), steps(10, 190, 20));
    // The top of the grid area closes the vertical grid.
    EXPECT_EQ(lines[0].y(2 * 10), 280.0f);
    EXPECT_EQ(GridStage::positions(lines[1], false, false), steps(10, 270, 20));
    QStringList expected;
    // Labels count scene units from the margin, so neighbours 20 mm apart differ by 10. Ten labels
    // for the vertical lines are followed by fourteen for the horizontal ones.
    for (int i = 0; i <= 9; ++i)
        expected << QString::number(i * 10) + ".0";
    for (int i = 0; i <= 13; ++i)
        expected << QString::number(i * 10) + ".0";
    EXPECT_EQ(s.labels(), expected);
    EXPECT_EQ(s.engine.texts[0].rotation, 90.0);
    EXPECT_EQ(s.engine.texts[0].alignment, TextToPrint::LeftCenter);
    // Index 10 is the first label of the horizontal lines.
    EXPECT_EQ(s.engine.texts[10].alignment, TextToPrint::RightCenter);
    EXPECT_EQ(s.engine.depthNear, 0.01);
    EXPECT_EQ(s.engine.transformationDepth, 0);
}

TEST(DocumentGrid, IntervalsLabelEveryNthLineAndZeroActsAsOne)
{
    GridStage s;
    s.grid.setIntervalVertical(2);
    // An interval of 0 must not be used as a divisor; it labels all fourteen horizontal lines, as
    // 1 does.
    s.grid.setIntervalHorizontal(0);
    s.render();
    const auto lines = s.engine.drawsOf(RecordingRenderingEngine::Lines);
    // Ten vertical lines and the closing top line.
    EXPECT_EQ(lines[0].count, 11); // every line still drawn
    const QStringList labels = s.labels();
    EXPECT_EQ(labels.mid(0, 5), (QStringList{"0.0", "20.0", "40.0", "60.0", "80.0"}));
    EXPECT_EQ(labels.size(), 5 + 14);
}

TEST(DocumentGrid, SpacingsThatAreNotPositiveDrawNoLines)
{
    // NaN compares false with everything, so a plain test for <= 0 would let it pass. 1e-9 is
    // positive, but would ask for about 9e10 lines across 180 mm.
    for (double spacing : {0.0, -10.0, std::nan(""), 1e-9}) {
        GridStage s;
        s.grid.setLineSize(spacing, spacing);
        s.render();
        for (const auto& d : s.engine.drawsOf(RecordingRenderingEngine::Lines))
            EXPECT_LE(d.count, 1) << spacing; // at most the top of the grid area
        EXPECT_TRUE(s.engine.texts.isEmpty()) << spacing;
    }
}

TEST(DocumentGrid, MarginsWiderThanTheSheetLeaveOnlyTheStrips)
{
    GridStage s;
    // The setter takes centimetres while the settings hold millimetres. Two margins of 150 exceed
    // the 200 mm sheet, so no grid area is left.
    s.grid.setCurrentGridOffsetHorizontal(15.0, 15.0); // centimetres
    EXPECT_EQ(s.grid.getSettings().marginLeft, 150.0);
    s.render();
    s.grid.drawGridFrame(s.engine, s.view(), s.page);
    EXPECT_TRUE(s.engine.drawsOf(RecordingRenderingEngine::Lines).empty());
    s.grid.drawBlankPointArea(s.engine, s.view(), s.page);
    const auto strips = s.engine.drawsOf(RecordingRenderingEngine::Triangles);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0].count, 8);
    EXPECT_EQ(strips[0].color(0), QColor(Qt::white));
}

TEST(DocumentGrid, ExternalHeightsLieOnWholeMultiplesOfTheSpacing)
{
    struct Case {
        const char* name;
        double z0;
        double marginDown;
        QStringList first;
    };
    // The first line is the first multiple of 10 at or above the bottom margin. With z0 = 103.7
    // and a margin of 10 mm, the margin lies at 103.7 + 10 * 0.5 = 108.7, so lines start at 110.
    // With z0 = -3 and no margin they start at 0.
    const Case cases[] = {
        {"above zero", 103.7, 10.0, {"110.0", "120.0", "130.0"}},
        {"below zero", -3.0, 0.0, {"0.0", "10.0", "20.0"}},
    };
    for (const Case& c : cases) {
        GridStage s;
        // Looks along y with z pointing up, so real heights run up the page.
        s.camera.setCamera(CVector3d(50, -100, 50), CVector3d(0, 1, 0), CVector3d(0, 0, 1));
        s.grid.setGridType(ExternalCoords);
        s.grid.setCurrentGridOffsetVertical(1.0, c.marginDown / 10.0);
        // The key is the view id that GridStage::view() uses.
        s.page.originToView[1] = QSharedPointer<CVector3d>::create(0, 0, c.z0);
        s.render();
        const QStringList labels = s.labels();
        const int vertical = 10;
        ASSERT_GT(labels.size(), vertical + 3) << c.name;
        EXPECT_EQ(labels.mid(vertical, 3), c.first) << c.name;
        const auto lines = s.engine.drawsOf(RecordingRenderingEngine::Lines);
        ASSERT_EQ(lines.size(), 2u);
        // The first line's page height: its true height's distance above the bottom margin.
        const double firstHeight = c.first[0].toDouble();
        // In the first case (110 - 103.7) / 0.5 = 12.6 mm up the page, in the second 3 / 0.5 = 6
        // mm.
        EXPECT_NEAR(lines[1].y(0), (firstHeight - c.z0) / 0.5, 1e-4) << c.name;
    }
    // Global origin heights are added to the labels.
    GridStage s;
    s.camera.setCamera(CVector3d(50, -100, 50), CVector3d(0, 1, 0), CVector3d(0, 0, 1));
    s.grid.setGridType(ExternalCoords);
    s.coords.origin = CVector3d(0, 0, 1000);
    s.page.originToView[1] = QSharedPointer<CVector3d>::create(0, 0, 103.7);
    s.render();
    EXPECT_EQ(s.labels().value(10), QString("1 110.0"));
}

TEST(DocumentGrid, MaskStateChangesOnlyByReadingAndTheFontPointSizeIsStoredWhole)
{
    QTemporaryDir dir;
    QSettings qs(dir.filePath("g.ini"), QSettings::IniFormat);
    GridStage s;
    // The setter leaves the state at true; below, reading a group is what changes it.
    s.grid.setPointMaskState(false);
    EXPECT_TRUE(s.grid.getPointMaskState());
    QFont font;
    font.setPointSizeF(10.5);
    s.grid.setGridFont(font);
    // The fractional size is kept in the static member, while the stored font has the whole number
    // 10.
    EXPECT_EQ(DocumentGridManagerImplementation::standardGridFontSize, 10.5);
    s.grid.writeToSettings(qs);
    EXPECT_EQ(qs.value("DocumentGrid/textFont").value<QFont>().pointSize(), 10);
    EXPECT_TRUE(qs.value("DocumentGrid/pointMaskState").toBool());

    // A missing key reads as false, and with the mask off neither the strips nor the frame are
    // drawn.
    qs.remove("DocumentGrid/pointMaskState");
    GridStage other;
    QList<GridSettings> announced;
    QObject::connect(&other.grid, &DocumentGridManager::gridSettingsChanged,
                     [&](const GridSettings& g) { announced << g; });
    other.grid.readFromSettings(qs);
    EXPECT_EQ(DocumentGridManagerImplementation::standardGridFontSize, 10.5);
    EXPECT_FALSE(other.grid.getPointMaskState());
    EXPECT_EQ(announced.size(), 1);
    other.grid.drawBlankPointArea(other.engine, other.view(), other.page);
    other.grid.drawGridFrame(other.engine, other.view(), other.page);
    EXPECT_TRUE(other.engine.draws.empty());
    // Puts the shared size back; the next test expects 10 points and would fail in the same
    // process otherwise.
    DocumentGridManagerImplementation::standardGridFontSize = 10.0;
}

TEST(DocumentGrid, LabelFontNeverGrowsBeyondItsSizeAtTwoMillimetrePixels)
{
    GridStage s;
    // Pixels of 0.0001 are far below the limit of 0.002, so the font is sized as if they were
    // 0.002: 3.528 mm * 0.5 / 0.002 gives 882 pixels instead of 17639. The size in millimetres
    // stays unchanged.
    const DocView tiny(1, s.camera, 400, 300, 0.0001);
    s.grid.render(s.engine, tiny, s.page);
    ASSERT_FALSE(s.engine.texts.isEmpty());
    EXPECT_EQ(s.engine.texts[0].font.pixelSize(), qRound(10 * 25.4 / 72 * 0.5 / 0.002));
    EXPECT_NEAR(s.engine.texts[0].mmFontSize, 10 * 25.4 / 72, 1e-5);
}
