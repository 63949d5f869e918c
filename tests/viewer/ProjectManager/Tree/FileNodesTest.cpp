// The file groups and their files: waiting and ready files, check states and counts,
// removal, the cache files named by MD5, icons, menus and the bulk add.
#include "TreeFixtures.h"

#include "Settings/ViewerState.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QSignalSpy>
#include <QTemporaryDir>

using FileNodes = TreeFixture;

namespace {

// The cache root for one test, with the files of a cloud's cache created on demand.
class CacheDir {
public:
    // The old cache root is copied in the initializer list, before the body points the global
    // app_cache_dir at the temporary directory, so the destructor has the right value to put back.
    CacheDir() : previous(appstate.app_cache_dir) { appstate.app_cache_dir = dir.path(); }
    // A destructor body runs before the members are destroyed, so the global stops pointing at the
    // temporary directory before that directory is deleted.
    ~CacheDir() { appstate.app_cache_dir = previous; }

    // `bytes` is the path's Windows-1250 form, from which the cache is named.
    void addFile(const QByteArray& bytes, const char* suffix)
    {
        // The digest gives 32 lowercase hex digits, and the first four also name the subdirectory:
        // a hash starting with ab12 and the suffix .hdr end up as ab12/ab12….hdr under the root.
        // Raw bytes are taken instead of a QString so that the caller fixes the encoding that is
        // hashed.
        const QString h = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        // mkpath also succeeds when the directory exists, so a second file for the same path, such
        // as .hist after .hdr, can be added.
        QDir(dir.path()).mkpath(h.left(4));
        QFile f(dir.path() + "/" + h.left(4) + "/" + h + suffix);
        // A failed ASSERT returns from this helper only, not from the test, and it compiles only
        // while the helper returns void. Nothing is written, so the cache files are empty and the
        // tests rest on their presence alone.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

private:
    QTemporaryDir dir;
    QString previous;
};

// Clouds whose cache is in memory.
class RamCloud : public FakeCloudFile {
public:
    bool hasRamCache() const override { return true; }
};
class RamFiles : public FakeFileFactory {
public:
    // The choice is a plain substring search over the whole path: "/d/ram.las" gets a RamCloud and
    // "/d/disk.las" goes to the base factory, but a directory such as "/param/" would match as
    // well.
    std::shared_ptr<ICloudFile> createCloudFile(EntryType type, const QString& path) override
    {
        return path.contains("ram") ? std::make_shared<RamCloud>() : FakeFileFactory::createCloudFile(type, path);
    }
};

} // namespace

TEST_F(FileNodes, NewCloudWaitsUncheckedAndIgnoresItsBoxUntilReady)
{
    velkorEntry* cloud = addCloud("/data/scan.las", false);
    EXPECT_EQ(textOf(cloud), "[waiting]scan.las");

    // The true result does not mean that the box changed: the cloud stays unchecked, enters no
    // view and the counts stay at 0 of 1.
    EXPECT_TRUE(model.setData(indexOf(cloud), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(checkOf(cloud), Qt::Unchecked);
    EXPECT_TRUE(cloudOf("/data/scan.las").views.isEmpty());
    EXPECT_EQ(model.lasEntries->getFullyLoaded(), qMakePair(0, 1));

    // What the panel does once the cloud is converted.
    cloud->setReady(true);
    // This has to follow setReady, because a waiting cloud ignores a request to show it, as the
    // first half of the test proves.
    cloud->setData(node::visCol, true);
    cloud->setData(node::nameCol, "/data/scan.las");
    EXPECT_EQ(checkOf(cloud), Qt::Checked);
    EXPECT_EQ(cloudOf("/data/scan.las").views, (QSet<int>{1, 2, 3, 4}));
    EXPECT_EQ(textOf(model.lasEntries), "Point Clouds(1/1)");
    EXPECT_EQ(model.lasEntries->getFullyLoaded(), qMakePair(1, 1));
    // The complete list of calls is compared, so a second recorded call, or a different one, would
    // fail here.
    EXPECT_EQ(host.calls, QStringList{"cloudProperties"});
}

TEST_F(FileNodes, AddingAListedPathChangesNothing)
{
    addCloud("/data/a.las");
    auto* again = new ListEntry("/data/a.las");
    // The spy is attached after the first add, so it would see only rows inserted by the refused
    // one.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // A refused entry still belongs to the caller, which is why the test deletes it; an accepted
    // one is left to the list.
    EXPECT_FALSE(model.lasEntries->addChild(again));
    delete again;
    EXPECT_EQ(inserted.size(), 0);
    EXPECT_EQ(model.lasEntries->childCount(), 1);
    EXPECT_EQ(clouds.count(), 1);
}

TEST_F(FileNodes, CloudInSomeViewsIsPartlyCheckedAndCountsAsVisible)
{
    velkorEntry* a = addCloud("/d/a.las");
    addCloud("/d/b.las");
    // The views are switched on the cloud itself, not through the tree. Two of four views make the
    // cloud partly checked, and the group with it.
    cloudOf("/d/a.las").enableView(1);
    cloudOf("/d/a.las").enableView(3);
    EXPECT_EQ(checkOf(a), Qt::PartiallyChecked);
    EXPECT_EQ(checkOf(model.lasEntries), Qt::PartiallyChecked);
    // This write makes the group bring its count up to date after the direct changes. Cloud a is
    // in two views yet counts as one whole visible file, and b is in none, which gives 1/2.
    model.lasEntries->setData(node::valueCol, QString());
    EXPECT_EQ(textOf(model.lasEntries), "Point Clouds(1/2)");

    // Made visible from the tree: all four views.
    a->setData(node::visCol, true);
    EXPECT_EQ(cloudOf("/d/a.las").views.size(), 4);
}

TEST_F(FileNodes, CheckingAPartlyCheckedGroupShowsAllOrHidesAllWhenOneIsWaiting)
{
    addCloud("/d/a.las");
    addCloud("/d/b.las");
    // One visible cloud out of two puts the group in the partly checked state that both halves of
    // this test start from.
    model.lasEntries->child(0)->setData(node::visCol, true);
    ASSERT_EQ(checkOf(model.lasEntries), Qt::PartiallyChecked);
    EXPECT_TRUE(model.setData(indexOf(model.lasEntries), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(checkOf(model.lasEntries), Qt::Checked);

    // A waiting cloud can't be shown, so from here on the group can't reach the state where all
    // its files are visible.
    addCloud("/d/waiting.las", false);
    // With a hidden again, only b is visible among three files. The same tick that showed
    // everything before now hides b, and the group ends up unchecked.
    model.lasEntries->child(0)->setData(node::visCol, false);
    ASSERT_EQ(checkOf(model.lasEntries), Qt::PartiallyChecked);
    model.setData(indexOf(model.lasEntries), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(checkOf(model.lasEntries), Qt::Unchecked);
    EXPECT_TRUE(cloudOf("/d/b.las").views.isEmpty());
}

TEST_F(FileNodes, RemovingAFileHidesThenDestroysItsEntry)
{
    addCloud("/d/a.las");
    velkorEntry* b = addCloud("/d/b.las");
    b->setData(node::visCol, true);
    QStringList order;
    // Both handlers write to one list, so the relative order of the two signals can be checked.
    // They are connected after b was shown, which keeps that earlier change out of the record.
    QObject::connect(&clouds, &ListEntries::visibleChanged, [&](const QString& n, bool v) {
        order << QStringLiteral("visible %1 %2").arg(n).arg(v);
    });
    QObject::connect(&clouds, &ListEntries::countChanged, [&] { order << "count"; });

    QModelIndex i = indexOf(b);
    EXPECT_TRUE(model.removeChild(i));
    // The hiding is announced under the file's name first, and the count changes after it. The 0
    // is the bool v formatted as a number.
    EXPECT_EQ(order, (QStringList{"visible /d/b.las 0", "count"}));
    EXPECT_EQ(clouds.count(), 1);
    EXPECT_EQ(model.lasEntries->childCount(), 1);
    EXPECT_EQ(textOf(model.lasEntries), "Point Clouds(0/1)");
    // The row is already gone at this point. Delivering the queued list signals must not take away
    // a second one, so the count has to stay at 1.
    processQueued();
    EXPECT_EQ(model.lasEntries->childCount(), 1);
}

TEST_F(FileNodes, IsOnListComparesWholeCleanedPaths)
{
    addCloud("/mnt/data/a.las");
    // "/data/a.las" is the end of the first listed path and the beginning of this one, so a search
    // by suffix, prefix or substring would wrongly find it.
    addCloud("/data/a.las.las");
    EXPECT_FALSE(model.lasEntries->isOnList("/data/a.las"));
    EXPECT_FALSE(model.lasEntries->isOnList("a.las"));
    EXPECT_FALSE(model.lasEntries->isOnList(""));
    // Cleaning reduces "//" and "/./" to a single slash before comparing, while letter case still
    // matters, as the "/DATA" line shows.
    EXPECT_TRUE(model.lasEntries->isOnList("/mnt/data//a.las"));
    EXPECT_TRUE(model.lasEntries->isOnList("/data/./a.las.las"));
    EXPECT_FALSE(model.lasEntries->isOnList("/DATA/a.las.las"));
    ListEntry listed("/mnt/data/a.las");
    EXPECT_TRUE(model.lasEntries->isOnList(&listed));
}

TEST_F(FileNodes, CacheHeaderAndHistogramAreFoundByTheMd5OfThePath)
{
    CacheDir cache;
    const QString path = QString::fromUtf8("/data/ł.las");
    // In UTF-8 the same letter takes two bytes, so hashing that form would give another file name
    // and the lookup would miss. The escape ends at the dot, which is not a hex digit.
    cache.addFile("/data/\xb3.las", ".hdr"); // "ł" is 0xB3 in Windows-1250
    EXPECT_TRUE(velkorEntry::isInCache(path));
    EXPECT_FALSE(velkorEntry::isInCache("/data/other.las"));
    QStringList asked{"/data/other.las", path};
    // The result keeps only the paths with a cache header: two are asked for and one comes back.
    EXPECT_EQ(model.lasEntries->cashedList(asked), QStringList{path});

    velkorEntry* cloud = addCloud(path);
    EXPECT_FALSE(cloud->hasHistogram());
    // The header alone did not count as a histogram; the .hist file beside it under the same hash
    // does, and no signal or reload is needed for the node to notice.
    cache.addFile("/data/\xb3.las", ".hist");
    EXPECT_TRUE(cloud->hasHistogram());
    const QModelIndex i = indexOf(cloud);
    EXPECT_TRUE(model.data(i, Qt::FontRole).value<QFont>().italic());
    EXPECT_EQ(model.data(i, Qt::ForegroundRole).value<QBrush>().color(), QColor("Yellow"));
    // The flag is set straight on the cloud, so the node has to look it up when asked. The edited
    // state takes over the colour, yellow to red, while the italic font of the histogram stays.
    cloudOf(path).edited = true;
    EXPECT_TRUE(cloud->hasChanged());
    EXPECT_EQ(model.data(i, Qt::ForegroundRole).value<QBrush>().color(), QColor("Red"));
    EXPECT_TRUE(model.data(i, Qt::FontRole).value<QFont>().italic());
}

TEST_F(FileNodes, MultiAddTakesCachedNewFilesOnly)
{
    CacheDir cache;
    cache.addFile("/d/listed.las", ".hdr");
    cache.addFile("/d/one.las", ".hdr");
    cache.addFile("/d/two.las", ".hdr");
    // This file has a header too, so what keeps it from being added twice is its place on the
    // list, not a missing cache. It also stays waiting, as multiAdd leaves it alone.
    addCloud("/d/listed.las", false);
    QStringList paths{"/d/one.las", "/d/uncached.las", "/d/listed.las", "/d/two.las"};
    model.lasEntries->multiAdd(paths);

    // One listed file plus the two cached new ones make 3. This is an ASSERT because the loop
    // below reads rows 1 and 2.
    ASSERT_EQ(model.lasEntries->childCount(), 3);
    EXPECT_EQ(textOf(model.lasEntries->child(0)), "[waiting]listed.las");
    for (int row : {1, 2}) {
        velkorEntry* added = model.lasEntries->child(row);
        EXPECT_TRUE(added->ready());
        EXPECT_EQ(textOf(added), added->data(velkorEntry::pureNameCol).toString());
    }
    EXPECT_EQ(cloudOf("/d/one.las").lastFileName, "/d/one.las"); // opened
    // The factory holds no cloud for this path, so the file was turned down before anything was
    // opened for it.
    EXPECT_FALSE(files.clouds.contains("/d/uncached.las"));
}

TEST_F(FileNodes, IconsTellWhereTheCloudIsCached)
{
    RamFiles ramFiles;
    // The factory is a static setting shared by all list entries. The last line of the test puts
    // the fixture's factory back, because ramFiles dies with this function.
    ListEntry::setFileFactory(&ramFiles);
    velkorEntry* disk = addCloud("/d/disk.las");
    velkorEntry* ram = addCloud("/d/ram.las");
    // Two null images compare equal, so without this check a missing icon resource could let the
    // comparison below pass.
    ASSERT_FALSE(treeIconImage("cloud-ram.png").isNull());
    EXPECT_EQ(disk->getIcon().toImage(), treeIconImage("cloud-hdd.png"));
    EXPECT_EQ(ram->getIcon().toImage(), treeIconImage("cloud-ram.png"));
    // Position 3 follows Add, Remove and a separator. The item offers the place where the cloud is
    // not cached at the moment.
    EXPECT_EQ(menuTexts(ram)[3], "Move to HDD");
    EXPECT_EQ(menuTexts(disk)[3], "Move to RAM");

    ASSERT_TRUE(model.ImgEntries->addChild(new ListEntry("/d/map.tif")));
    EXPECT_EQ(model.ImgEntries->child(0)->getIcon().toImage(), treeIconImage("raster.png"));
    ListEntry::setFileFactory(&files);
}

TEST_F(FileNodes, GroupMenus)
{
    const QStringList tail{"Zoom to fit", "", "Display &On", "Display O&ff", ""};
    const QStringList select{"Select All", "Select None", "Invert Selection"};
    // Whole menus are compared in order, so an item added, dropped or moved fails here, separators
    // included, which appear as empty strings.
    EXPECT_EQ(menuTexts(model.lasEntries),
              (QStringList({"&Add", "&Remove", "", "", "Save edition", "", "Cache Manager", ""}) + tail
                  + QStringList{"Generate Histograms", ""} + select + QStringList{"", "Export Selected"}));
    EXPECT_EQ(menuTexts(model.ImgEntries),
              (QStringList({"&Add", "&Remove", "", "&Properties", "", "", "Save edition", ""}) + tail
                  + QStringList{"Generate Histograms", ""} + select));
    EXPECT_EQ(menuTexts(model.dwnEntries),
              (QStringList({"&Download", "&Open downloaded", "&Remove", "", "", "Save edition", ""}) + tail + select));

    // The menu is created without a parent, so the unique_ptr has to own it.
    std::unique_ptr<QMenu> menu(model.dwnEntries->createMenu(nullptr));
    EXPECT_TRUE(menu->actions().first()->isEnabled());
    connections.SetDownloading(true);
    // The Download item is enabled or disabled when the menu is built, so the menu is made anew
    // after the flag changes.
    menu.reset(model.dwnEntries->createMenu(nullptr));
    EXPECT_FALSE(menu->actions().first()->isEnabled());
}

TEST_F(FileNodes, FileMenusByGroup)
{
    const QStringList middle{"Zoom to fit", "", "Display &On", "Display O&ff", ""};
    const QStringList select{"Select All", "Select None", "Invert Selection"};
    velkorEntry* cloud = addCloud("/d/a.las");
    // Unlike the group's menu, a single cloud's menu has the move between RAM and HDD and the two
    // property items.
    EXPECT_EQ(menuTexts(cloud),
              (QStringList({"&Add", "&Remove", "", "Move to RAM", "", "Save edition", "", "Cache Manager", ""})
                  + middle + QStringList{"&Properties", "&Extended Properties", "Generate Histograms", ""}
                  + select + QStringList{"", "Export Selected"}));

    ASSERT_TRUE(model.ImgEntries->addChild(new ListEntry("/d/map.tif")));
    EXPECT_EQ(menuTexts(model.ImgEntries->child(0)),
              (QStringList({"&Add", "&Remove", ""}) + middle + QStringList{"Info", "Generate Histograms", ""} + select));

    ASSERT_TRUE(model.dwnEntries->addChild(new ListEntry("/d/down.hdr")));
    node* download = model.dwnEntries->child(0);
    EXPECT_EQ(menuTexts(download), (QStringList({"&Download", "&Remove", ""}) + middle + select
                                       + QStringList{"", "Export Selected"}));
    // Set before the menu is created, because the state of its first item, Download, is taken at
    // that moment.
    connections.SetDownloading(true);
    std::unique_ptr<QMenu> menu(download->createMenu(nullptr));
    EXPECT_FALSE(menu->actions().first()->isEnabled());
}

TEST_F(FileNodes, ListRangesComeFromTheList)
{
    FakeCloudData d = cloudWithBox(makeBox(0, 0, 2, 1, 1, 3));
    d.zmin = 2;
    d.zmax = 9;
    d.imin = 10;
    d.imax = 20;
    // The data goes in before the entry is created, so that the fake cloud for this path can
    // report it. The maximum of 9 is larger than any number in the box, so the elevation can't
    // have been taken from the box.
    files.cloudData.insert("/d/a.las", d);
    model.lasEntries->addChild(new ListEntry("/d/a.las"));
    // Both getters write through these two references. The four limits all differ, so mixing up
    // elevation and the other range, or minimum and maximum, would show.
    double min = 0, max = 0;
    EXPECT_TRUE(model.lasEntries->getListElevation(min, max));
    EXPECT_EQ(min, 2);
    EXPECT_EQ(max, 9);
    EXPECT_TRUE(model.lasEntries->getListRange(min, max));
    EXPECT_EQ(min, 10);
    EXPECT_EQ(max, 20);
    EXPECT_FALSE(model.lasEntries->isEmpty());
    EXPECT_TRUE(model.ImgEntries->isEmpty());
}
