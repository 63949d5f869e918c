// The model over the fixed groups: shape, roles, check states and what may be removed.
#include "TreeFixtures.h"

#include "ProjectManager/Tree/ModelListNode.h"

#include <QBrush>
#include <QFont>
#include <QSignalSpy>

using TreeModel = TreeFixture;

// Pins the order, texts and column counts of the seven top-level groups of an empty project. Rows
// and texts are compared by position, so a new group has to be entered at its place in the list.
TEST_F(TreeModel, FixedGroupsUnderAnInvisibleRootInDisplayOrder)
{
    const QStringList expected{"Point Clouds(0/0)", "Server downloads(0/0)", "Raster data(0/0)",
                               "Server connections(0/0)", "WMS Sources(0/0)", "Markers(0/0)", "Mission"};
    // Asserted, because the loop below takes an index for each expected row.
    ASSERT_EQ(model.rowCount(), expected.size());
    EXPECT_EQ(model.columnCount(), 1); // the view shows one column
    for (int row = 0; row < expected.size(); ++row) {
        const QModelIndex group = model.index(row, 0);
        EXPECT_EQ(model.data(group, Qt::DisplayRole).toString(), expected[row]);
        EXPECT_FALSE(model.parent(group).isValid());
        // Below a group there are three columns, although the top level reports one.
        EXPECT_EQ(model.columnCount(group), 3);
        QModelIndex copy = group;
        EXPECT_FALSE(model.removeChild(copy)) << row; // groups stay
    }
    // Column 1 lies outside the single top-level column, so no index is made for it.
    EXPECT_FALSE(model.index(0, 1).isValid());
    // The invalid index stands for the root, as is usual in Qt's item models.
    EXPECT_EQ(model.getItem(QModelIndex()), model.getRoot());
    // The Models group is kept but not shown.
    EXPECT_EQ(model.modelNode->childNumber(), -1);
    // Being left out of the root's children, which childNumber() reports as -1, does not stop the
    // group from giving its text.
    EXPECT_EQ(model.modelNode->data(node::nameCol), "Models(0/0)");
    QModelIndex invalid;
    EXPECT_FALSE(model.removeChild(invalid));
}

