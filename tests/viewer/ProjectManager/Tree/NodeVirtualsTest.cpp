// Every virtual operation of the node base, on each node kind of the tree.
#include "TreeFixtures.h"

#include "ProjectManager/Tree/ModelListNode.h"

using NodeVirtuals = TreeFixture;

namespace {

// What each kind answers for the operations whose answer is fixed.
struct KindExpectation {
    // The tests fill this struct with positional braces such as {"node", 3, 0, false, ...}, so the
    // order of the fields matters.
    QString type;
    int columnCount;
    // The number at the time of the check, so a test has to add its children first.
    int childCount;
    bool hasPureName;
    // Empty for the kinds that must not ask the dialog factory for anything.
    std::optional<NodeDialogKind> dialog;
};

void expectFixedAnswers(node* n, const KindExpectation& e, RecordingDialogFactory& dialogs, FakeTreeHost& host)
{
    // The helper is shared by all kinds, so a failure message needs the kind's name to show which
    // call it came from.
    SCOPED_TRACE(e.type.toStdString());
    EXPECT_EQ(n->getType(), e.type);
    EXPECT_EQ(n->columnCount(), e.columnCount);
    EXPECT_EQ(n->childCount(), e.childCount);
    EXPECT_EQ(n->hasPureName(), e.hasPureName);
    EXPECT_EQ(n->row(), n->childNumber());
    EXPECT_EQ(n->flags(), n->nodeFlag);
    EXPECT_FALSE(n->getIcon().isNull());
    EXPECT_FALSE(menuTexts(n).isEmpty());

    // The snapshot is compared after the three calls below, which must leave the name and the
    // visibility as they were.
    const QList<QVariant> before = n->getFullData();
    n->customAction("Open video"); // no kind here acts on a text
    n->itemClicked();
    // The opposite of the current state is requested, so a kind that did act on the call would
    // differ from the snapshot.
    n->setNodeVisible(!n->getVisible());
    EXPECT_EQ(n->getFullData(), before);

    // Earlier steps may have reached the host, and the comparison below allows exactly one call.
    host.calls.clear();
    n->itemSelected();
    EXPECT_EQ(host.calls, QStringList{"emptyInspector"});

    dialogs.kinds.clear();
    // No widget comes back even for kinds with a dialog; the evidence is the kind that the
    // recording factory noted, which is why its list is emptied first.
    EXPECT_EQ(n->getDelegate(nullptr), nullptr);
    if (e.dialog)
        EXPECT_EQ(dialogs.kinds, QList<NodeDialogKind>{*e.dialog});
    else
        EXPECT_TRUE(dialogs.kinds.isEmpty());
}

} // namespace

TEST_F(NodeVirtuals, PlainNode)
{
    // The parent is given to the constructor, but the node becomes a child only through addChild.
    // Both are needed for its row to be right.
    node* plain = new node("plain", model.missions, &model);
    model.missions->addChild(plain);
    expectFixedAnswers(plain, {"node", 3, 0, false, NodeDialogKind::Node}, dialogs, host);
    EXPECT_EQ(plain->data(node::nameCol), "plain");
    EXPECT_EQ(plain->data(node::valueCol), false);
    EXPECT_FALSE(plain->setData(node::valueCol, 1));
    // A plain node has three columns, so 4 and -1 lie outside and are refused. The value column
    // exists but takes no writes either.
    EXPECT_FALSE(plain->setData(4, 1));
    EXPECT_FALSE(plain->setData(-1, 1));
    EXPECT_TRUE(plain->setData(node::visCol, true));
    EXPECT_TRUE(plain->getVisible());
    EXPECT_EQ(plain->getFullData(), (QList<QVariant>{"node", "plain", true, 0, 0}));
    // The data read out starts with the type, but the data written in does not: five values come
    // out and four go in, so a saved list can't be passed back unchanged.
    plain->setFullData({"renamed", false, 4, 5});
    EXPECT_EQ(plain->getName(), "renamed");
    EXPECT_EQ(plain->getFullData(), (QList<QVariant>{"node", "renamed", false, 4, 5}));
    EXPECT_EQ(menuTexts(plain), (QStringList{"Add", "Remove", "", "Select", "Unselect", "Invert Selection"}));
    EXPECT_EQ(plain->getIcon().toImage(), treeIconImage("folder-empty.png"));
    EXPECT_FALSE(plain->hasHistogram());
    EXPECT_FALSE(plain->hasChanged());
    SDoubleBBox box;
    EXPECT_FALSE(plain->getBoundingBox(box));

    node* child = new node("child", plain, &model);
    plain->addChild(child);
    EXPECT_EQ(plain->childCount(), 1);
    EXPECT_EQ(child->childNumber(), 0);
    // The icon depends on the children: filled as soon as there is one, empty before that.
    EXPECT_EQ(plain->getIcon().toImage(), treeIconImage("folder-filled.png"));
    plain->removeChild(0);
    EXPECT_EQ(plain->childCount(), 0);
    // An index past the end gives null instead of reading beyond the children.
    EXPECT_EQ(plain->child(0), nullptr);

    // Without a parent a node reports one column instead of three, and position 0.
    node root("root");
    EXPECT_EQ(root.columnCount(), 1);
    EXPECT_EQ(root.childNumber(), 0);
}

