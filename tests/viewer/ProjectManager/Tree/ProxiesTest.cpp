// The accessors through which nodes reach the lists: positions, empty answers, and the
// order in which the lists hear of changes.
#include "TreeFixtures.h"

#include "ProjectManager/Tree/ProxyEntry.h"
#include "ProjectManager/Tree/ProxyQSConn.h"
#include "ProjectManager/Tree/ProxySrc.h"

using Proxies = TreeFixture;

TEST_F(Proxies, UnboundItemProxiesReadAnEmptyListOfTheirOwn)
{
    // No list is bound, so each read has to give an empty or hidden answer and each write has to
    // report false, without the caller testing for a list first.
    ProxyEntry file;
    EXPECT_FALSE(file.setIndex(0));
    EXPECT_TRUE(file.getName().isNull());
    EXPECT_EQ(file.Entry(), nullptr);
    EXPECT_EQ(file.getVisible(), VS_UNVISIBLE);
    EXPECT_FALSE(file.setVisible(true));
    EXPECT_FALSE(file.setName("x"));
    // The cast chooses the overload for ListEntries, since a bare nullptr names no type.
    file.setEntries(static_cast<ListEntries*>(nullptr)); // ignored

    ProxySrc src;
    EXPECT_FALSE(src.setIndex(0));
    // The empty answers differ by kind: a file without a list gives a null string, a source gives
    // an empty one that is not null.
    EXPECT_FALSE(src.getName().isNull());
    EXPECT_TRUE(src.getName().isEmpty());
    EXPECT_FALSE(src.getVisible());
    ProxyQSConn conn;
    EXPECT_TRUE(conn.getName().isEmpty());
    EXPECT_FALSE(conn.setVisible(true));
}

TEST_F(Proxies, PositionPastTheEndFallsBackToZero)
{
    clouds.Add(new ListEntry("/d/a.las"));
    clouds.Add(new ListEntry("/d/b.las"));
    ProxyEntry file;
    file.setEntries(&clouds);
    EXPECT_TRUE(file.setIndex(1));
    EXPECT_EQ(file.getName(), "/d/b.las");
    // Two entries make 2 the first invalid position. The call reports false and still moves the
    // proxy to 0, so a caller who ignores the result would work on the first file.
    EXPECT_FALSE(file.setIndex(2));
    EXPECT_EQ(file.getName(), "/d/a.las");
    EXPECT_FALSE(file.setIndex(-1));

    ProxyEntries list;
    EXPECT_EQ(list.getSize(), 0); // unbound
    list.setList(&clouds);
    // In contrast to the item proxy, the list proxy has no fallback: a bad index gives null, and a
    // removal with one changes nothing.
    EXPECT_EQ(list.getEntry(2), nullptr);
    EXPECT_EQ(list.getEntry(-1), nullptr);
    list.removeEntry(5); // nothing
    EXPECT_EQ(list.getSize(), 2);
}

TEST_F(Proxies, FileVisibilityAlwaysCoversAllFourViews)
{
    files.cloudData.insert("/d/a.las", FakeCloudData{});
    clouds.Add(new ListEntry("/d/a.las"));
    ProxyEntry file;
    file.setEntries(&clouds);
    file.setIndex(0);
    cloudOf("/d/a.las").enableView(2);
    cloudOf("/d/a.las").enableView(4);
    EXPECT_EQ(file.getVisible(), VS_PARTIALLY_VISIBLE);
    file.setVisible(true);
    EXPECT_EQ(file.getVisible(), VS_VISIBLE);
    // Leaves the cloud in views 1, 2 and 4, so hiding starts from the partly visible state.
    cloudOf("/d/a.las").disableView(3);
    file.setVisible(false); // partly visible counts as visible for hiding
    EXPECT_EQ(file.getVisible(), VS_UNVISIBLE);
    EXPECT_TRUE(cloudOf("/d/a.las").views.isEmpty());
}

TEST_F(Proxies, NewFileEntriesAreAddedHiddenAndDuplicatesRefused)
{
    files.cloudData.insert("/d/a.las", FakeCloudData{});
    auto* entry = new ListEntry("/d/a.las");
    // Made visible beforehand, so the hidden state after the add must come from addEntry.
    entry->setVisible(true);
    ProxyEntries list;
    list.setList(&clouds);
    ASSERT_TRUE(list.addEntry(entry));
    EXPECT_EQ(entry->getVisible(), VS_UNVISIBLE);
    EXPECT_TRUE(list.isOnList(entry));
    ListEntry again("/d/a.las");
    EXPECT_FALSE(list.addEntry(&again));
    // A null proxy adds a placeholder called "noName". The second call meets that name on the list
    // and is refused, so the size is 2: the file and one placeholder.
    list.addEntry(static_cast<ProxyEntry*>(nullptr));
    list.addEntry(static_cast<ProxyEntry*>(nullptr)); // a second "noName" is refused
    EXPECT_EQ(list.getSize(), 2);
    EXPECT_EQ(list.getEntry(1)->Entry(), "noName");
}

TEST_F(Proxies, NamedListProxiesShowOnAddAndRemoveByName)
{
    ProxySrcList list;
    list.setList(&wms);
    SrcEntry* a = source("a");
    ASSERT_TRUE(list.addEntry(a));
    EXPECT_TRUE(a->getVisible());
    EXPECT_TRUE(list.isOnList(a));
    EXPECT_EQ(list.getEntry(1), nullptr);
    EXPECT_TRUE(list.addEmptyEntry());
    EXPECT_FALSE(list.addEmptyEntry()); // one empty name only
    list.removeEntry(0);
    EXPECT_FALSE(a->getVisible());
    // What remains is the entry with the empty name.
    EXPECT_EQ(wms.count(), 1);
    delete a; // the list never destroys its sources

    // Entries renamed on the list itself into one name all go with a removal by index.
    SrcEntry* b = source("b");
    // With the empty entry at 0, b and c take positions 1 and 2.
    SrcEntry* c = source("c");
    list.addEntry(b);
    list.addEntry(c);
    // Renaming the entry itself skips the check for taken names. Removing index 1 then looks up
    // the name "b", which now matches two entries, and the list shrinks from 3 to 1.
    c->setEntryName("b");
    list.removeEntry(1);
    EXPECT_EQ(wms.count(), 1);
    EXPECT_FALSE(b->getVisible());
    EXPECT_FALSE(c->getVisible());
    delete b;
    delete c;
}

TEST_F(Proxies, ItemProxiesRefuseRenamesIntoAListedName)
{
    wms.Add(source("a"));
    wms.Add(source("b"));
    ProxySrc src;
    src.setSrcEntries(&wms);
    src.setIndex(1);
    EXPECT_FALSE(src.setName("a"));
    // Writing back the entry's own name is not a clash.
    EXPECT_TRUE(src.setName("b"));
    EXPECT_TRUE(src.setName("z"));
    EXPECT_EQ(wms.GetNameAt(1), "z");
    // The list does not destroy its sources, so the test does, and then clears the list so that no
    // dangling pointers stay in it.
    qDeleteAll(wms.entries);
    wms.entries.clear();
}
