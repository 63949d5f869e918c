#include "Settings/ListEntries.h"

#include "FakeDataFiles.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cfloat>

class ListEntriesTest : public ::testing::Test {
protected:
    FakeFileFactory factory;
    ScopedFileFactory scoped{&factory};
    ListEntries list;

    ListEntry* addCloud(const QString& path, double zBottom = 0.0)
    {
        FakeCloudData d;
        d.box = makeBox(0, 0, zBottom, 10, 10, zBottom + 5);
        factory.cloudData.insert(path, d);
        auto* e = new ListEntry(path);
        EXPECT_TRUE(list.Add(e));
        return e;
    }
    FakeCloudFile& cloud(const QString& path) { return *factory.clouds.value(path); }
};

struct SuffixCase { const char* name; const char* suffix; EntryType type; };
class ResolveType : public ::testing::TestWithParam<SuffixCase> {};
TEST_P(ResolveType, FromTableOrXyzLetters)
{
    FakeFileFactory factory;
    ScopedFileFactory scoped(&factory);
    EXPECT_EQ(ListEntry::resolveTypeByExtension(GetParam().suffix), GetParam().type);
}
INSTANTIATE_TEST_SUITE_P(All, ResolveType,
    ::testing::Values(SuffixCase{"las", "LAS", etLAS}, SuffixCase{"raster", "tif", etIMG},
                      SuffixCase{"xyzrgb", "xyzrgb", etTXT}, SuffixCase{"Zyx", "Zyx", etTXT},
                      SuffixCase{"onlyXY", "xy", etUnknown}, SuffixCase{"empty", "", etUnknown}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ListEntry, DescriptionComesFromTheTable)
{
    FakeFileFactory factory;
    ScopedFileFactory scoped(&factory);
    EXPECT_EQ(ListEntry::resolveDescriptionByExtension("KML"), "KML");
}

TEST(ListEntry, EntryWithoutCloudObjectAnswersAsWithoutData)
{
    FakeFileFactory factory;
    ScopedFileFactory scoped(&factory);
    ListEntry e("/d/scan.zfs"); // a cloud kind without a cloud object
    ASSERT_EQ(e.getType(), etZFS);
    QString err;
    EXPECT_EQ(e.ReadNativeData(err), tvError);
    EXPECT_EQ(e.ReadNativeDataFromCache(err), tvError);
    EXPECT_EQ(e.GetPointsNumber(), 0u);
    SDoubleBBox box = makeBox(1, 2, 3, 4, 5, 6);
    EXPECT_FALSE(e.GetBBox(box));
    EXPECT_EQ(box.m_XMin, 1);
    float a = 0, b = 0;
    EXPECT_FALSE(e.GetIntensityRange(&a, &b));
    EXPECT_TRUE(e.GetCurrentClasses().isEmpty());
    EXPECT_FALSE(e.hasRamCache());
    EXPECT_FALSE(e.hasChanged());
    EXPECT_FALSE(e.getDedicatedColor().isValid());
    EXPECT_EQ(e.getVisible(), VS_UNVISIBLE);
    e.setVisible(true);
    EXPECT_EQ(e.getVisible(), VS_VISIBLE); // selected flag stands in for views
}

TEST_F(ListEntriesTest, VisibleStateFollowsTheViewsTheCloudIsEnabledIn)
{
    ListEntry* e = addCloud("/d/a.las");
    EXPECT_EQ(e->getVisible(), VS_UNVISIBLE);
    e->enableView(2);
    EXPECT_EQ(e->getVisible(), VS_PARTIALLY_VISIBLE);
    e->setVisible(true);
    EXPECT_EQ(e->getVisible(), VS_VISIBLE);
    EXPECT_EQ(e->getEnabledViewsIds(), (QSet<int>{1, 2, 3, 4}));
    e->setVisible(false);
    EXPECT_EQ(e->getVisible(), VS_UNVISIBLE);
    EXPECT_FALSE(e->isSelected);
}

TEST_F(ListEntriesTest, AddOfAListedPathReopensTheListedRasterAndKeepsTheNewEntryWithTheCaller)
{
    QSignalSpy count(&list, &ListEntries::countChanged);
    auto* first = new ListEntry("/d/ortho.tif");
    ASSERT_TRUE(list.Add(first));
    const auto firstImage = factory.images.value("/d/ortho.tif");
    auto second = std::make_unique<ListEntry>("/d/ortho.tif");
    EXPECT_FALSE(list.Add(second.get()));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(count.size(), 1);
    EXPECT_EQ(firstImage->opens, 1);
    EXPECT_TRUE(list.IsOnList(second.get()));
}

TEST_F(ListEntriesTest, RemoveEmitsClassesThenCount)
{
    addCloud("/d/a.las");
    cloud("/d/a.las").d.classes = {2, 5};
    addCloud("/d/b.las");
    cloud("/d/b.las").d.classes = {5, 6, 1};
    EXPECT_EQ(list.GetCurrentClasses(), (QVector<int>{2, 5, 6, 1}));

    QStringList order;
    QVector<int> classesAfter;
    QObject::connect(&list, &ListEntries::classSetChanged, [&](QVector<int> c) { order << "classes"; classesAfter = c; });
    QObject::connect(&list, &ListEntries::countChanged, [&] { order << "count"; });
    list.Remove(0);
    EXPECT_EQ(order, (QStringList{"classes", "count"}));
    EXPECT_EQ(classesAfter, (QVector<int>{5, 6, 1}));
    EXPECT_EQ(list.GetNameAt(0), "/d/b.las");
    EXPECT_EQ(list.GetNameAt(1), "");
}

// The entries are found by path through an index that follows every change: removal before
// them, a rename through the tree, a list filled directly with a path twice (the first entry
// answers, the last one's visibility is the path's), and a range hidden and removed at once.
TEST_F(ListEntriesTest, EntriesAreFoundByPathThroughEveryChange)
{
    for (const char* path : {"/d/a.las", "/d/b.las", "/d/c.las", "/d/e.las"})
        addCloud(path);
    list.Remove(0);
    EXPECT_EQ(list.indexOf("/d/a.las"), -1);
    EXPECT_EQ(list.indexOf("/d/c.las"), 1);
    EXPECT_EQ(list.indexOfCleaned("/d/c.las"), 1);
    list.getListEntry(0)->setEntryName("/d//x/../renamed.las");
    EXPECT_EQ(list.getListEntry("/d/b.las"), nullptr);
    EXPECT_EQ(list.indexOf("/d//x/../renamed.las"), 0);
    EXPECT_EQ(list.indexOfCleaned("/d/renamed.las"), 0) << "compared cleaned";
    EXPECT_EQ(list.GetPointsNumber("/d/e.las"), list.getListEntry(2)->GetPointsNumber());

    ListEntry twice("/d/c.las"); // held by the test, taken out again below
    list.entries.append(&twice);
    EXPECT_EQ(list.getListEntry("/d/c.las"), list.getListEntry(1));
    twice.setVisible(true);
    EXPECT_TRUE(list.isVisible("/d/c.las")) << "the last entry of the path";
    list.entries.removeLast();
    EXPECT_FALSE(list.isVisible("/d/c.las"));

    list.getListEntry(1)->setVisible(true);
    QStringList said;
    QObject::connect(&list, &ListEntries::visibleChanged, [&](const QString& p, bool on) {
        said << QString("%1 %2 listed %3").arg(p).arg(on ? 1 : 0).arg(list.indexOf(p) >= 0 ? 1 : 0);
    });
    QObject::connect(&list, &ListEntries::classSetChanged, [&] { said << "classes"; });
    QObject::connect(&list, &ListEntries::countChanged, [&] { said << QString("count %1").arg(list.count()); });
    list.hideAndRemove(0, 1);
    EXPECT_EQ(said, (QStringList{"/d/c.las 0 listed 1", "classes", "count 1"}));
    EXPECT_EQ(list.indexOf("/d/e.las"), 0);
    EXPECT_EQ(list.indexOf("/d/c.las"), -1);
    EXPECT_EQ(list.indexOfCleaned("/d/renamed.las"), -1);
}

TEST_F(ListEntriesTest, EditedCloudRereadsItsCacheBeforeReportingClasses)
{
    addCloud("/d/a.las");
    list.setChanged("/d/a.las", true);
    list.GetCurrentClasses();
    EXPECT_EQ(cloud("/d/a.las").cacheChecks, 1);
}

TEST_F(ListEntriesTest, LowestZIsOverAllEntriesVisibleOrNot)
{
    addCloud("/d/a.las", 12);
    addCloud("/d/b.las", -3);
    addCloud("/d/c.las", 5);
    QSignalSpy minZ(&list, &ListEntries::minZChanged);
    list.emitMinZ();
    ASSERT_EQ(minZ.size(), 1);
    EXPECT_EQ(minZ.at(0).at(0).toDouble(), -3.0);

    ListEntries empty;
    QSignalSpy none(&empty, &ListEntries::minZChanged);
    empty.emitMinZ();
    EXPECT_EQ(none.at(0).at(0).toDouble(), 0.0);
}

TEST_F(ListEntriesTest, SetVisibleByPathEmitsOnlyWhenSomethingChanges)
{
    addCloud("/d/a.las", 7);
    QSignalSpy visible(&list, &ListEntries::visibleChanged);
    QSignalSpy minZ(&list, &ListEntries::minZChanged);

    list.setVisible(QString("/d/a.las"));
    ASSERT_EQ(visible.size(), 1);
    EXPECT_EQ(visible.at(0).at(0).toString(), "/d/a.las");
    EXPECT_TRUE(visible.at(0).at(1).toBool());
    EXPECT_EQ(minZ.size(), 1);

    list.setVisible(QString("/d/a.las")); // already in all four views
    EXPECT_EQ(visible.size(), 1);
    EXPECT_EQ(minZ.size(), 1);

    list.setVisible(list.getListEntry("/d/a.las")); // by pointer: once more in any case
    EXPECT_EQ(visible.size(), 2);
}

TEST_F(ListEntriesTest, SetHiddenByPathAndByPointer)
{
    addCloud("/d/a.las");
    QSignalSpy visible(&list, &ListEntries::visibleChanged);
    list.setHidden(QString("/d/a.las")); // hidden already
    EXPECT_EQ(visible.size(), 0);
    list.getListEntry("/d/a.las")->enableView(3);
    list.setHidden(QString("/d/a.las"));
    ASSERT_EQ(visible.size(), 1);
    EXPECT_FALSE(visible.at(0).at(1).toBool());
    EXPECT_EQ(list.getListEntry("/d/a.las")->getVisible(), VS_UNVISIBLE);
    list.setHidden(list.getListEntry("/d/a.las"));
    EXPECT_EQ(visible.size(), 2);
}

TEST_F(ListEntriesTest, SetVisibleOfNamesShowsOnlyEntriesHiddenEverywhere)
{
    addCloud("/d/a.las");
    addCloud("/d/b.las");
    addCloud("/d/c.las");
    list.getListEntry("/d/b.las")->enableView(1);
    QSignalSpy visible(&list, &ListEntries::visibleChanged);
    QSignalSpy minZ(&list, &ListEntries::minZChanged);
    list.setVisible(QStringList{"/d/a.las", "/d/b.las"}, true);
    ASSERT_EQ(visible.size(), 1);
    EXPECT_EQ(visible.at(0).at(0).toString(), "/d/a.las");
    EXPECT_EQ(minZ.size(), 1);
    EXPECT_EQ(list.getListEntry("/d/b.las")->getVisible(), VS_PARTIALLY_VISIBLE);
    EXPECT_EQ(list.getListEntry("/d/c.las")->getVisible(), VS_UNVISIBLE);
}

TEST_F(ListEntriesTest, EnablingAViewOfAHiddenEntryEmitsItsBottom)
{
    addCloud("/d/a.las", 42);
    QSignalSpy minZ(&list, &ListEntries::minZChanged);
    QSignalSpy visible(&list, &ListEntries::visibleChanged);
    list.setViewEnabled("/d/a.las", 2, true);
    ASSERT_EQ(minZ.size(), 1);
    EXPECT_EQ(minZ.at(0).at(0).toDouble(), 42.0);
    list.setViewEnabled("/d/a.las", 3, true); // partly visible already: nothing
    EXPECT_EQ(minZ.size(), 1);
    EXPECT_EQ(list.getListEntry("/d/a.las")->getEnabledViewsIds(), (QSet<int>{2, 3}));
    list.setViewEnabled("/d/a.las", 2, false);
    EXPECT_EQ(list.getListEntry("/d/a.las")->getEnabledViewsIds(), (QSet<int>{3}));
    EXPECT_EQ(visible.size(), 0);
    list.setViewEnabled("/d/none.las", 1, true); // unknown path: ignored
}

TEST_F(ListEntriesTest, IsVisibleByIndexAndPath)
{
    addCloud("/d/a.las");
    EXPECT_FALSE(list.isVisible(0));
    EXPECT_FALSE(list.isVisible(5));
    EXPECT_FALSE(list.isVisible(-1));
    list.getListEntry("/d/a.las")->enableView(4);
    EXPECT_TRUE(list.isVisible(0));
    EXPECT_TRUE(list.isVisible(QString("/d/a.las")));
    EXPECT_FALSE(list.isVisible(QString("/d/none.las")));
}

TEST_F(ListEntriesTest, BoxOfUnknownPathIsFalseAndEmpty)
{
    addCloud("/d/a.las", 1);
    SDoubleBBox box = makeBox(1, 1, 1, 2, 2, 2);
    EXPECT_FALSE(list.GetBBox(box, "/d/none.las"));
    EXPECT_EQ(box.m_XMin, DBL_MAX);
    EXPECT_EQ(box.m_XMax, -DBL_MAX);
    EXPECT_TRUE(list.GetBBox(box));
    EXPECT_EQ(box.m_ZMin, 1);
    EXPECT_EQ(box.m_XMax, 10);
}

TEST_F(ListEntriesTest, ElevationRangeBelowSeaLevel)
{
    addCloud("/d/a.las");
    cloud("/d/a.las").d.zmin = -20;
    cloud("/d/a.las").d.zmax = -5;
    addCloud("/d/b.las");
    cloud("/d/b.las").d.zmin = -12;
    cloud("/d/b.las").d.zmax = -1;
    double lo = 0, hi = 0;
    EXPECT_TRUE(list.GetElevationRange(lo, hi));
    EXPECT_EQ(lo, -20);
    EXPECT_EQ(hi, -1);
    EXPECT_TRUE(list.GetAutoscale(lo, hi, "/d/b.las"));
    EXPECT_EQ(lo, -12);
    EXPECT_EQ(hi, -1);
}

TEST_F(ListEntriesTest, IntensityRanges)
{
    double lo = 0, hi = 0;
    EXPECT_FALSE(list.GetListIntRange(lo, hi));
    addCloud("/d/zero.las"); // every intensity 0
    EXPECT_TRUE(list.GetListIntRange(lo, hi));
    EXPECT_EQ(lo, 0.0);
    EXPECT_FLOAT_EQ(float(hi), 1.1754944e-38f);

    addCloud("/d/b.las");
    cloud("/d/b.las").d.imin = 10;
    cloud("/d/b.las").d.imax = 300;
    float mi = 0, ma = 0;
    EXPECT_TRUE(list.GetIntensityRange(&mi, &ma));
    EXPECT_EQ(mi, 0);
    EXPECT_EQ(ma, 300);
    EXPECT_TRUE(list.GetIntensityRange(nullptr, nullptr, "/d/b.las"));
    EXPECT_FALSE(list.GetIntensityRange(&mi, &ma, "/d/none.las"));
    EXPECT_EQ(mi, 32767.0f);
    EXPECT_EQ(ma, -32768.0f);
}

TEST_F(ListEntriesTest, ReadingGoesToTheListedEntryAndPassesErrorsOn)
{
    addCloud("/d/broken.las");
    FakeCloudFile& listed = cloud("/d/broken.las");
    ListEntry probe("/d/broken.las"); // a second entry of the path, as the panel makes one
    QString err;
    EXPECT_EQ(list.ReadFromFile(&probe, err), tvError);
    EXPECT_EQ(err, "cannot read /d/broken.las");
    EXPECT_FALSE(listed.pureCache);
    EXPECT_EQ(list.ReadFromCache(&probe, err), tvError);
    EXPECT_TRUE(listed.pureCache);
    ListEntry unlisted("/d/other.las");
    EXPECT_EQ(list.ReadFromFile(&unlisted, err), tvSuccess);
    EXPECT_EQ(list.Reload("/d/other.las", err), tvError);
    EXPECT_EQ(list.Reload("/d/broken.las", err), tvSuccess);
}

TEST_F(ListEntriesTest, PointCountsAndLocationChanges)
{
    addCloud("/d/a.las");
    cloud("/d/a.las").d.points = 100;
    addCloud("/d/b.las");
    cloud("/d/b.las").d.points = 23;
    EXPECT_EQ(list.GetPointsNumber(), 123u);
    EXPECT_EQ(list.GetPointsNumber("/d/b.las"), 23u);
    EXPECT_FALSE(list.isAnyLasChangingLocation());
    cloud("/d/b.las").changingLocation = true;
    EXPECT_TRUE(list.isAnyLasChangingLocation());
}
