// The node edit dialogs: forms, the values they exchange, and the factory the nodes use.
#include "ProjectManager/Tree/Dialogs/NameVisibleDialogs.h"
#include "ProjectManager/Tree/Dialogs/NodeDialogFactory.h"
#include "ProjectManager/Tree/Dialogs/markerDialog.h"
#include "ProjectManager/Tree/Dialogs/markersDialog.h"
#include "ProjectManager/Tree/Dialogs/nodeDialog.h"
#include "ProjectManager/Tree/IProjectTreeHost.h"
#include "ProjectManager/Tree/MissionGroupNode.h"
#include "ProjectManager/Tree/treeModel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every callback is empty, so a treeModel, which needs a host to be constructed, can be built here
// without a project panel.
class NoHost : public IProjectTreeHost {
public:
    void showEmptyPropertyInspector() override {}
    void refreshCloudProperties() override {}
    void missionRemoved() override {}
};

// A visible node named "item" below the mission group, with its index.
struct NodeAt {
    // The declaration order matters because members are initialised in it: the model takes the
    // host, and the node takes the model's mission group as parent. Moving item above model would
    // read model.missions before it exists.
    NoHost host;
    treeModel model{host, ProjectTreeLists{}};
    node* item = new node(model.missions);
    QModelIndex index;
    NodeAt()
    {
        item->name = "item";
        item->isVisible = true;
        // The dialogs get only this index and find their node through it, so it has to come from
        // the same model that holds the item.
        index = model.indexOf(item);
    }
};

// One row of the form table. The name becomes the suffix of the generated test, so it must be
// unique and use only characters gtest accepts there; className must match the Qt meta-object name
// exactly.
struct FormCase {
    const char* name;
    NodeDialogKind kind;
    const char* className;
    int width, height;
    int columns;
};

class NodeDialogForms : public ::testing::TestWithParam<FormCase> {};

} // namespace

TEST_P(NodeDialogForms, FactoryMakesTheFormOfTheKind)
{
    NodeDialogFactory factory;
    // With a null parent no Qt object owns the dialog, so the unique_ptr alone deletes it.
    std::unique_ptr<commonDelegate> dialog(factory.create(GetParam().kind, nullptr));
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->metaObject()->className(), GetParam().className);
    EXPECT_EQ(dialog->windowTitle(), "Dialog");
    EXPECT_EQ(dialog->size(), QSize(GetParam().width, GetParam().height));
    EXPECT_EQ(dialog->columnCount(), GetParam().columns);
    // Column 7 lies past the largest column count in the table, 5, so one check covers an
    // out-of-range column for each form: it gives an invalid QVariant.
    EXPECT_FALSE(dialog->getData(7).isValid());
}

