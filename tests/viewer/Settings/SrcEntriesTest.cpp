#include "Settings/SrcEntries.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

wmssourcedef makeDef(const QString& name)
{
    wmssourcedef d;
    d.name = name;
    d.url = "https://maps.example/wms";
    d.version = "1.3.0";
    d.srs = {"EPSG:2180", 1, 2, 3, 4, true};
    wmslayer a;
    a.set = true;
    a.name = "roads";
    a.title = "Roads";
    wmslayer b;
    b.name = "rivers";
    b.title = "Rivers";
    wmslayer c;
    c.set = true;
    c.name = "ortho";
    c.title = "Orthophoto";
    c.srs = {"EPSG:4326", -1, -2, 3, 4, true};
    d.layers = {a, b, c};
    return d;
}

class RecordingSource : public IWmsRasterSource {
public:
    QStringList calls;
    void setBySourceDef(const wmssourcedef& d) override { calls << "def:" + d.name; }
    void ChangeCacheDir(const QString& dir) override { calls << "dir:" + dir; }
};

} // namespace

TEST(WmsSourceDef, WriteThenReadGivesTheSameDefinitionAndLayers)
{
    QTemporaryDir tmp;
    QSettings qs(tmp.filePath("p.qvp"), QSettings::IniFormat);
    const wmssourcedef d = makeDef("base");
    qs.beginGroup("src");
    d.Write(qs);
    qs.endGroup();
    qs.sync();

    QSettings back(tmp.filePath("p.qvp"), QSettings::IniFormat);
    wmssourcedef r = makeDef("stale");
    back.beginGroup("src");
    r.Read(back);
    EXPECT_EQ(r, d);
    ASSERT_EQ(r.layers.size(), 3);
    EXPECT_EQ(r.layers[2].srs, d.layers[2].srs);
    EXPECT_EQ(r.GetNames(), "roads,ortho");
    EXPECT_EQ(r.GetTitles(), "Roads,Orthophoto");
    EXPECT_EQ(r.getEPSGCode(), 2180);
}

TEST(SrcEntry, BuiltFromDefinitionShownInAllViewsButNotVisible)
{
    SrcEntry e(makeDef("base"));
    EXPECT_EQ(e.Entry(), "base");
    EXPECT_EQ(e.URL(), "https://maps.example/wms");
    EXPECT_EQ(e.SourceName(), "roads,ortho");
    EXPECT_EQ(e.SourceTitle(), "Roads,Orthophoto");
    EXPECT_FALSE(e.getVisible());
    EXPECT_EQ(e.getShowWMSinView(), (QMap<int, bool>{{1, true}, {2, true}, {3, true}, {4, true}}));
    EXPECT_FALSE(e.GetData(nullptr));
}

TEST(SrcEntry, SetDataReinitialisesTheSourceButKeepsTheStoredTexts)
{
    SrcEntry e(makeDef("base"));
    auto src = std::make_shared<RecordingSource>();
    e.src = src;
    const wmssourcedef other = makeDef("renamed");
    EXPECT_TRUE(e.SetData(&other));
    EXPECT_EQ(e.Entry(), "base");
    wmssourcedef out;
    EXPECT_TRUE(e.GetData(&out));
    EXPECT_EQ(out.name, "renamed");
    e.ChangeCacheDir("/c/wms");
    EXPECT_EQ(src->calls, (QStringList{"def:renamed", "dir:/c/wms"}));
}

TEST(SrcEntries, AddRefusesDuplicateNamesAndRemoveTakesEveryCopyWithoutDeleting)
{
    SrcEntries list;
    QSignalSpy count(&list, &SrcEntries::countChanged);
    SrcEntry a(makeDef("base")), b(makeDef("base")), c(makeDef("other"));
    EXPECT_TRUE(list.Add(&a));
    EXPECT_FALSE(list.Add(&b));
    list.entries.append(&b); // the list can hold a name twice when filled directly
    EXPECT_TRUE(list.Add(&c));
    EXPECT_EQ(count.size(), 2);

    a.setVisible(true);
    b.setVisible(true);
    list.Remove("base");
    EXPECT_EQ(count.size(), 4);
    EXPECT_EQ(list.count(), 1);
    EXPECT_FALSE(a.getVisible());
    EXPECT_FALSE(b.getVisible());
    EXPECT_EQ(list.GetNameAt(0), "other");
}

TEST(SrcEntries, IndexAccessOutsideTheList)
{
    SrcEntries list;
    SrcEntry a(makeDef("base"));
    list.Add(&a);
    EXPECT_EQ(list.GetNameAt(3), "");
    EXPECT_EQ(list.GetURLAt(-1), "");
    EXPECT_EQ(list.GetSourceAt(0), "roads,ortho");
    wmssourcedef out;
    EXPECT_FALSE(list.GetDataAt(1, &out));
    EXPECT_FALSE(list.SetDataAt(1, &out));
    EXPECT_FALSE(list.isVisible(1));
    EXPECT_THROW(list.at(1), std::out_of_range);
    EXPECT_EQ(list.at(0), &a);
}

TEST(SrcEntries, VisibilityByNameUsesTheLastEntry)
{
    SrcEntries list;
    SrcEntry a(makeDef("base"));
    list.Add(&a);
    list.setVisible("base");
    EXPECT_TRUE(list.isVisible("base"));
    EXPECT_TRUE(list.isVisible(0));
    list.setHidden("base");
    EXPECT_FALSE(list.isVisible("base"));
    EXPECT_FALSE(list.isVisible("none"));
}
