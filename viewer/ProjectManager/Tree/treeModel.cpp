/*
 * Presents the node tree to Qt's views. Each valid index carries its node's pointer, and the
 * invisible root stands for the invalid index, so most calls turn an index into a node and ask
 * that node. Edits and check marks go to the node's setData and are reported if it accepts them.
 * Insertions and removals must be enclosed in the matching begin and end calls, which nodes reach
 * through the model's own wrappers. The model owns the root and, through it, the groups.
 */
#include "ProjectManager/Tree/treeModel.h"

#include "Common/LocalPath.h"

#include "ProjectManager/Tree/MarkerNodes.h"
#include "ProjectManager/Tree/MissionGroupNode.h"
#include "ProjectManager/Tree/ModelListNode.h"
#include "ProjectManager/Tree/VexalServerEntries.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorSrcList.h"
#include "Server/VexalServerConnectionInfos.h"
#include "Settings/ListEntries.h"

#include <QBrush>
#include <QFont>

treeModel::treeModel(IProjectTreeHost& host, const ProjectTreeLists& lists, QObject* parent)
    : QAbstractItemModel(parent)
    , m_host(host)
    , m_lists(lists)
{
    // Rows follow the loop below, not the order of construction: server connections come at row 3,
    // ahead of the WMS sources at row 4.
    rootNode = new node("root");
    lasEntries = new velkorEntries(tr("Point Clouds"), rootNode, this);
    dwnEntries = new velkorEntries(tr("Server downloads"), rootNode, this);
    modelNode = new ModelListNode(rootNode, this);
    ImgEntries = new velkorEntries(tr("Raster data"), rootNode, this);
    WmsEntries = new velkorSrcList(tr("WMS Sources"), rootNode, this);
    QSCEntries = new VexalServerEntries(tr("Server connections"), rootNode, this);
    marker = new velkorMarkers(tr("Markers"), rootNode, this);
    missions = new MissionGroupNode(tr("Mission"), rootNode, this);

    // The Models group is kept but not shown. The groups are in place before they are
    // bound, so that the rows of entries already listed are announced under them.
    for (node* group : std::initializer_list<node*>{lasEntries, dwnEntries, ImgEntries, QSCEntries,
                                                     WmsEntries, marker, missions})
        rootNode->addChild(group);

    lasEntries->setSrcList(lists.clouds);
    ImgEntries->setSrcList(lists.rasters);
    dwnEntries->setSrcList(lists.downloads);
    WmsEntries->setSrcList(lists.wmsSources);
    QSCEntries->setSrcList(lists.connections);
}

treeModel::~treeModel()
{
    // The nodes go while the model they point to still exists.
    delete rootNode;
}

QModelIndex treeModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex checks row and column against rowCount and columnCount, so a position out of range
    // gives an invalid index.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    node* child = getItem(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex treeModel::index(int row, int column, node* parent) const
{
    // This form takes the node directly and checks only the row, not the column.
    if (!parent)
        return QModelIndex();
    node* child = parent->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex treeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    node* p = getItem(index)->parent();
    // The root by identity: asking every parent's name text costs large trees (the mission's) dearly.
    if (!p || p == rootNode)
        return QModelIndex();
    // The parent's index is always in column 0, the only column under which rowCount reports
    // children.
    return createIndex(p->childNumber(), 0, p);
}

int treeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return getItem(parent)->childCount();
}

int treeModel::columnCount(const QModelIndex& parent) const
{
    // The root answers 1, so the top-level groups have column 0 only.
    return getItem(parent)->columnCount();
}

node* treeModel::getItem(const QModelIndex& index) const
{
    if (index.isValid())
        if (auto* n = static_cast<node*>(index.internalPointer()))
            return n;
    // An invalid index means the root, as Qt's views expect for the top level.
    return rootNode;
}

QVariant treeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    node* n = getItem(index);
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0) {
            // A file's name holding bytes of the desktop's own 8-bit encoding shows in it
            // ("maß.las"); a row in trouble says so where the tree shows it, after the name.
            const QVariant value = n->data(0);
            const bool text = value.typeId() == QMetaType::QString;
            const QString name = text ? LocalPath::shownText(value.toString()) : value.toString();
            const node::Trouble trouble = n->trouble();
            // A connection "site" in trouble shows as "site (connection lost)". Both texts are
            // filled in by one call, so a "%2" inside a file name is not taken for a placeholder.
            if (!trouble.words.isEmpty())
                return QStringLiteral("%1 (%2)").arg(name, trouble.words);
            if (text)
                return name;
        }
        // Other columns, and a first column whose value is not text, show the node's value
        // unchanged.
        return n->data(index.column());
    case Qt::ToolTipRole: {
        const QString reason = n->trouble().reason;
        return reason.isEmpty() ? QVariant() : QVariant(reason);
    }
    case Qt::DecorationRole:
        return n->getIcon();
    case Qt::FontRole: {
        QFont font;
        font.setItalic(n->hasHistogram());
        return font;
    }
    case Qt::ForegroundRole:
        // An edit wins over a histogram.
        if (n->hasChanged())
            return QBrush(QColor("Red"));
        if (n->hasHistogram())
            return QBrush(QColor("Yellow"));
        return QVariant();
    case Qt::CheckStateRole: {
        if (index.column() != 0)
            return QVariant();
        const QVariant v = n->data(node::visCol);
        // A bool has to be translated: true would convert to 1, which Qt reads as partially
        // checked, while Qt::Checked is 2.
        if (v.typeId() == QMetaType::Bool)
            return int(v.toBool() ? Qt::Checked : Qt::Unchecked);
        return v; // a check state the node computed
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags treeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The first column has the same flags for every node and is not editable; the node's own flags
    // count only in the other columns.
    if (index.column() == 0)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate;
    return getItem(index)->flags();
}