TEST_F(NodeVirtuals, FileGroupAndFile)
{
    velkorEntries* group = model.lasEntries;
    // Added before the fixed checks, since the group is expected to have one child.
    velkorEntry* file = addCloud("/d/a.las");
    expectFixedAnswers(group, {"velkor_listEntries", 3, 1, false, NodeDialogKind::Entries}, dialogs, host);
    expectFixedAnswers(file, {"velkor_entry", 3, 0, true, NodeDialogKind::Entry}, dialogs, host);

    EXPECT_EQ(group->data(node::valueCol), "(0/1)");
    EXPECT_FALSE(group->data(3).isValid());
    EXPECT_FALSE(group->setData(3, 1));
    EXPECT_EQ(group->getFullData(), (QList<QVariant>{"Point Clouds", false}));
    // The layouts differ here too: reading gives name and visibility, while writing expects the
    // visibility in third place, with an unused value between them.
    group->setFullData({"Point Clouds", QVariant(), true});
    EXPECT_TRUE(group->getVisible());

    EXPECT_EQ(file->getFullData(), (QList<QVariant>{"/d/a.las", int(VS_UNVISIBLE)}));
    file->setFullData({"/d/b.las", QVariant(), true});
    EXPECT_EQ(file->getName(), "/d/b.las");
    // The node holds no name of its own; the rename is written to the list entry at its position.
    EXPECT_EQ(clouds.GetNameAt(0), "/d/b.las");
    EXPECT_EQ(file->data(node::visCol), int(Qt::Checked));
    // After a write through this column, getName gives only the last part of the path, while the
    // column itself returns the full path.
    EXPECT_TRUE(file->setData(velkorEntry::pureNameCol, "/e/c.las"));
    EXPECT_EQ(file->getName(), "c.las");
    EXPECT_EQ(file->data(velkorEntry::pureNameCol), "/e/c.las");
    EXPECT_FALSE(file->setData(3, 1));
    EXPECT_FALSE(file->data(3).isValid());
    SDoubleBBox box;
    EXPECT_TRUE(file->getBoundingBox(box));
    EXPECT_EQ(box.m_XMax, 10);
    file->removeChild(0); // files have no children
    EXPECT_EQ(file->childCount(), 0);

    // The generic add makes a list entry for the node's name.
    node named("/d/generic.las");
    // Only the name is taken from the node. It lives on the stack and remains the test's own
    // object, while the list gets a new entry.
    group->addChild(&named);
    EXPECT_EQ(clouds.GetNameAt(1), "/d/generic.las");
    EXPECT_EQ(group->childCount(), 2);

    QModelIndex i = indexOf(file);
    // Two entries were listed, so what remains is the generic one.
    EXPECT_TRUE(model.removeChild(i));
    EXPECT_EQ(clouds.count(), 1);
}

