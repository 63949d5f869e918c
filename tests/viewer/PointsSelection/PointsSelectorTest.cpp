/*
 * Checks how a rectangle drawn in a view becomes a set of kept points per cloud, and then checks
 * the containers and the point filter on their own. The fixture puts fake clouds into view 1 of a
 * fake context; a selector reads them through the area, the clipping planes and the filter, and
 * returns one selection per file name. The filter is shared state: a selection can narrow its
 * classes, so tests that select again set them anew. The remaining tests need no view and fill
 * selections or point buffers directly.
 */
#include "../FunctionStack/ToolTestSupport.h"
#include "FakeSelectionProvider.h"
#include "PointsSelection/PointsSelector.h"
#include "PointsSelection/RectArea.h"

#include <gtest/gtest.h>

namespace {
// View 1 of the stage looks straight down: camera x, y follow global x, y.
class Selection : public ::testing::Test {
protected:
    // The filter starts out wider than the view: it asks for class 9, which is not among the cloud
    // classes shown. Tests about classes build on that difference.
    Selection()
    {
        view().camera.setCamera(CVector3d(0, 0, 100), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
        view().options.setCloudClasses({2, 5, 6});
        filter.setMode(PointsChange::Normal);
        filter.setClasses({2, 5, 6, 9});
    }
    FakeView& view() { return context.view(1); }
    // In a point, the first three numbers are the coordinates, the fourth is the class and the
    // last is the id. The view and the caller share the returned provider, so a test can still
    // change its settings before selecting and read its log afterwards.
    QSharedPointer<FakeSelectionProvider> addCloud(const QString& name, std::vector<SelectionPoint> points)
    {
        auto provider = QSharedPointer<FakeSelectionProvider>::create(
            name, std::move(points), SVector3d{context.origin.m_X, context.origin.m_Y, context.origin.m_Z});
        view().providers << provider;
        return provider;
    }
    // The rectangle 0..10 x 0..10 of the view.
    RectArea area() { return RectArea(CVector3d(0, 10, 0), CVector3d(10, 0, 0), view().camera, context.origin); }
    // Builds the rectangle from the view's camera on each call. The member filter is handed over
    // itself, not a copy, so its classes may be fewer after the call.
    SelectionResult select(QStringList* skipped = nullptr)
    {
        const RectArea a = area();
        return selector.select(context, 1, a, filter, skipped);
    }

    FakeContext context;
    PointsSelector selector;
    PointsChange filter;
};

// Gives an empty list for a file that is not in the result, so a check on ids alone cannot tell a
// missing file from an empty selection.
QList<unsigned int> idsOf(const SelectionResult& r, const QString& name)
{
    return r.contains(name) ? r[name]->getIds() : QList<unsigned int>();
}
} // namespace

TEST_F(Selection, KeepsPointsOfTheAreaPerFileAndSkipsCloudsOutsideBeforeReading)
{
    // Id 1 lies at x = 11, past the edge at 10. Id 2 is kept in spite of z = 80, because the
    // rectangle does not limit depth.
    auto a = addCloud("a.las", {{1, 1, 0, 2, 10, 0}, {11, 1, 0, 2, 10, 1}, {5, 5, 80, 5, 10, 2}});
    auto b = addCloud("b.las", {{9, 9, -40, 6, 10, 7}});
    auto far = addCloud("far.las", {{50, 50, 0, 2, 10, 0}});
    const SelectionResult r = select();
    EXPECT_EQ(r.keys(), QStringList({"a.las", "b.las"}));
    EXPECT_EQ(idsOf(r, "a.las"), QList<unsigned int>({0, 2}));
    EXPECT_EQ(idsOf(r, "b.las"), QList<unsigned int>({7}));
    // The argument is a point id, not a position: the selection of a.las holds two points, and id
    // 2 is the second of them.
    EXPECT_EQ(*r["a.las"]->getClass(2), 5);
    EXPECT_FLOAT_EQ(r["a.las"]->getCoords(2)[2], 80.0f);
    // The cloud outside the area was never reset nor read; the others were culled by the area.
    EXPECT_EQ(far->log()->resets, 0);
    EXPECT_EQ(far->log()->reads, 0);
    EXPECT_EQ(a->log()->resets, 1);
    // One plane for each side of the rectangle; no section or clipping box adds more here.
    EXPECT_EQ(a->log()->lastPlanes.size(), 4u);
    EXPECT_EQ(selector.lastExamined(), 3); // the culled pass delivered the three points of a and b
}

TEST_F(Selection, NarrowsTheClassesToThoseTheViewShows)
{
    addCloud("a.las", {{1, 1, 0, 2, 0, 0}, {2, 2, 0, 9, 0, 1}, {3, 3, 0, 7, 0, 2}});
    // Class 9 is asked for but not shown; 7 is neither.
    EXPECT_EQ(idsOf(select(), "a.las"), QList<unsigned int>({0}));
    // The selection has written the narrowed set back into the filter: {2, 5, 6, 9} asked for and
    // {2, 5, 6} shown leave {2, 5, 6}.
    EXPECT_EQ(filter.getClasses(), QSet<quint16>({2, 5, 6}));

    // Models count only while they are drawn.
    view().options.setModelClasses({9});
    filter.setClasses({2, 9});
    EXPECT_EQ(idsOf(select(), "a.las"), QList<unsigned int>({0}));
    view().options.setModelDisplayMode(EDM_CLASS);
    // Needed again because the previous selection took class 9 out of the filter; without this
    // line point 1 would stay out even with models drawn.
    filter.setClasses({2, 9});
    EXPECT_EQ(idsOf(select(), "a.las"), QList<unsigned int>({0, 1}));

    // Neither drawn: nothing but with the mode Undefined.
    view().options.setCloudDisplayMode(EDM_NONE);
    view().options.setModelDisplayMode(EDM_NONE);
    filter.setClasses({2, 9});
    EXPECT_TRUE(select().isEmpty());
    filter.setMode(PointsChange::Undefined);
    // Point 2 has class 7, which was never asked for or shown, so in this mode classes do not
    // limit the selection.
    EXPECT_EQ(idsOf(select(), "a.las"), QList<unsigned int>({0, 1, 2}));
}

TEST_F(Selection, SectionAndClippingBoxPlanesClipWhereTheyApply)
{
    addCloud("a.las", {{1, 1, 0, 2, 0, 0}, {6, 1, 0, 2, 0, 1}});
    // A slab x <= 5, relative to the origin and absolute.
    const CPlane global(CVector3d(5, 0, 0), CVector3d(-1, 0, 0));
    // The same cut shifted by the origin. The plane lists with Global in their name take the form
    // relative to the origin, the others take the absolute one. The normal points towards the kept
    // side, so x = 1 stays and x = 6 goes.
    const CPlane external(CVector3d(5, 0, 0) + context.origin, CVector3d(-1, 0, 0));
    struct Case {
        const char* name;
        int sectionView;
        int profileView;
        bool box;
        QList<unsigned int> ids;
    };
    const Case cases[] = {
        {"no clipping", -1, -1, false, {0, 1}},
        {"section shown in the view", 1, -1, false, {0}},
        {"section shown in another view", 2, -1, false, {0, 1}},
        {"clipping box", -1, -1, true, {0}},
        {"the view shows the profile: no section planes", 1, 1, false, {0, 1}},
        {"the profile view keeps its clipping box", 1, 1, true, {0}},
    };
    for (const Case& c : cases) {
        // Starts each case without planes. Otherwise the box of the "clipping box" case would
        // still cut point 1 in the next case, which expects both points.
        context.sections = FakeCrossSections();
        context.sections.sectionView = c.sectionView;
        // Section planes are supplied in every case, so only the view numbers decide whether they
        // take effect.
        context.sections.sectionPlanes[1] = {external};
        context.sections.sectionPlanesGlobal[1] = {global};
        if (c.box) {
            context.sections.boxPlanes[1] = {external};
            context.sections.boxPlanesGlobal[1] = {global};
        }
        context.profiler.viewId = c.profileView;
        EXPECT_EQ(idsOf(select(), "a.las"), c.ids) << c.name;
    }
}

TEST_F(Selection, CloudsWithoutPointIdsAreNamedAndLeftOut)
{
    auto ascii = addCloud("a.txt", {{1, 1, 0, 2, 0, 0}});
    ascii->withIds = false;
    addCloud("b.las", {{1, 1, 0, 2, 0, 4}});
    QStringList skipped;
    const SelectionResult r = select(&skipped);
    EXPECT_EQ(r.keys(), QStringList({"b.las"}));
    EXPECT_EQ(skipped, QStringList({"a.txt"}));
}

TEST_F(Selection, ReadsInPortionsAndKeepsEachPointOnce)
{
    std::vector<SelectionPoint> points;
    // Ids run 0, 1, 2, 3 and then repeat, while x runs from 0 to 9, so all ten points lie in the
    // area but only four ids are distinct.
    for (unsigned i = 0; i < 10; ++i)
        points.push_back({float(i), 1, 0, 2, 0, i % 4});
    auto a = addCloud("a.las", points);
    // Ten points in portions of three take four filled reads, the last with a single point, and a
    // fifth read that finds nothing more.
    a->portion = 3;
    const SelectionResult r = select();
    EXPECT_EQ(a->log()->reads, 5); // 3 + 3 + 3 + 2 points, then the empty buffer
    EXPECT_EQ(idsOf(r, "a.las"), QList<unsigned int>({0, 1, 2, 3}));
    // The first addition's values stay.
    EXPECT_FLOAT_EQ(r["a.las"]->getCoords(1)[0], 1.0f);
}

TEST(FileSelection, BoundingRectangleHasAMarginOfOne)
{
    FileSelection s("a.las");
    EXPECT_TRUE(s.isEmpty());
    // With no points the rectangle is all zeros; the margin is not applied around an empty
    // selection.
    const SDoubleRect empty = s.getBoundingRect();
    EXPECT_EQ(empty.m_XMin, 0.0);
    EXPECT_EQ(empty.m_YMax, 0.0);
    const float xyz[3] = {10, 20, 3};
    const SRGBA color{};
    const float intensity = 4;
    const ClassCode cls = 2;
    const unsigned id = 5;
    const bool last = true;
    s.addPoint(xyz, &color, &intensity, &cls, &id, &last);
    SDoubleRect r = s.getBoundingRect();
    EXPECT_EQ(r.m_XMin, 9.0);
    EXPECT_EQ(r.m_YMin, 19.0);
    EXPECT_EQ(r.m_XMax, 11.0);
    EXPECT_EQ(r.m_YMax, 21.0);
    const float other[3] = {-4, 30, 0};
    const unsigned id2 = 6;
    s.addPoint(other, &color, &intensity, &cls, &id2, &last);
    r = s.getBoundingRect();
    // The margin is added to the bounds of the points, not to the previous rectangle. The points
    // span x from -4 to 10, which gives -5 to 11, so the right side stays at 11 instead of growing
    // to 12.
    EXPECT_EQ(r.m_XMin, -5.0);
    EXPECT_EQ(r.m_YMax, 31.0);
    EXPECT_EQ(r.m_XMax, 11.0);
}

// Points added one by one and by places of a buffer keep their values across the blocks the
// selection grows by, and a repeated id is kept once.
TEST(FileSelection, KeepsValuesAcrossItsBlocks)
{
    const int n = 140000;
    const size_t count = n;
    std::vector<float> coords(3 * count);
    std::vector<unsigned char> colors(4 * count);
    std::vector<float> intensities(count);
    std::vector<ClassCode> classes(count);
    std::vector<unsigned int> ids(count);
    // A std::vector<bool> packs its values and has no bool array to point at, which the buffer
    // needs.
    std::unique_ptr<bool[]> lasts(new bool[count]);
    for (int i = 0; i < n; ++i) {
        coords[3 * size_t(i)] = float(i);
        coords[3 * size_t(i) + 1] = float(-i);
        coords[3 * size_t(i) + 2] = 0.5f;
        for (int c = 0; c < 4; ++c)
            colors[4 * size_t(i) + size_t(c)] = (unsigned char)(i + c);
        intensities[size_t(i)] = float(i % 1000);
        classes[size_t(i)] = ClassCode(i % 7);
        // Ids fall from n to 1, so an id mistaken for a place in the buffer or a position in the
        // selection shows up as a wrong value.
        ids[size_t(i)] = unsigned(n - i);
        lasts[size_t(i)] = i % 3 == 0;
    }
    PointsBuffer buffer(n);
    buffer.pointsCount = n;
    buffer.coords = coords.data();
    buffer.colors = colors.data();
    buffer.intensities = intensities.data();
    buffer.classes = classes.data();
    buffer.ids = ids.data();
    buffer.isLasts = lasts.get();
    // Gives 70001 places for 70000 distinct points; the repeated 0 must not add to the size.
    std::vector<int> places; // every other point, then the first again
    for (int i = 0; i < n; i += 2)
        places.push_back(i);
    places.push_back(0);

    FileSelection one("a.las"), many("a.las");
    for (const int i : places) {
        const SRGBA color(&colors[4 * size_t(i)]);
        one.addPoint(&coords[3 * size_t(i)], &color, &intensities[size_t(i)], &classes[size_t(i)], &ids[size_t(i)],
                     &lasts[size_t(i)]);
    }
    many.addPoints(buffer, places.data(), int(places.size()));
    buffer.coords = nullptr; // nothing of the buffer is kept
    for (const FileSelection* s : {&one, &many}) {
        ASSERT_EQ(s->size(), n / 2);
        for (int k = 0; k < s->size(); k += 997) {
            // Points keep the order in which they were added, so position k holds buffer place 2k.
            // For k = 997 that is place 1994, with id 138006, y = -1994, intensity 994 and class
            // 6.
            const int i = 2 * k;
            EXPECT_EQ(s->idAt(k), unsigned(n - i));
            EXPECT_EQ(s->coordsAt(k)[1], float(-i));
            // Blue is the third of the four color bytes, hence i + 2; the cast wraps it at 256
            // just as it did when the bytes were filled.
            EXPECT_EQ(s->colorAt(k)->b, (unsigned char)(i + 2));
            EXPECT_EQ(*s->intensityAt(k), float(i % 1000));
            EXPECT_EQ(*s->classAt(k), ClassCode(i % 7));
            EXPECT_EQ(*s->isLastAt(k), i % 3 == 0);
            EXPECT_EQ(*s->getClass(unsigned(n - i)), ClassCode(i % 7));
        }
        // The last place taken is n - 2, which is also its x; the margin adds 1.
        EXPECT_EQ(s->getBoundingRect().m_XMax, double(n - 2 + 1));
        EXPECT_EQ(s->getIds().size(), n / 2);
    }
}

TEST(PointsChange, CheckPoint)
{
    struct Case {
        const char* name;
        PointsChange::SelectionMode mode;
        double activeZ, offset;
        QList<float> ranges;
        ClassCode cls;
        float z, intensity;
        bool passes;
    };
    const QList<float> none;
    // Bounds in pairs: 0 to 10 and 20 to 30, with both ends of a range included. An empty list
    // sets no limit on intensity.
    const QList<float> ranges = {0, 10, 20, 30};
    // Both ActiveZ modes pass points strictly above a bound and differ in the sign of the offset:
    // with 10 and 0.5 the bound is 10.5 for ActiveZAbove and 9.5 for ActiveZBelow. Both values are
    // exact as floats, so the cases on the bound really test equality. The last case passes on
    // height but fails on intensity, since every condition has to hold.
    const Case cases[] = {
        {"class not taking part", PointsChange::Normal, 0, 0, none, 3, 0, 0, false},
        {"normal", PointsChange::Normal, 0, 0, none, 2, -100, 0, true},
        {"above: on the bound", PointsChange::ActiveZAbove, 10, 0.5, none, 2, 10.5f, 0, false},
        {"above: over the bound", PointsChange::ActiveZAbove, 10, 0.5, none, 2, 10.51f, 0, true},
        {"below: on the lowered bound", PointsChange::ActiveZBelow, 10, 0.5, none, 2, 9.5f, 0, false},
        {"below: over the lowered bound", PointsChange::ActiveZBelow, 10, 0.5, none, 2, 9.6f, 0, true},
        {"below: far above", PointsChange::ActiveZBelow, 10, 0.5, none, 2, 100, 0, true},
        {"above with a negative offset", PointsChange::ActiveZAbove, 10, -0.5, none, 2, 9.6f, 0, true},
        {"range start", PointsChange::Normal, 0, 0, ranges, 2, 0, 0, true},
        {"range end", PointsChange::Normal, 0, 0, ranges, 2, 0, 10, true},
        {"second range", PointsChange::Normal, 0, 0, ranges, 2, 0, 20, true},
        {"between ranges", PointsChange::Normal, 0, 0, ranges, 2, 0, 15, false},
        {"past the ranges", PointsChange::Normal, 0, 0, ranges, 2, 0, 31, false},
        {"ActiveZ and ranges", PointsChange::ActiveZAbove, 10, 0, ranges, 2, 11, 31, false},
    };
    for (const Case& c : cases) {
        PointsChange change;
        change.setMode(c.mode);
        change.setClasses({2, 5});
        change.setActiveZValue(c.activeZ);
        change.setActiveZOffset(c.offset);
        change.setIntensities(c.ranges);
        float coords[3] = {0, 0, c.z};
        float intensity = c.intensity;
        ClassCode cls = c.cls;
        PointsBuffer buffer(1);
        buffer.pointsCount = 1;
        // The buffer is given pointers to locals of this loop pass, which stay alive until the
        // check below is done.
        buffer.coords = coords;
        buffer.intensities = &intensity;
        buffer.classes = &cls;
        EXPECT_EQ(change.checkPoint(0, buffer), c.passes) << c.name;
    }
    // An empty class set lets nothing pass.
    PointsChange empty;
    // No classes are set on this object; class 2 passes in the cases above only because their set
    // names it.
    empty.setMode(PointsChange::Normal);
    float coords[3] = {0, 0, 0};
    float intensity = 0;
    ClassCode cls = 2;
    PointsBuffer buffer(1);
    buffer.coords = coords;
    buffer.intensities = &intensity;
    buffer.classes = &cls;
    EXPECT_FALSE(empty.checkPoint(0, buffer));
}
