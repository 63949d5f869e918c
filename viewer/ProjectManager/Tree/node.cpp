/*
 * Supplies the default behaviour of the tree's nodes: column values, ownership of children, menus,
 * extents and the visibility summaries that groups build from their children. A node finds its row
 * through its parent's child list, with a remembered position that is checked before use. Removal
 * either destroys a child at once or takes it out and releases it later. Changes made to all
 * children together are reported through the model, which may be null.
 */
#include "ProjectManager/Tree/node.h"

#include "Common/BaseClass.h"
#include "ProjectManager/Tree/INodeDialogFactory.h"
#include "ProjectManager/Tree/IProjectTreeHost.h"
#include "ProjectManager/Tree/treeModel.h"

#include <QMenu>

#include <stdexcept>

namespace {
// Shared by all nodes, and null until setDialogFactory is called.
INodeDialogFactory* g_dialogFactory = nullptr;
}

node::node(const QString& nm, node* parent, treeModel* mod)
    : QObject(parent)
    , model(mod)
    , type("node")
    , name(nm)
    , parentNode(parent)
    , nodeFlag(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable)
{
}

node::node(node* parent)
    : QObject(parent)
    , model(parent ? parent->model : nullptr)
    , type("node")
    , name("noname")
    , parentNode(parent)
{
    if (!parent)
        return;
    // The row is taken before the child is entered, because Qt wants an insertion announced
    // beforehand: with two children present the new one is announced as row 2.
    const int newRow = int(parent->childs.size());
    if (model)
        model->beginInsertChildren(parent, newRow, newRow);
    parent->addChild(this);
    if (model)
        model->endInsertChildren();
}

node::~node()
{
    // Children are also Qt children of this node. Each one leaves the Qt child list as it is
    // destroyed, so QObject's destructor does not delete it again.
    qDeleteAll(childs);
    childs.clear();
}

void node::setDialogFactory(INodeDialogFactory* factory)
{
    g_dialogFactory = factory;
}

INodeDialogFactory& node::dialogFactory()
{
    // A missing factory raises an error here instead of a null dereference in getDelegate.
    if (!g_dialogFactory)
        throw std::logic_error("node::getDelegate - no node dialog factory installed (node::setDialogFactory)");
    return *g_dialogFactory;
}

QVariant node::data(int column)
{
    switch (column) {
    case nameCol: return name;
    case visCol: return isVisible;
    default: return false;
    }
}

bool node::setData(int column, const QVariant& value)
{
    if (column < 0 || column > columnCount())
        return false;
    switch (column) {
    case nameCol: name = value.toString(); return true;
    case visCol: isVisible = value.toBool(); return true;
    default: return false;
    }
}

QList<QVariant> node::getFullData()
{
    return {type, name, isVisible, x, y};
}

void node::setFullData(QList<QVariant> params)
{
    name = params.value(0).toString();
    isVisible = params.value(1).toBool();
    x = params.value(2).toInt();
    y = params.value(3).toInt();
}

QMenu* node::menuOf(QWidget* parentWindow, const QStringList& entries)
{
    auto* menu = new QMenu(parentWindow);
    for (const QString& entry : entries) {
        if (entry.isEmpty())
            menu->addSeparator();
        else
            menu->addAction(entry);
    }
    return menu;
}

QMenu* node::createMenu(QWidget* parentWindow)
{
    return menuOf(parentWindow, {tr("Add"), tr("Remove"), QString(), tr("Select"), tr("Unselect"),
                                 tr("Invert Selection")});
}

void node::itemClicked() {}

void node::itemSelected()
{
    if (model)
        model->host().showEmptyPropertyInspector();
}

void node::addChild(node* child)
{
    childs.append(child);
}

void node::removeChild(int index)
{
    // The child leaves the list before it is destroyed, so the list never holds a dangling
    // pointer.
    delete childs.takeAt(index);
}

void node::removeChildren(int first, int last)
{
    // Going down keeps the remaining row numbers valid. Going up, removing 1..2 would take the old
    // rows 1 and 3.
    for (int i = last; i >= first; --i)
        removeChild(i);
}

void node::takeChild(int index)
{
    takeChildren(index, index);
}

void node::takeChildren(int first, int last)
{
    // The nodes stay Qt children of this one until the event loop releases them, so they are also
    // destroyed if the group goes first.
    for (int i = first; i <= last; ++i)
        childs[i]->deleteLater();
    // With six children, taking 1..2 turns rows 3, 4 and 5 into 1, 2 and 3, and the loop below
    // stores these as their hints.
    childs.remove(first, last - first + 1);
    // The rows after them moved up: each keeps its place in one step (childNumber).
    for (int i = first; i < childs.size(); ++i)
        childs[i]->rowHint = i;
}

