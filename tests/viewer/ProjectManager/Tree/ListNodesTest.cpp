// The WMS sources and server connections groups: nodes without state over named entries,
// counts, check states, removal by name, extents, and lists changed by other code.
#include "TreeFixtures.h"

#include <QSignalSpy>

using ListNodes = TreeFixture;

TEST_F(ListNodes, FirstSourceIsShownAndCountedAtOnce)
{
    // The count reads 1/1 without processQueued, so an add through the tree updates the text
    // directly and shows the source as well.
    ASSERT_TRUE(model.WmsEntries->addChild(source("ortho")));
    EXPECT_EQ(textOf(model.WmsEntries), "WMS Sources(1/1)");
    velkorSrc* src = model.WmsEntries->child(0);
    EXPECT_EQ(textOf(src), "ortho");
    EXPECT_EQ(checkOf(src), Qt::Checked);
    EXPECT_FALSE(src->data(node::valueCol).isValid());

    auto* duplicate = source("ortho");
    // The name is what makes a source a duplicate. As with files, the refused object stays with
    // the caller, who deletes it.
    EXPECT_FALSE(model.WmsEntries->addChild(duplicate));
    delete duplicate;

    model.setData(indexOf(src), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_FALSE(wms.at(0)->getVisible());
    EXPECT_EQ(textOf(model.WmsEntries), "WMS Sources(0/1)");

    // Switched on by the list itself (not through the tree): counted too.
    wms.setVisible("ortho");
    EXPECT_EQ(textOf(model.WmsEntries), "WMS Sources(1/1)");
}

TEST_F(ListNodes, CheckingTheWmsGroupSetsEverySource)
{
    model.WmsEntries->addChild(source("a"));
    model.WmsEntries->addChild(source("b"));
    // Sources are shown when added, so hiding one of the two is enough to make the group partly
    // checked.
    model.WmsEntries->child(0)->setData(node::visCol, false);
    ASSERT_EQ(checkOf(model.WmsEntries), Qt::PartiallyChecked);
    // From the partly checked state the group's value is passed on to each source, whatever its
    // own state was: b goes from shown to hidden and a stays hidden, then both are shown.
    model.setData(indexOf(model.WmsEntries), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_FALSE(wms.at(0)->getVisible());
    EXPECT_FALSE(wms.at(1)->getVisible());
    model.setData(indexOf(model.WmsEntries), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(wms.at(0)->getVisible());
    EXPECT_TRUE(wms.at(1)->getVisible());
    EXPECT_EQ(checkOf(model.WmsEntries), Qt::Checked);
}

TEST_F(ListNodes, NamesStayUniqueSoRemovingARowRemovesOneSource)
{
    model.WmsEntries->addChild(source("a"));
    model.WmsEntries->addChild(source("b"));
    model.WmsEntries->addChild(source("c"));
    // Removal from the list goes by name, so two sources called b would both disappear when one
    // row is removed. Refusing the rename keeps one row matched to one source.
    EXPECT_FALSE(model.WmsEntries->child(2)->setData(node::nameCol, "b"));
    // The check for a taken name must leave out the row being renamed, or writing back an
    // unchanged name would fail.
    EXPECT_TRUE(model.WmsEntries->child(2)->setData(node::nameCol, "c")); // its own name
    EXPECT_EQ(wms.GetNameAt(2), "c");

    QModelIndex i = indexOf(model.WmsEntries->child(1));
    EXPECT_TRUE(model.removeChild(i));
    ASSERT_EQ(wms.count(), 2);
    // Nodes find their source by position, so after b is removed row 1 has to read c.
    EXPECT_EQ(textOf(model.WmsEntries->child(1)), "c");
    EXPECT_EQ(textOf(model.WmsEntries), "WMS Sources(2/2)");
    // The list's own signal arrives only now, after the tree has already dropped the row, and must
    // not remove another.
    processQueued();
    EXPECT_EQ(model.WmsEntries->childCount(), 2);
}

TEST_F(ListNodes, SourceExtentIsItsSystemBoundsAndTheGroupUnitesVisibleOnes)
{
    model.WmsEntries->addChild(source("a", 1, 2, 3, 4));
    model.WmsEntries->addChild(source("b", -10, 0, 0, 1));
    SDoubleBBox box;
    ASSERT_TRUE(model.WmsEntries->child(0)->getBoundingBox(box));
    EXPECT_EQ(box.m_XMin, 1);
    EXPECT_EQ(box.m_YMax, 4);
    // A source has only a flat extent, so both height limits are 0.
    EXPECT_EQ(box.m_ZMin, 0);
    EXPECT_EQ(box.m_ZMax, 0);
    // With b hidden its minimum of -10 must drop out of the union, leaving the 1 of source a.
    model.WmsEntries->child(1)->setData(node::visCol, false);
    ASSERT_TRUE(model.WmsEntries->getBoundingBox(box));
    EXPECT_EQ(box.m_XMin, 1);
}

TEST_F(ListNodes, FirstConnectionIsTickedAndCounted)
{
    ASSERT_TRUE(model.QSCEntries->addChild(connection("north")));
    VexalServerEntry* north = model.QSCEntries->child(0);
    EXPECT_EQ(north->getName(), "north");
    EXPECT_EQ(checkOf(north), Qt::Checked);
    EXPECT_EQ(textOf(model.QSCEntries), "Server connections(1/1)");
    EXPECT_TRUE(connections.isVisible(0));

    auto* duplicate = connection("north");
    EXPECT_FALSE(model.QSCEntries->addChild(duplicate));
    delete duplicate;

    // The bounds text holds 100 and 200, far from the first connection, so if the hidden south
    // were included the box below could not end at 1.
    model.QSCEntries->addChild(connection("south", "100#200#0#1#0#1"));
    // Both connections were visible after being added, so unticking one leaves 1 of 2 and a partly
    // checked group.
    model.setData(indexOf(model.QSCEntries->child(1)), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(checkOf(model.QSCEntries), Qt::PartiallyChecked);
    EXPECT_EQ(textOf(model.QSCEntries), "Server connections(1/2)");

    // Zoom to fit covers the visible connections only.
    SDoubleBBox box;
    ASSERT_TRUE(model.QSCEntries->getBoundingBox(box));
    EXPECT_EQ(box.m_XMax, 1);
}

TEST_F(ListNodes, RemovingAConnectionRemovesTheRecordNamedAtThatRow)
{
    model.QSCEntries->addChild(connection("a"));
    model.QSCEntries->addChild(connection("b"));
    // Created after both adds, so the signals from showing the new connections are not recorded.
    QSignalSpy visibility(&connections, &VexalServerConnectionInfos::visibleChanged);
    QModelIndex i = indexOf(model.QSCEntries->child(0));
    EXPECT_TRUE(model.removeChild(i));
    ASSERT_EQ(connections.count(), 1);
    EXPECT_EQ(connections.GetNameAt(0), "b");
    EXPECT_EQ(textOf(model.QSCEntries->child(0)), "b");
    ASSERT_FALSE(visibility.isEmpty());
    // The signal carries the name and the new state. Whoever listens learns that "a" is hidden by
    // its name, since its position already belongs to "b" once the removal is over.
    EXPECT_EQ(visibility.last(), (QList<QVariant>{"a", false}));
    SDoubleBBox box;
    // Row 0 now stands for b, and its extent must be found through the shifted position.
    EXPECT_TRUE(model.QSCEntries->child(0)->getBoundingBox(box));
}

TEST_F(ListNodes, ListsChangedByOtherCodeReachTheTreeAnnounced)
{
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // The three lists are filled directly, bypassing the tree, so the model can learn of the new
    // entries only from their signals.
    clouds.Add(new ListEntry("/d/direct.las"));
    wms.Add(source("direct"));
    connections.Add(connection("direct"));
    EXPECT_EQ(model.lasEntries->childCount(), 0); // after the list's signal is delivered
    // The signals are queued, so the rows appear only when the event queue runs. Each add must be
    // announced as one inserted row, three in all, or attached views would miss it.
    processQueued();
    EXPECT_EQ(inserted.size(), 3);
    ASSERT_EQ(model.lasEntries->childCount(), 1);
    EXPECT_EQ(textOf(model.lasEntries->child(0)), "[waiting]direct.las");
    EXPECT_EQ(textOf(model.WmsEntries->child(0)), "direct");
    EXPECT_EQ(model.QSCEntries->child(0)->getName(), "direct");

    // Clouds are removed by index, sources and connections by name. Both ways must lead to one
    // announced row removal each.
    clouds.Remove(0);
    wms.Remove("direct");
    connections.Remove("direct");
    processQueued();
    EXPECT_EQ(removed.size(), 3);
    EXPECT_EQ(model.lasEntries->childCount(), 0);
    EXPECT_EQ(model.WmsEntries->childCount(), 0);
    EXPECT_EQ(model.QSCEntries->childCount(), 0);
}

TEST_F(ListNodes, ModelBuiltOverFilledListsShowsTheirEntries)
{
    FakeTreeHost otherHost;
    // Lists that don't exist are passed as null, and the model must still build its groups.
    treeModel other(otherHost, ProjectTreeLists{&clouds, nullptr, nullptr, &wms, nullptr});
    EXPECT_EQ(other.lasEntries->childCount(), 0);
    clouds.Add(new ListEntry("/d/a.las"));
    wms.Add(source("w"));
    // This model is built after the entries were added and processQueued is not called, so its
    // rows must come from reading the lists in the constructor, not from signals.
    treeModel filled(otherHost, ProjectTreeLists{&clouds, nullptr, nullptr, &wms, nullptr});
    // In Fatal mode the tester aborts the run as soon as the model breaks the rules for item
    // models. It is declared after the model, so it is destroyed first.
    QAbstractItemModelTester check(&filled, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(filled.lasEntries->childCount(), 1);
    EXPECT_EQ(filled.WmsEntries->childCount(), 1);
    EXPECT_EQ(filled.dwnEntries->childCount(), 0); // no list
}
