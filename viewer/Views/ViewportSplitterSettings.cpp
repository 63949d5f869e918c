// ViewportSplitter: the layout in the project's "Views" group. Nodes are numbered from 1 in
// pre-order (node, left subtree, right subtree); each node's keys begin with "node_<n>_", its
// viewport's with "viewport_<n>_", and an inner node names its children by their numbers.
#include "Views/ViewportSplitter.h"

#include "Views/detail/SplitTree.h"

#include <QDebug>
#include <QSettings>

#include <vector>

struct ViewportSplitter::NodeRecord {
    Viewport viewport{0, 0, 0, 0};
    float splitPosition = 0.0f;
    SplitType splitType = LeftRight;
    std::vector<NodeRecord> children; // none (a leaf) or two
};

namespace {

const QString kGroup = QStringLiteral("Views");
const QString kViewsInfo = QStringLiteral("viewsInfo");
constexpr int kNoChild = -1;
// A full tree of four viewports has seven nodes: a layout never needs more.
constexpr int kMaxNodes = 2 * ViewportSplitter::MAX_VIEWPORTS - 1;

QString nodeKey(int n, const char* name)
{
    return QStringLiteral("node_%1_").arg(n) + QLatin1String(name);
}

QString viewportKey(int n, const char* name)
{
    return QStringLiteral("viewport_%1_").arg(n) + QLatin1String(name);
}

// Writes the node as number `next` and its subtrees after it; returns the node's number.
int writeNode(QSettings& qs, const SplitTree::Node& node, int& next)
{
    const int n = next++;
    qs.setValue(nodeKey(n, "splitPosition"), QVariant(node.splitPosition));
    qs.setValue(nodeKey(n, "splitType"), int(node.splitType));
    qs.setValue(nodeKey(n, "leftChildId"), kNoChild);
    qs.setValue(nodeKey(n, "rightChildId"), kNoChild);
    const Viewport& v = node.viewport;
    qs.setValue(viewportKey(n, "id"), v.getId());
    qs.setValue(viewportKey(n, "parentId"), v.getParentId());
    qs.setValue(viewportKey(n, "xMin"), v.getXMin());
    qs.setValue(viewportKey(n, "xMax"), v.getXMax());
    qs.setValue(viewportKey(n, "yMin"), v.getYMin());
    qs.setValue(viewportKey(n, "yMax"), v.getYMax());
    if (node.hasChildren()) {
        qs.setValue(nodeKey(n, "leftChildId"), writeNode(qs, *node.leftChild, next));
        qs.setValue(nodeKey(n, "rightChildId"), writeNode(qs, *node.rightChild, next));
    }
    return n;
}

} // namespace

// Reads node n and, when it names two children that can be read, its subtrees. A child
// number that is missing (0), already read or beyond a full tree makes the node a leaf,
// so a layout from another writer always ends.
ViewportSplitter::NodeRecord ViewportSplitter::readNode(QSettings& qs, int n, QSet<int>& read)
{
    qDebug() << "ViewportSplitter::readNodeFromSettings";
    read.insert(n);
    const auto intAt = [&qs](const QString& key) { return qs.value(key).toInt(); };
    NodeRecord record;
    record.splitPosition = qs.value(nodeKey(n, "splitPosition")).toFloat();
    record.splitType = SplitType(intAt(nodeKey(n, "splitType")));
    record.viewport = Viewport(intAt(viewportKey(n, "xMin")), intAt(viewportKey(n, "yMin")),
                               intAt(viewportKey(n, "xMax")), intAt(viewportKey(n, "yMax")),
                               intAt(viewportKey(n, "id")), intAt(viewportKey(n, "parentId")));
    const int left = intAt(nodeKey(n, "leftChildId"));
    const int right = intAt(nodeKey(n, "rightChildId"));
    if (left == kNoChild || right == kNoChild)
        return record;
    const auto readable = [&read](int child, int room) {
        return child > 0 && !read.contains(child) && read.size() + room <= kMaxNodes;
    };
    if (left == right || !readable(left, 2))
        return record;
    NodeRecord leftRecord = readNode(qs, left, read);
    if (!readable(right, 1))
        return record;
    record.children.push_back(std::move(leftRecord));
    record.children.push_back(readNode(qs, right, read));
    return record;
}

void ViewportSplitter::writeToSettings(QSettings& qs)
{
    qs.beginGroup(kGroup);
    qs.setValue(kViewsInfo, 1);
    int next = 1;
    writeNode(qs, *m_root, next);
    qs.endGroup();
}

void ViewportSplitter::readFromSettings(QSettings& qs)
{
    qDebug() << "ViewportSplitter::readFromSettings";
    qs.beginGroup(kGroup);
    if (!qs.contains(kViewsInfo)) {
        qs.endGroup();
        return;
    }
    QSet<int> read;
    const NodeRecord rootRecord = readNode(qs, 1, read);
    qs.endGroup();

    m_ids->idsToReuse = {1, 2, 3, 4};
    m_root = buildNode(rootRecord);
    setNextId();
    emit viewportsChanged();
}

ViewportSplitter::NodePtr ViewportSplitter::buildNode(const NodeRecord& record)
{
    NodePtr node = NodePtr::create(record.viewport);
    node->splitPosition = record.splitPosition;
    node->splitType = record.splitType;
    m_ids->idsToReuse.removeOne(record.viewport.getId());
    if (record.children.size() == 2) {
        const int id = record.viewport.getId();
        node->leftChild = buildNode(record.children[0]);
        emit publishNewViewCreationInfo(node->leftChild->viewport.getId(), id);
        node->rightChild = buildNode(record.children[1]);
        emit publishNewViewCreationInfo(node->rightChild->viewport.getId(), id);
    }
    return node;
}