int node::columnCount()
{
    // The root is known by its text here and in getBoundingBox, so its name must stay "root".
    return name == QLatin1String("root") ? 1 : 3;
}

int node::childCount()
{
    return int(childs.size());
}

int node::row()
{
    return childNumber();
}

int node::childNumber()
{
    if (!parentNode)
        return 0;
    // A group of ten thousand clouds counts its visible rows at every change: each row's
    // place is found again in one step, not by a search through the group.
    if (rowHint >= 0 && rowHint < parentNode->childs.size() && parentNode->childs[rowHint] == this)
        return rowHint;
    // A node no longer in the list stores -1, which fails the range check above, so the next call
    // searches again.
    rowHint = int(parentNode->childs.indexOf(this));
    return rowHint;
}

QString node::getName()
{
    return name;
}

bool node::getVisible()
{
    return isVisible;
}

QString node::getType()
{
    return "node";
}

void node::customAction(QString) {}

Qt::ItemFlags node::flags()
{
    return nodeFlag;
}

bool node::hasPureName()
{
    return false;
}

void node::setNodeVisible(bool) {}

bool node::hasHistogram()
{
    return false;
}

bool node::hasChanged()
{
    return false;
}

QPixmap node::treeIcon(const char* fileName)
{
    return QPixmap(QStringLiteral(":/icons/styles/tlo_ciemne/treeIcons/") + QLatin1String(fileName));
}

QPixmap node::getIcon()
{
    return treeIcon(childCount() > 0 ? "folder-filled.png" : "folder-empty.png");
}

bool node::getBoundingBox(SDoubleBBox& bbox)
{
    // The Markers text is translated in treeModel's context because the group was named there;
    // another context could give a different text and the match would fail.
    const bool aggregates = parentNode
        && (parentNode->getName() == QLatin1String("root")
            || parentNode->getName().startsWith(treeModel::tr("Markers")));
    if (!aggregates)
        return false;
    SDoubleBBox total;
    SDoubleBBox_init(total);
    bool any = false;
    for (int i = 0; i < childCount(); ++i) {
        node* c = child(i);
        SDoubleBBox box;
        // A partially checked group answers 1, which reads as true, so its box counts too.
        if (c && c->data(visCol).toBool() && c->getBoundingBox(box)) {
            SDoubleBBox_SumRange(total, box);
            any = true;
        }
    }
    if (!any) {
        bbox.m_XMin = bbox.m_YMin = bbox.m_ZMin = -1;
        bbox.m_XMax = bbox.m_YMax = bbox.m_ZMax = 1;
        return false;
    }
    bbox = total;
    return true;
}

commonDelegate* node::getDelegate(QWidget* parent)
{
    return dialogFactory().create(NodeDialogKind::Node, parent);
}

node::Trouble node::trouble()
{
    return {};
}

int node::calculateVisible()
{
    int visible = 0;
    for (int i = 0; i < childCount(); ++i)
        if (child(i) && child(i)->data(visCol).toBool())
            ++visible;
    return visible;
}

QString node::calculatedString()
{
    return QStringLiteral("(%1/%2)").arg(calculateVisible()).arg(childCount());
}

QVariant node::getVisualStateBasedOnChildren()
{
    bool seenVisible = false;
    bool seenHidden = false;
    for (int i = 0; i < childCount(); ++i) {
        const QVariant v = child(i)->data(visCol);
        // A plain true also converts to 1, the value of Qt::PartiallyChecked. The type check keeps
        // a visible child from being taken for a partially checked group.
        if (v.toInt() == Qt::PartiallyChecked && v.typeId() != QMetaType::Bool)
            return int(Qt::PartiallyChecked);
        (v.toBool() ? seenVisible : seenHidden) = true;
        if (seenVisible && seenHidden)
            return int(Qt::PartiallyChecked);
    }
    // Without children neither flag is set and the result is Unchecked. It is returned as an int,
    // which treeModel::data passes on as a finished check state.
    return int(seenVisible && !seenHidden ? Qt::Checked : Qt::Unchecked);
}

void node::setVisualStateToChildren(QVariant state)
{
    for (int i = 0; i < childCount(); ++i)
        child(i)->setData(visCol, state);
    // One report covers all the rows, after every child has its new state.
    if (childCount() > 0 && model)
        model->reportChildrenChanged(this);
}