QVariant treeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
    case 1: return QStringLiteral(" ");
    case 2: return QStringLiteral("value ");
    case 3: return QStringLiteral("y");
    default: return QVariant();
    }
}

bool treeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // This signal goes out before the node is asked, so it is also sent for a change the node then
    // refuses.
    emit somethingChanged();
    node* n = getItem(index);
    if (role == Qt::EditRole) {
        const bool done = n->setData(index.column(), value);
        if (done)
            emit dataChanged(index, index);
        return done;
    }
    if (role == Qt::CheckStateRole) {
        // Only Checked shows the item; Unchecked and PartiallyChecked both hide it.
        if (!n->setData(node::visCol, value.toInt() == Qt::Checked))
            return false;
        emit dataChanged(index, index);
        return true;
    }
    return false;
}

bool treeModel::removeChild(QModelIndex& index)
{
    node* n = getItem(index);
    node* p = n->parent();
    // The root and the top-level groups cannot be removed.
    if (!p || p->data(node::nameCol).toString() == QLatin1String("root"))
        return false;
    const int row = n->childNumber();
    if (row < 0)
        return false;
    // The removal is announced while the row still exists, because Qt adjusts selections and
    // persistent indexes from the old numbering.
    beginRemoveRows(indexOf(p), row, row);
    p->removeChild(row);
    endRemoveRows();
    return true;
}

bool treeModel::removeChildren(node* parent, int first, int last)
{
    // The whole range is checked here because node::removeChildren relies on valid rows. With four
    // children, 2..3 passes and 2..4 is refused.
    if (!parent || parent == rootNode || first < 0 || first > last || last >= parent->childCount())
        return false;
    // One announcement covers the range, so views adjust once instead of once per row.
    beginRemoveRows(indexOf(parent), first, last);
    parent->removeChildren(first, last);
    endRemoveRows();
    return true;
}

void treeModel::changesInModel(QModelIndex& begin, QModelIndex& end)
{
    emit dataChanged(begin, end);
}

void treeModel::viewVisibilityChanged(QMap<int, QString> a_ViewState)
{
    emit viewsChanged(a_ViewState);
}

void treeModel::emitSomChanged()
{
    emit somethingChanged();
    // The layout signals make views arrange the tree anew. No persistent index is moved between
    // them, so this does not serve to announce moved, added or removed rows.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

bool treeModel::isAnyCloudLoaded()
{
    // A missing list counts as no cloud loaded.
    return m_lists.clouds && m_lists.clouds->count() > 0;
}

bool treeModel::isServerDownloading() const
{
    return m_lists.connections && m_lists.connections->IsDownloading();
}

void treeModel::itemClicked(QModelIndex id)
{
    getItem(id)->itemClicked();
}

QModelIndex treeModel::indexOf(node* n, int column) const
{
    // The root has no index of its own, so rows directly below it are announced under the invalid
    // index.
    if (!n || n == rootNode)
        return QModelIndex();
    return createIndex(n->childNumber(), column, n);
}

void treeModel::beginInsertChildren(node* parent, int first, int last)
{
    // Qt keeps beginInsertRows protected, so nodes that enter children themselves come through
    // here. The caller enters the children next and then calls endInsertChildren, as node's
    // constructor does.
    beginInsertRows(indexOf(parent), first, last);
}

void treeModel::beginRemoveChildren(node* parent, int first, int last)
{
    beginRemoveRows(indexOf(parent), first, last);
}

void treeModel::reportRowChanged(node* n)
{
    // A node already taken out of its parent has child number -1 and therefore no row to report.
    if (!n || n == rootNode || n->childNumber() < 0)
        return;
    // The last column depends on the parent: below the root, with one column, it is min(2, 0) = 0;
    // below a group with three columns it is min(2, 2) = 2.
    const int lastColumn = std::min(int(node::visCol), columnCount(parent(indexOf(n))) - 1);
    emit dataChanged(indexOf(n, 0), indexOf(n, lastColumn));
}

void treeModel::reportChildrenChanged(node* parent)
{
    const int rows = int(parent->childs.size());
    if (rows == 0)
        return;
    // Only column 0 is reported, the one that shows the name and the check box. The early return
    // above avoids a range ending at row -1.
    emit dataChanged(index(0, 0, parent), index(rows - 1, 0, parent));
}