TEST_F(NodeVirtuals, WmsGroupAndSource)
{
    velkorSrcList* group = model.WmsEntries;
    // The source is added first so that the group's expected child count of 1 holds.
    group->addChild(source("a"));
    velkorSrc* src = group->child(0);
    expectFixedAnswers(group, {"velkor_srcList", 3, 1, true, NodeDialogKind::SrcList}, dialogs, host);
    expectFixedAnswers(src, {"velkor_src", 3, 0, false, NodeDialogKind::Src}, dialogs, host);

    EXPECT_EQ(src->getIcon().toImage(), treeIconImage("WMS-source.png"));
    EXPECT_EQ(menuTexts(src), (QStringList{"&Add", "&Remove", "", "&Properties", "Info", "", "Display &On",
                                           "Display O&ff", "", "Zoom to fit", "", "Select All", "Select None",
                                           "Invert Selection", ""}));
    EXPECT_EQ(menuTexts(group), (QStringList{"&Add", "&Remove", "", "Display &On", "Display O&ff", "", "Zoom to fit",
                                             "", "Select All", "Select None", "Invert Selection"}));
    EXPECT_EQ(src->getFullData(), (QList<QVariant>{"a", true}));
    // The rename and the hiding both land in the source on the list, which the checks read
    // directly through wms.
    src->setFullData({"b", QVariant(), false});
    EXPECT_EQ(wms.GetNameAt(0), "b");
    EXPECT_EQ(src->getName(), "b");
    EXPECT_FALSE(wms.at(0)->getVisible());
    EXPECT_TRUE(src->setData(node::nameCol, "c"));
    EXPECT_EQ(src->data(node::nameCol), "c");
    EXPECT_FALSE(src->setData(node::valueCol, "x"));
    // The group accepts writes to its name and value columns, whereas a single source refuses its
    // value column.
    EXPECT_TRUE(group->setData(node::nameCol, "WMS Sources"));
    EXPECT_TRUE(group->setData(node::valueCol, QString()));

    node named("named");
    named.isVisible = true;
    // As with files, the group builds a new source from the node's name, and the stack object is
    // not handed over.
    group->addChild(&named);
    ASSERT_EQ(wms.count(), 2);
    EXPECT_EQ(wms.GetNameAt(1), "named");
    EXPECT_TRUE(wms.at(1)->getVisible());
}

TEST_F(NodeVirtuals, ConnectionGroupAndConnection)
{
    VexalServerEntries* group = model.QSCEntries;
    group->addChild(connection("a"));
    VexalServerEntry* conn = group->child(0);
    // The connection kinds have no dialog of their own, so the factory must not be asked at all.
    expectFixedAnswers(group, {"VexalServerEntries", 3, 1, true, std::nullopt}, dialogs, host);
    expectFixedAnswers(conn, {"VexalServerEntry", 3, 0, false, std::nullopt}, dialogs, host);

    EXPECT_EQ(menuTexts(conn), (QStringList{"Zoom to fit", "&Download all data", "Connect again", "", "&Remove", "", "Display &On",
                                            "Display O&ff", "", "Select All", "Select None", "Invert Selection"}));
    EXPECT_EQ(menuTexts(group), (QStringList{"&Add", "&Remove", "", "Display &On", "Display O&ff", "", "Select All",
                                             "Select None", "Invert Selection"}));
    EXPECT_FALSE(group->setData(node::valueCol, QString())); // recounts, answers false
    // Hiding the group hides each connection, so the only one here is off before it is renamed and
    // shown again below.
    EXPECT_TRUE(group->setData(node::visCol, false));
    EXPECT_FALSE(connections.isVisible(0));
    conn->setFullData({"renamed", QVariant(), true});
    EXPECT_EQ(connections.GetNameAt(0), "renamed");
    EXPECT_EQ(conn->getName(), "renamed");
    EXPECT_TRUE(connections.isVisible(0));
    EXPECT_EQ(conn->getFullData(), (QList<QVariant>{"renamed", true}));
    EXPECT_EQ(conn->getIcon().toImage(), treeIconImage("WMS-source.png"));

    node named("named");
    // A connection record is made for the bare node, placed after the existing one and carrying
    // its name.
    group->addChild(&named);
    EXPECT_EQ(connections.GetNameAt(1), "named");
}

TEST_F(NodeVirtuals, ModelsAndMissionGroups)
{
    ModelListNode* models = model.modelNode;
    expectFixedAnswers(models, {"node", 3, 0, false, NodeDialogKind::Node}, dialogs, host);
    EXPECT_EQ(menuTexts(models), (QStringList{"&Add", "&Remove", "", "Cache Manager", "", "Zoom to fit", "",
                                              "Select All", "Select None", "Invert Selection"}));
    // The writes are accepted, but nothing is kept for the value column, which still reads as
    // invalid afterwards.
    EXPECT_TRUE(models->setData(node::valueCol, 1));
    EXPECT_TRUE(models->setData(node::nameCol, "Models"));
    EXPECT_FALSE(models->data(node::valueCol).isValid());
    auto* m = new node("m", models, &model);
    models->addChild(m);
    m->isVisible = true;
    EXPECT_EQ(models->data(node::nameCol), "Models(0/1)"); // a bool is not Qt::Checked
    models->removeChild(0);
    // The node is read after its removal, so removeChild must clear its visible flag without
    // destroying it on the spot.
    EXPECT_FALSE(m->isVisible);
    EXPECT_EQ(models->childCount(), 0);

    expectFixedAnswers(model.missions, {"missionGroup", 3, 0, false, NodeDialogKind::Node}, dialogs, host);
    // A mission group with no children answers a plain false for its visibility column.
    EXPECT_EQ(model.missions->data(node::visCol), false);
}
