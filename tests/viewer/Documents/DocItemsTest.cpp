/*
 * Checks how the items of a document are created, drawn, hit, edited and stored. An ItemStage
 * supplies an orthographic camera, shared settings and an origin; an item is passed through add,
 * given its geometry and rendered into a RecordingRenderingEngine, whose draws, texts and matrices
 * are then compared with numbers worked out by hand. Distances in pixels become scene units
 * through the view's pixel size. The recording accumulates, so clearRecord has to come between two
 * renders when the second is read from index 0.
 */
#include "DocumentTestSupport.h"

#include "Documents/DocItems/AltitudePoint.h"
#include "Documents/DocItems/Angle.h"
#include "Documents/DocItems/DocItemsFactory.h"
#include "Documents/DocItems/DocText.h"
#include "Documents/DocItems/Length.h"
#include "Documents/DocItems/Line.h"

#include <QFontMetrics>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>

namespace {
// A top view of the box 0..100 in 400 x 300 pixels, and items attached to settings of their own.
struct ItemStage {
    ItemStage()
    {
        camera.setProjection(CAMERA_PROJECTION_ORTHO);
        camera.zoomBoundingBox(SDoubleBBox{0, 0, 0, 100, 100, 10}, 400, 300);
    }
    // Built anew on each call from the current camera; another id gives the same picture seen as a
    // different view, which is how the tests check that items stay out of foreign views.
    DocView view(int id = 1) const { return DocView(id, camera, 400, 300, camera.calculatePixelSize(400, 300)); }
    // The item gets pointers to the stage's own settings and coords, so a test can change
    // s.settings or s.coords after this call and the next render follows. The stage has to outlive
    // the item's use of them.
    template <class T> QSharedPointer<T> add(QSharedPointer<T> item)
    {
        item->setDefaultSettings(&settings);
        item->setCoords(&coords);
        return item;
    }
    QPoint pixel(const CVector3d& p) const { return view().project(p); }
    double pixelSize() const { return view().pixelSize; }

    Camera camera;
    ItemsSettings settings;
    OriginCoords coords;
    RecordingRenderingEngine engine;
};

// The least a concrete item needs, so that the base class can be tested alone. The using
// declarations make the listed base members callable from the tests.
class ProbeItem : public DocItem {
public:
    ProbeItem() : DocItem(1) {}
    void render(RenderingEngine&, const DocView&, bool) const override {}
    bool checkHit(const CVector3d&, const DocView&) const override { return false; }
    QString typeName() const override { return {}; }
    using DocItem::getLineColor;
    using DocItem::getLineWidth;
    using DocItem::markerScale;
};

// Length of the matrix's first column, which is the scale along the local x axis whatever the
// rotation. The sign is lost: a column of (-1/7, 0, 0) gives 1/7, so a turned frame has to be
// checked by its elements.
double frameScale(const std::array<double, 16>& m)
{
    return std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
}
} // namespace