// Sections 0 to 3 have texts, the first two a single space. Section 4, the vertical header and the
// tool tip role give an invalid QVariant.
TEST_F(TreeModel, HeaderTexts)
{
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole), " ");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole), " ");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole), "value ");
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole), "y");
    EXPECT_FALSE(model.headerData(4, Qt::Horizontal, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

// For column 0 the model answers with a fixed set of flags; for column 1 it passes on what the
// node returns from flags().
TEST_F(TreeModel, FlagsOfColumnZeroAreFixedOtherColumnsTheNodes)
{
    velkorEntry* cloud = addCloud("/d/a.las");
    const QModelIndex col0 = indexOf(cloud);
    EXPECT_EQ(model.flags(col0), Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                                     | Qt::ItemIsAutoTristate);
    // Row 0 is the cloud, the sole child of its group.
    EXPECT_EQ(model.flags(model.index(0, 1, indexOf(model.lasEntries))), cloud->flags());
    EXPECT_TRUE(cloud->flags() & Qt::ItemIsAutoTristate); // the group's flags
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
}

// Follows one cloud through the roles: column 0 carries the file name and the check box, column 1
// the full path without a check box.
TEST_F(TreeModel, RolesFollowTheNode)
{
    velkorEntry* cloud = addCloud("/d/a.las");
    const QModelIndex i = indexOf(cloud);
    // The prefix is there although addCloud has already called setReady(true).
    EXPECT_EQ(model.data(i, Qt::DisplayRole), "[waiting]a.las");
    EXPECT_EQ(model.data(model.index(0, 1, indexOf(model.lasEntries)), Qt::DisplayRole), "/d/a.las");
    EXPECT_FALSE(model.data(i, Qt::FontRole).value<QFont>().italic());
    EXPECT_FALSE(model.data(i, Qt::ForegroundRole).isValid());
    EXPECT_EQ(checkOf(cloud), Qt::Unchecked);
    EXPECT_FALSE(model.data(model.index(0, 1, indexOf(model.lasEntries)), Qt::CheckStateRole).isValid());
    EXPECT_FALSE(model.data(i, Qt::ToolTipRole).isValid());
    // The icon depends on the content: the group with a cloud shows the filled folder, the raster
    // group without children the empty one.
    EXPECT_EQ(model.data(indexOf(model.lasEntries), Qt::DecorationRole).value<QPixmap>().toImage(),
              treeIconImage("folder-filled.png"));
    EXPECT_EQ(model.data(indexOf(model.ImgEntries), Qt::DecorationRole).value<QPixmap>().toImage(),
              treeIconImage("folder-empty.png"));

    // The colour is worked out when the role is asked for, so changing the fake file is enough.
    // The index stays usable because no row was added or removed.
    cloudOf("/d/a.las").edited = true;
    EXPECT_EQ(model.data(i, Qt::ForegroundRole).value<QBrush>().color(), QColor("Red"));
}

// Separates three things setData does: its return value, the state it stores and the
// somethingChanged signal.
TEST_F(TreeModel, OnlyCheckedCountsAsVisibleAndEveryCallIsAnnounced)
{
    velkorEntry* cloud = addCloud("/d/a.las");
    QSignalSpy something(&model, &treeModel::somethingChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex i = indexOf(cloud);

    EXPECT_TRUE(model.setData(i, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(checkOf(cloud), Qt::Checked);
    // The partial state is accepted, hence true, but stored as not visible.
    EXPECT_TRUE(model.setData(i, Qt::PartiallyChecked, Qt::CheckStateRole));
    EXPECT_EQ(checkOf(cloud), Qt::Unchecked);
    EXPECT_FALSE(model.setData(i, "x", Qt::ToolTipRole));
    // Three calls, three signals: the refused tool tip role is announced too.
    EXPECT_EQ(something.size(), 3);

    // Drops what the check state calls may have emitted, so that the rename alone is counted.
    changed.clear();
    EXPECT_TRUE(model.setData(i, "shown name", Qt::EditRole));
    // The given name replaces the whole text, including the "[waiting]" prefix.
    EXPECT_EQ(textOf(cloud), "shown name");
    EXPECT_EQ(changed.size(), 1);
}

// A group's box covers its visible children. With none visible the call returns false and still
// overwrites the box with a default from -1 to 1.
TEST_F(TreeModel, GroupBoxIsTheUnionOfVisibleChildren)
{
    // Starts away from the default, so the checks below show that the box was really written.
    SDoubleBBox box = makeBox(5, 5, 5, 6, 6, 6);
    EXPECT_FALSE(model.lasEntries->getBoundingBox(box));
    EXPECT_EQ(box.m_XMin, -1);
    EXPECT_EQ(box.m_ZMax, 1);

    addCloud("/d/a.las");
    files.cloudData.insert("/d/b.las", cloudWithBox(makeBox(-5, 20, 1, 0, 30, 2)));
    model.lasEntries->addChild(new ListEntry("/d/b.las"));
    model.lasEntries->child(1)->setReady(true);
    EXPECT_FALSE(model.lasEntries->getBoundingBox(box)); // none visible yet

    // Setting the group's visibility passes it down to both clouds.
    model.lasEntries->setData(node::visCol, true);
    ASSERT_TRUE(model.lasEntries->getBoundingBox(box));
    // The clouds span x 0..10 and -5..0, y 0..10 and 20..30, z 0..5 and 1..2, so the union starts
    // at x -5 and ends at y 30 and z 5.
    EXPECT_EQ(box.m_XMin, -5);
    EXPECT_EQ(box.m_YMax, 30);
    EXPECT_EQ(box.m_ZMax, 5);

    // A node below a group is not a group: its own answer, and a plain node has none.
    node plain("plain", model.lasEntries, &model);
    SDoubleBBox untouched = makeBox(7, 7, 7, 8, 8, 8);
    EXPECT_FALSE(plain.getBoundingBox(untouched));
    // Unlike a group, the plain node leaves the caller's box as it was.
    EXPECT_EQ(untouched.m_XMin, 7);
}

// Takes a mission node through its life under the group: it is inserted, shown through the group
// and removed through the model, which then tells the host.
TEST_F(TreeModel, MissionGroupExistsBeforeAnyMissionAndReportsItsRemoval)
{
    MissionGroupNode* missions = model.missions;
    EXPECT_EQ(missions->getName(), "Mission");
    EXPECT_EQ(missions->childCount(), 0);
    EXPECT_EQ(menuTexts(missions), (QStringList{"&Add", "&Remove", "", "Display &On", "Display O&ff", "",
                                                "Zoom to fit"}));

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    auto* mission = new node(missions); // mission nodes enter themselves
    // One announcement, with the group as parent: views learn of the node although the test never
    // called addChild.
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][0].value<QModelIndex>(), indexOf(missions));
    EXPECT_EQ(mission->name, "noname");
    EXPECT_EQ(mission->model, &model);

    missions->setData(node::visCol, true);
    EXPECT_TRUE(mission->getVisible());
    EXPECT_EQ(checkOf(missions), Qt::Checked);

    // The index is taken after the insertion, when the node has its row.
    QModelIndex i = indexOf(mission);
    EXPECT_TRUE(model.removeChild(i));
    EXPECT_EQ(missions->childCount(), 0);
    // The whole list is compared, so a second or different host call would fail here.
    EXPECT_EQ(host.calls, QStringList{"missionRemoved"});
}

TEST_F(TreeModel, PartlyCheckedChildMakesTheGroupPartlyChecked)
{
    auto* a = new node(model.missions);
    auto* b = new node(model.missions);
    // The fields are set directly, without setData, so the group can only get its state by looking
    // at its children when asked.
    a->isVisible = true;
    b->isVisible = true;
    EXPECT_EQ(checkOf(model.missions), Qt::Checked);
    b->isVisible = false;
    EXPECT_EQ(checkOf(model.missions), Qt::PartiallyChecked);

    // A child reporting a partial check state as a number.
    ModelListNode models;
    node partly("p", &models, nullptr);
    models.addChild(&partly);
    node shown("s", &models, nullptr);
    shown.isVisible = true;
    models.addChild(&shown);
    partly.isVisible = false;
    // One hidden and one shown child give the partial state, here as a plain int.
    EXPECT_EQ(models.data(node::visCol), int(Qt::PartiallyChecked));
    // The children live on the stack and are destroyed before the group, so the list is emptied
    // while its pointers are still good.
    models.childs.clear();
}

// Checks that the two notifications stay apart: after both calls somethingChanged has been emitted
// once, so the view change did not add a second one.
TEST_F(TreeModel, SomethingChangedRelaysAndViewsChanged)
{
    QSignalSpy something(&model, &treeModel::somethingChanged);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy views(&model, &treeModel::viewsChanged);
    model.emitSomChanged();
    model.viewVisibilityChanged({{1, "View 1"}});
    EXPECT_EQ(something.size(), 1);
    EXPECT_EQ(layout.size(), 1);
    ASSERT_EQ(views.size(), 1);
    EXPECT_FALSE(model.isAnyCloudLoaded());
    // A single ready cloud is enough to turn the answer to true.
    addCloud("/d/a.las");
    EXPECT_TRUE(model.isAnyCloudLoaded());
}