INSTANTIATE_TEST_SUITE_P(All, NodeDialogForms,
    ::testing::Values(FormCase{"Node", NodeDialogKind::Node, "nodeDialog", 140, 172, 4},
                      FormCase{"Entries", NodeDialogKind::Entries, "entriesDialog", 234, 300, 2},
                      FormCase{"Entry", NodeDialogKind::Entry, "entryDialog", 214, 300, 2},
                      FormCase{"Src", NodeDialogKind::Src, "srcDialog", 230, 300, 2},
                      FormCase{"SrcList", NodeDialogKind::SrcList, "srcListDialog", 253, 300, 2},
                      FormCase{"Marker", NodeDialogKind::Marker, "markerDialog", 157, 173, 5},
                      FormCase{"Markers", NodeDialogKind::Markers, "markersDialog", 400, 570, 2}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(NodeDialogs, TwoColumnDialogsExchangeNameAndVisibility)
{
    NodeAt at;
    // The order is relied on below: index 0 is the entriesDialog and index 3 the srcListDialog.
    std::unique_ptr<NameVisibleDialog> dialogs[] = {std::make_unique<entriesDialog>(), std::make_unique<entryDialog>(),
                                                    std::make_unique<srcDialog>(), std::make_unique<srcListDialog>()};
    for (auto& d : dialogs) {
        d->setDialogData(at.index);
        EXPECT_EQ(d->ownerNode, at.item);
        EXPECT_EQ(d->getData(0), "item");
        // Column 1 carries no value in these forms; visibility is read from column 2, even though
        // columnCount gives 2.
        EXPECT_FALSE(d->getData(1).isValid());
        EXPECT_EQ(d->getData(2), true);
    }
    // The visibility button's object name and caption differ between forms. findChild matches the
    // exact object name and returns null otherwise, so renaming a widget in a form crashes this
    // test rather than failing an expectation.
    EXPECT_EQ(dialogs[3]->findChild<QAbstractButton*>("isVisButton")->text(), "is Visible");
    EXPECT_EQ(dialogs[0]->findChild<QAbstractButton*>("visibleButton")->text(), "isVisible");
    EXPECT_EQ(dialogs[0]->findChild<QLabel*>("nameLabel")->text(), "Name");
}

TEST(NodeDialogs, NodeDialogExchangesFourValues)
{
    NodeAt at;
    nodeDialog d;
    d.setDialogData(at.index);
    EXPECT_EQ(d.getData(0), "item");
    EXPECT_EQ(d.getData(1), true);
    EXPECT_EQ(d.getData(2), 1); // the visibility column read as a number
    EXPECT_EQ(d.getData(3), 0);
    // Setting the widget directly stands in for the user's typing, and getData then reports the
    // widget's current value, 9, not the one loaded from the node.
    d.findChild<QSpinBox*>("ySpinBox")->setValue(9);
    EXPECT_EQ(d.getData(3), 9);
    auto* type = d.findChild<QComboBox*>("typeBox");
    ASSERT_EQ(type->count(), 3);
    EXPECT_EQ(type->itemText(2), "pointCloud");

    // What the dialog holds is what the node's setFullData takes.
    d.findChild<QLineEdit*>("nameEdit")->setText("renamed");
    // The list position is the column number, so the order must stay as getData numbers it. Here
    // it becomes "renamed", true, 1, 9, and setFullData takes the name from position 0 and y from
    // position 3.
    QList<QVariant> values;
    for (int c = 0; c < d.columnCount(); ++c)
        values << d.getData(c);
    at.item->setFullData(values);
    EXPECT_EQ(at.item->getName(), "renamed");
    EXPECT_EQ(at.item->y, 9);
}

TEST(NodeDialogs, MarkerDialogsAnswerTheirFewColumns)
{
    NodeAt at;
    markerDialog marker;
    marker.setDialogData(at.index);
    EXPECT_EQ(marker.getData(0), "item");
    EXPECT_EQ(marker.getData(1).toDouble(), 0.0);
    EXPECT_EQ(marker.getData(2), true);
    // The form counts five columns, but the last two hold no value, so a caller looping to
    // columnCount must accept invalid variants.
    EXPECT_FALSE(marker.getData(3).isValid());
    EXPECT_FALSE(marker.getData(4).isValid());
    // Column 1 above gave 0.0 while this box shows 1.0, so that column does not report this spin
    // box.
    EXPECT_EQ(marker.findChild<QDoubleSpinBox*>("ySpinBox")->value(), 1.0);

    markersDialog markers;
    markers.setDialogData(at.index);
    EXPECT_EQ(markers.ownerNode, at.item);
    EXPECT_EQ(markers.getData(0), "item");
    EXPECT_FALSE(markers.getData(1).isValid());
    EXPECT_EQ(markers.getData(2), true);
    EXPECT_EQ(markers.findChild<QComboBox*>("analysisBox")->count(), 0);
}

TEST(NodeDialogs, NodesAskTheInstalledFactory)
{
    NodeAt at;
    // The factory is static state shared by all nodes. This expectation holds only while none is
    // installed, so a test that installs one has to take it out again.
    EXPECT_THROW(at.item->getDelegate(nullptr), std::logic_error);
    NodeDialogFactory factory;
    node::setDialogFactory(&factory);
    std::unique_ptr<commonDelegate> d(at.item->getDelegate(nullptr));
    // The factory is a local object, so the static pointer must be cleared before it goes out of
    // scope, or later nodes would use a dangling one. The dialog already made stays valid, being
    // owned by d.
    node::setDialogFactory(nullptr);
    // The cast gives null for any other dialog class, so this also shows that a plain node asks
    // for the nodeDialog form.
    EXPECT_NE(qobject_cast<nodeDialog*>(d.get()), nullptr);
}