TEST(DocItemsFactory, CreatesTheSixStoredKindsByExactName)
{
    // The prefix "class " is part of the name, and typeName must give back the very string the
    // factory accepts, or a stored item could not be created again.
    for (const char* name : {"class DocText", "class AltitudePoint", "class Angle", "class Length", "class Line",
                             "class DottedLine"}) {
        const DocItemPtr item = DocItemsFactory::create(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        EXPECT_EQ(item->typeName(), QString::fromLatin1(name));
        EXPECT_EQ(item->viewId(), 1);
    }
    // Matching is case-sensitive, and an unknown or empty name gives a null pointer, which callers
    // have to check for.
    for (const char* name : {"DocText", "class doctext", "CLASS LINE", "class Polygon", ""})
        EXPECT_FALSE(DocItemsFactory::create(QString::fromLatin1(name))) << name;
}

TEST(DocItem, LineWidthColourAndVisibility)
{
    ItemStage s;
    ProbeItem item;
    EXPECT_FALSE(item.isVisibleForView(1)); // not added to a document
    EXPECT_EQ(item.getLineWidth(s.view(), false), 0.0);

    item.setDefaultSettings(&s.settings);
    EXPECT_TRUE(item.isVisibleForView(1));
    EXPECT_FALSE(item.isVisibleForView(2));
    // The default lineWidth of 0 still gives a visible line of width 1, with either flag.
    EXPECT_EQ(item.getLineWidth(s.view(), false), 1.0);
    EXPECT_EQ(item.getLineWidth(s.view(), true), 1.0);
    // With the flag true the expected width is a fixed 11.811; with false it depends on the view,
    // half of 0.5 divided by the pixel size.
    s.settings.lineWidth = 0.5;
    EXPECT_NEAR(item.getLineWidth(s.view(), true), 11.811, 0.001);
    EXPECT_NEAR(item.getLineWidth(s.view(), false), 0.5 * 0.5 / s.pixelSize(), 1e-9);
    EXPECT_NEAR(item.markerScale(), 0.5 * 0.5 * 7.0 / 3.0, 1e-12);
    // The formula would give 0.4 * 0.5 * 7 / 3 = 0.467 here, but the scale does not fall below
    // 0.5; at width 0.5 it was 0.583.
    s.settings.lineWidth = 0.4;
    EXPECT_EQ(item.markerScale(), 0.5);

    ItemsSettings own;
    own.highlightColor = QColor(1, 2, 3);
    item.setCustomSettings(own);
    // While custom settings are enabled the highlight colour comes from them; once disabled it
    // comes from the stage's settings again, with the highlight still on.
    item.enableCustomSettings();
    item.setHighlight(true);
    EXPECT_EQ(item.getLineColor(), QColor(1, 2, 3));
    item.disableCustomSettings();
    EXPECT_EQ(item.getLineColor(), QColor(0, 255, 0));
    item.setHighlight(false);
    EXPECT_EQ(item.getLineColor(), QColor(Qt::black));
    item.setVisibility(false);
    EXPECT_FALSE(item.isVisibleForView(1));
}

TEST(DocItem, PointToSegmentDistanceInTheCameraPlane)
{
    struct Case {
        const char* name;
        CVector3d a, b, p;
        double distance;
    };
    // The foot of the perpendicular is held within the segment, so beyond an end the distance runs
    // to that end: from (13, 4) to (10, 0) it is the 3-4-5 triangle's 5. Coinciding ends have no
    // direction and must count as a point instead of dividing by a zero length.
    const Case cases[] = {
        {"beside the middle", {0, 0, 0}, {10, 0, 0}, {5, 3, 0}, 3.0},
        {"beyond the end", {0, 0, 0}, {10, 0, 0}, {13, 4, 0}, 5.0},
        {"before the start", {0, 0, 0}, {10, 0, 0}, {-3, -4, 0}, 5.0},
        {"coinciding ends", {2, 2, 0}, {2, 2, 0}, {5, 6, 0}, 5.0},
        {"z never counts", {0, 0, 100}, {10, 0, -50}, {5, 3, 7}, 3.0},
    };
    ProbeItem item;
    for (const Case& c : cases)
        EXPECT_NEAR(item.calculateLinePointDistance(c.a, c.b, c.p), c.distance, 1e-12) << c.name;
}

TEST(DocItem, CommonKeysRoundTripAndAMissingCustomFlagReadsFalse)
{
    QTemporaryDir dir;
    QSettings qs(dir.filePath("i.ini"), QSettings::IniFormat);
    DocText text(3);
    text.setVisibility(false);
    ItemsSettings own;
    own.lineColor = QColor(10, 20, 30);
    text.setCustomSettings(own);
    text.enableCustomSettings();
    text.setText("Hello");
    text.setPosition({1, 2, 3});
    qs.beginGroup("t");
    text.writeToSettings(qs);
    qs.endGroup();
    // This group holds just the two common keys, so the custom flag and the text are missing when
    // it is read.
    qs.setValue("u/idView", 2);
    qs.setValue("u/isVisible", true);

    // Starts with view 1, so the 3 expected below can have come only from the stored group.
    DocText read(1);
    qs.beginGroup("t");
    read.readFromSettings(qs);
    qs.endGroup();
    EXPECT_EQ(read.viewId(), 3);
    EXPECT_FALSE(read.visible());
    EXPECT_TRUE(read.hasCustomSettings());
    EXPECT_EQ(read.getSettings().lineColor, QColor(10, 20, 30));
    EXPECT_EQ(read.getText(), QString("Hello"));
    EXPECT_EQ(read.getPosition(), CVector3d(1, 2, 3));

    DocText bare(1);
    qs.beginGroup("u");
    bare.readFromSettings(qs);
    qs.endGroup();
    EXPECT_FALSE(bare.hasCustomSettings());
    EXPECT_EQ(bare.getText(), QString());
}

TEST(AltitudePoint, RightAfterEditTheLabelSitsThreePixelsAboveThePoint)
{
    ItemStage s;
    // The origin's height is added to the point's: 1000 + 234.5 is printed as "1 234.50 m", with a
    // space between the thousands.
    s.coords.origin = CVector3d(0, 0, 1000.0);
    auto item = s.add(QSharedPointer<AltitudePoint>::create(1));
    item->edit({50, 50, 234.5});
    item->render(s.engine, s.view());
    ASSERT_EQ(s.engine.texts.size(), 1);
    const TextToPrint& label = s.engine.texts[0];
    EXPECT_EQ(label.text, QString("1 234.50 m"));
    // Pixel y counts upwards here, so + 3 lies above the point.
    EXPECT_EQ(QPoint(label.x, label.y), s.pixel({50, 50, 234.5}) + QPoint(0, 3));
    EXPECT_EQ(label.alignment, TextToPrint::LeftBottom);
    const auto lines = s.engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_EQ(lines.size(), 1u);
    // Count is in lines, not vertices: vertices 0 and 1 are the leader, 2 and 3 the underline.
    EXPECT_EQ(lines[0].count, 2);
    // Leader and underline start at the anchor; the leader has no length yet.
    EXPECT_EQ(lines[0].x(0), lines[0].x(1));
    EXPECT_EQ(lines[0].y(0), lines[0].y(1));
    EXPECT_EQ(s.engine.drawsOf(RecordingRenderingEngine::Triangles).size(), 1u);
    EXPECT_EQ(s.engine.lineWidth, 1.0f);

    s.engine.clearRecord();
    s.coords.origin = CVector3d();
    // Without an origin the height stands alone, and 112.346 is rounded to the two default
    // decimals.
    item->edit({0, 0, 112.346});
    item->render(s.engine, s.view());
    EXPECT_EQ(s.engine.texts[0].text, QString("112.35 m"));

    s.engine.clearRecord();
    item->setText("Peak");
    item->render(s.engine, s.view());
    EXPECT_EQ(s.engine.texts[0].text, QString("Peak")); // no unit added
}

TEST(AltitudePoint, LeaderCornerAndLabelSideFollowThePointer)
{
    ItemStage s;
    auto item = s.add(QSharedPointer<AltitudePoint>::create(1));
    item->edit({50, 50, 0});
    // Height of an equilateral triangle with side 1. At scale 0.5 the upper corners lie 0.25 to
    // either side of the tip and 0.433 above it.
    const double k = std::sqrt(3.0) / 2.0;
    // As far from both upper corners, nearer to them than to the tip: the right one.
    item->editText({50, 60, 0}, s.view());
    EXPECT_NEAR(item->triangleCorner.m_X, 50.25, 1e-9);
    EXPECT_NEAR(item->triangleCorner.m_Y, 50 + 0.5 * k, 1e-9);
    EXPECT_EQ(item->textMode, TextToPrint::LeftBottom);

    // Right of the corner: the label starts at the pointer.
    item->editText({70, 52, 0}, s.view());
    EXPECT_EQ(item->textMode, TextToPrint::LeftBottom);
    EXPECT_EQ(item->insertionPointText, CVector3d(70, 52, 0));

    // Left of it: the label ends at the pointer moved right by the width of " m".
    item->editText({30, 52, 0}, s.view());
    EXPECT_EQ(item->textMode, TextToPrint::RightBottom);
    // The text width is in pixels; multiplied by the pixel size it becomes the scene distance by
    // which the label's end is shifted.
    const double e = QFontMetrics(QFont()).horizontalAdvance(" m") * s.pixelSize();
    EXPECT_NEAR(item->insertionPointText.m_X, 30 + e, 1e-9);
    EXPECT_NEAR(item->triangleCorner.m_X, 49.75, 1e-9);
}

TEST(AltitudePoint, TriangleGrowsWithWideLines)
{
    ItemStage s;
    auto item = s.add(QSharedPointer<AltitudePoint>::create(1));
    item->edit({50, 50, 0});
    s.settings.lineWidth = 0.5;
    item->render(s.engine, s.view());
    // Just the triangle is drawn in a local frame, so its matrix is the single one recorded and
    // carries the marker scale.
    ASSERT_EQ(s.engine.localMatrices.size(), 1u);
    EXPECT_NEAR(frameScale(s.engine.localMatrices[0]), 0.5 * 0.5 * 7 / 3, 1e-9);
    s.engine.clearRecord();
    s.settings.lineWidth = 0.4;
    item->render(s.engine, s.view());
    EXPECT_NEAR(frameScale(s.engine.localMatrices[0]), 0.5, 1e-9);
}

TEST(DocText, HiddenOrOtherViewIsNeitherDrawnNorHitAndNarrowLabelsAreTenPixelsWide)
{
    ItemStage s;
    auto text = s.add(QSharedPointer<DocText>::create(1));
    text->setPosition({50, 50, 0});
    // An empty text is still handed to the engine, so the label keeps an anchor and can be hit.
    text->render(s.engine, s.view());
    ASSERT_EQ(s.engine.texts.size(), 1);
    EXPECT_EQ(s.engine.texts[0].alignment, TextToPrint::CenterBottom);
    EXPECT_EQ(s.engine.texts[0].text, QString());

    // An empty label: a box 10 pixels wide, one font height high, centred above the anchor.
    const QFontMetrics metrics(s.settings.textFont);
    const double px = s.pixelSize();
    const QPoint anchor = s.pixel({50, 50, 0});
    // Turns a pixel offset from the anchor into a scene point: into camera space, add the offset
    // there, and back. The added 0.5 aims at the middle of a pixel, so rounding cannot tip the
    // point into its neighbour.
    const auto at = [&](int dx, int dy) {
        return s.view().camera->getCameraToGlobal()
            * (s.view().camera->getGlobalToCamera() * CVector3d(50, 50, 0)
               + CVector3d((dx + 0.5) * px, (dy + 0.5) * px, 0));
    };
    EXPECT_EQ(text->prepareTextToPrint(s.view()).x, anchor.x());
    // Ten pixels centred on the anchor reach 5 to each side, so offsets of 4 and -4 hit and 8
    // misses. Upwards the box ends at the font height; below the anchor it does not reach -3.
    EXPECT_TRUE(text->checkHit(at(4, 1), s.view()));
    EXPECT_TRUE(text->checkHit(at(-4, metrics.height() - 1), s.view()));
    EXPECT_FALSE(text->checkHit(at(8, 1), s.view()));
    EXPECT_FALSE(text->checkHit(at(0, -3), s.view()));

    EXPECT_FALSE(text->checkHit(at(1, 1), s.view(2)));
    text->setVisibility(false);
    EXPECT_FALSE(text->checkHit(at(1, 1), s.view()));
    s.engine.clearRecord();
    text->render(s.engine, s.view());
    EXPECT_TRUE(s.engine.texts.isEmpty());
}

TEST(Line, NeedsTwoVerticesAndEditsNothingWhenEmpty)
{
    ItemStage s;
    auto line = s.add(QSharedPointer<Line>::create(1));
    // Both calls have to tolerate an empty list, where there is no last vertex.
    line->editLastPoint({1, 1, 1});
    line->removeLastPoint();
    EXPECT_TRUE(line->points.isEmpty());
    line->addPoint({10, 10, 0});
    line->render(s.engine, s.view());
    EXPECT_TRUE(s.engine.draws.empty());
    EXPECT_FALSE(line->checkHit({10, 10, 0}, s.view()));

    // The new vertex starts on top of the previous one and is then moved, leaving (10, 10), (60,
    // 10) and, after the next call, (60, 60): three vertices, two segments.
    line->addPoint({10, 10, 0});
    line->editLastPoint({60, 10, 0});
    line->addPoint({60, 60, 0});
    line->render(s.engine, s.view());
    ASSERT_EQ(s.engine.draws.size(), 1u);
    EXPECT_EQ(s.engine.draws[0].count, 2);
    // The hit tolerance is in pixels, not scene units: 5 pixels beside the line is a hit, 30 is
    // not.
    EXPECT_TRUE(line->checkHit({30, 10 + 5 * s.pixelSize(), 0}, s.view()));
    EXPECT_FALSE(line->checkHit({30, 10 + 30 * s.pixelSize(), 0}, s.view()));
    // Geometry is not hit through another view or while hidden.
    EXPECT_FALSE(line->checkHit({30, 10, 0}, s.view(2)));
    line->setVisibility(false);
    EXPECT_FALSE(line->checkHit({30, 10, 0}, s.view()));
}

TEST(DottedLine, DashesOfOneUnitRestartAtEveryVertex)
{
    struct Case {
        const char* name;
        QList<CVector3d> vertices;
        QList<CVector3d> dashes;
    };
    // Points are taken in pairs, one pair for each dash, with a gap of one unit between dashes.
    // Four units give 0 to 1, 2 to 3 and a last dash of no length at 4; half a unit gives one dash
    // cut short at 0.5. At a vertex the pattern starts again with a dash, hence (3, 0) twice in
    // the third case.
    const Case cases[] = {
        {"four units", {{0, 0, 0}, {4, 0, 0}}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {4, 0, 0}}},
        {"half a unit", {{0, 0, 0}, {0.5, 0, 0}}, {{0, 0, 0}, {0.5, 0, 0}}},
        {"two segments of three",
         {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}},
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 0, 0}, {3, 1, 0}, {3, 2, 0}, {3, 3, 0}}},
        {"no length", {{1, 1, 0}, {1, 1, 0}}, {{1, 1, 0}, {1, 1, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DottedLine::dashes(c.vertices), c.dashes) << c.name;

    ItemStage s;
    auto line = s.add(QSharedPointer<DottedLine>::create(1));
    line->addPoint({0, 0, 0});
    line->addPoint({4, 0, 0});
    line->render(s.engine, s.view());
    ASSERT_EQ(s.engine.draws.size(), 1u);
    // The six points of the four-unit case make three lines.
    EXPECT_EQ(s.engine.draws[0].count, 3);
}

TEST(Length, LabelSitsTenPixelsAboveTheMiddleAndReadsUpright)
{
    ItemStage s;
    auto length = s.add(QSharedPointer<Length>::create(1));
    struct Case {
        const char* name;
        CVector3d a, b;
        QPoint offset;
        double rotation;
    };
    // Drawing a line in the opposite direction must not turn its label over, so each pair of
    // directions shares offset and rotation. For vertical lines "above" means 10 pixels to the
    // left, with the text turned by 270 degrees.
    const Case cases[] = {
        {"to the right", {20, 50, 0}, {80, 50, 0}, {0, 10}, 0.0},
        {"to the left", {80, 50, 0}, {20, 50, 0}, {0, 10}, 0.0},
        {"straight up", {50, 20, 0}, {50, 80, 0}, {-10, 0}, 270.0},
        {"straight down", {50, 80, 0}, {50, 20, 0}, {-10, 0}, 270.0},
    };
    for (const Case& c : cases) {
        length->edit(c.a, c.b);
        const TextToPrint label = length->prepareTextToPrint(s.view());
        const QPoint p1 = s.pixel(c.a), p2 = s.pixel(c.b);
        // The offset is added before the cast, so a half pixel from the mean is cut off after the
        // shift and not before it.
        const QPoint mid(int((p1.x() + p2.x()) / 2.0 + c.offset.x()), int((p1.y() + p2.y()) / 2.0 + c.offset.y()));
        EXPECT_EQ(QPoint(label.x, label.y), mid) << c.name;
        // Brings equal angles to one form: -90 becomes 270, and 360 becomes 0.
        EXPECT_NEAR(std::fmod(label.rotation + 360.0, 360.0), c.rotation, 1e-9) << c.name;
        EXPECT_EQ(label.text, QString("60.00 m")) << c.name;
        EXPECT_EQ(label.alignment, TextToPrint::CenterBottom);
    }
}

TEST(Length, ShortLinesShrinkTheirArrowheadsAndCoincidingEndsDrawNone)
{
    ItemStage s;
    auto length = s.add(QSharedPointer<Length>::create(1));
    // The line is 1 unit long, so the heads are scaled to 1/7 to fit on it.
    length->edit({10, 10, 0}, {11, 10, 0});
    length->render(s.engine, s.view());
    ASSERT_EQ(s.engine.localMatrices.size(), 2u);
    EXPECT_NEAR(frameScale(s.engine.localMatrices[0]), 1.0 / 7.0, 1e-9);
    EXPECT_NEAR(s.engine.localMatrices[0][12], 10.0, 1e-9); // first head at the start
    EXPECT_NEAR(s.engine.localMatrices[1][12], 11.0, 1e-9); // second at the end, turned back
    EXPECT_NEAR(s.engine.localMatrices[1][0], -1.0 / 7.0, 1e-9);
    EXPECT_EQ(s.engine.drawsOf(RecordingRenderingEngine::Triangles).size(), 2u);
    EXPECT_EQ(s.engine.drawsOf(RecordingRenderingEngine::Lines).size(), 3u);

    s.engine.clearRecord();
    // Without a direction there is nothing to turn an arrowhead by, so none is drawn; the label is
    // kept, unrotated.
    length->edit({10, 10, 0}, {10, 10, 0});
    length->render(s.engine, s.view());
    EXPECT_TRUE(s.engine.localMatrices.empty());
    ASSERT_EQ(s.engine.texts.size(), 1);
    EXPECT_EQ(s.engine.texts[0].rotation, 0.0);
    EXPECT_EQ(s.engine.texts[0].text, QString("0.00 m"));
}

TEST(Length, MovingAsideKeepsTheLineParallelAndFlipsWithTheSide)
{
    ItemStage s;
    auto length = s.add(QSharedPointer<Length>::create(1));
    length->edit({20, 50, 0}, {80, 50, 0});
    // The line is shifted until it passes through the pointer, and just the part across the line
    // counts: the pointer's x of 40 leaves the ends at 20 and 80.
    length->moveLenght({40, 60, 0}, s.view());
    EXPECT_NEAR(length->startPoint.m_Y, 60.0, 1e-9);
    EXPECT_NEAR(length->endPoint.m_Y, 60.0, 1e-9);
    EXPECT_NEAR(length->startPoint.m_X, 20.0, 1e-9);
    length->moveLenght({40, 45, 0}, s.view());
    EXPECT_NEAR(length->startPoint.m_Y, 45.0, 1e-9);
    // Back to the starting height after a move to each side; the end's x must not have drifted.
    length->moveLenght({40, 50, 0}, s.view());
    EXPECT_NEAR(length->startPoint.m_Y, 50.0, 1e-9);
    EXPECT_NEAR(length->endPoint.m_X, 80.0, 1e-9);

    // The geometry is hit near the dimension line, not through another view.
    EXPECT_TRUE(length->checkHit({30, 50 + 3 * s.pixelSize(), 0}, s.view()));
    EXPECT_FALSE(length->checkHit({30, 50, 0}, s.view(2)));
    length->setVisibility(false);
    EXPECT_FALSE(length->checkHit({30, 50, 0}, s.view()));
}
