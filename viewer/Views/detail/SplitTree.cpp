/*
 * Keeps the layout of a split window as a binary tree. A leaf is one viewport; a node with
 * children is a rectangle cut by a line, stored as a fraction of its width or height. Splitting
 * gives a leaf two children, removing a leaf lets its sibling take the parent's place, and moving
 * a line changes one fraction; after the last two, resplit() recomputes the rectangles below. One
 * ViewportIds object is passed along to hand out ids and take back freed ones.
 */
#include "Views/detail/SplitTree.h"

#include <QDebug>

#include <algorithm>

namespace SplitTree {

namespace {

// A line move must leave every viewport of the node's subtree this usable.
constexpr int kMinWidthAfterMove = 120;
constexpr int kMinHeightAfterMove = 20; // exclusive

} // namespace

// Freed ids go first, the smallest at the front because reuseId() sorts: after 3 and then 2 are
// given back, the next call returns 2.
int ViewportIds::newId()
{
    if (!idsToReuse.isEmpty()) {
        const int id = idsToReuse.takeFirst();
        qDebug() << "Id reuse " << id;
        return id;
    }
    return nextId++;
}

void ViewportIds::reuseId(int id)
{
    // An id given back twice is stored once; otherwise two views could later receive the same id.
    if (!idsToReuse.contains(id)) {
        idsToReuse.append(id);
        qDebug() << "Added view id" << id;
    }
    std::sort(idsToReuse.begin(), idsToReuse.end());
}

int Node::getLeafCount() const
{
    return hasChildren() ? leftChild->getLeafCount() + rightChild->getLeafCount() : 1;
}

bool Node::canSplitAt(int x, int y, SplitType type) const
{
    if (hasChildren())
        return leftChild->canSplitAt(x, y, type) || rightChild->canSplitAt(x, y, type);
    if (!viewport.contains(x, y))
        return false;
    // The right part starts at x + 1, hence >= on one side and > on the other. For 0 to 1000 cut
    // at 400, the left part spans 400 and the right one, from 401, spans 599; both spans must
    // reach MIN_WIDTH.
    if (isLeftRightSplit(type))
        return x - viewport.getXMin() >= MIN_WIDTH && viewport.getXMax() - x > MIN_WIDTH;
    if (isTopBottomSplit(type))
        return y - viewport.getYMin() >= MIN_HEIGHT && viewport.getYMax() - y > MIN_HEIGHT;
    return false;
}

bool Node::splitAt(int x, int y, SplitType type, ViewportIds& ids)
{
    // Checked before anything changes, so a refused split uses up no id.
    if (!canSplitAt(x, y, type))
        return false;
    if (hasChildren()) {
        // The check above found a leaf that can be split, so if the left side refuses, the right
        // side accepts and its result need not be read.
        if (!leftChild->splitAt(x, y, type, ids))
            rightChild->splitAt(x, y, type, ids);
        return true;
    }
    const Viewport& v = viewport;
    // The node keeps its viewport and id when it becomes an inner node. Splitting leaf 1 with new
    // id 2 gives node 1 over leaves 1 and 2, so an id alone does not tell a leaf from the node
    // above it.
    const int id = v.getId();
    const int parent = v.getParentId();
    splitType = type;
    ids.lastSplitViewportId = id;
    ids.lastNewId = ids.newId();
    if (isLeftRightSplit(type)) {
        // Stored as a fraction, so resplit() can keep the proportion when the rectangle changes
        // size.
        splitPosition = float(x - v.getXMin()) / float(v.getWidth());
        leftChild = NodePtr::create(Viewport(v.getXMin(), v.getYMin(), x, v.getYMax(), id, parent));
        rightChild = NodePtr::create(Viewport(x + 1, v.getYMin(), v.getXMax(), v.getYMax(), ids.lastNewId, id));
    } else {
        // The split view keeps the upper part and so its title bar; the new one gets the
        // lower part, which leaves room for its own title bar under the line.
        splitPosition = float(y - v.getYMin()) / float(v.getHeight());
        leftChild = NodePtr::create(Viewport(v.getXMin(), v.getYMin(), v.getXMax(),
                                             y - Viewport::titleBarHeight, ids.lastNewId, id));
        rightChild = NodePtr::create(Viewport(v.getXMin(), y + 1, v.getXMax(), v.getYMax(), id, parent));
    }
    return true;
}

const Viewport* Node::findViewport(int x, int y, bool withTitleBar) const
{
    // A point outside this rectangle is not looked for in the children. The result is null if no
    // leaf holds the point; otherwise it points into the tree and must not be kept across changes
    // to it.
    if (!(withTitleBar ? viewport.containsWithTitleBar(x, y) : viewport.contains(x, y)))
        return nullptr;
    if (!hasChildren())
        return &viewport;
    const Viewport* found = leftChild->findViewport(x, y, withTitleBar);
    return found ? found : rightChild->findViewport(x, y, withTitleBar);
}

void Node::collectLeaves(QList<Node*>& leaves)
{
    if (!hasChildren()) {
        leaves.append(this);
        return;
    }
    leftChild->collectLeaves(leaves);
    rightChild->collectLeaves(leaves);
}

void Node::takeOver(const Node& child)
{
    const NodePtr left = child.leftChild; // child may be held only by this node
    const NodePtr right = child.rightChild;
    // The node keeps its own rectangle and takes only the child's ids. The adopted children still
    // have their old rectangles until removeViewport() calls resplit().
    viewport = Viewport(viewport.getXMin(), viewport.getYMin(), viewport.getXMax(), viewport.getYMax(),
                        child.viewport.getId(), child.viewport.getParentId());
    splitPosition = child.splitPosition;
    splitType = child.splitType;
    leftChild = left;
    rightChild = right;
}

bool Node::removeViewport(int id, ViewportIds& ids)
{
    // A leaf cannot remove itself, so the last remaining viewport stays.
    if (!hasChildren())
        return false;
    NodePtr kept;
    // isLeaf() matters because an inner node can carry the id of a leaf below it; matching the id
    // alone could drop a whole subtree.
    if (leftChild->isLeaf() && leftChild->viewport.getId() == id)
        kept = rightChild;
    else if (rightChild->isLeaf() && rightChild->viewport.getId() == id)
        kept = leftChild;
    if (!kept)
        return leftChild->removeViewport(id, ids) || rightChild->removeViewport(id, ids);
    takeOver(*kept);
    ids.reuseId(id);
    resplit(viewport);
    // Has to follow takeOver(), since viewport.getId() must already be the id of the kept child.
    reorganizeParentship(id, viewport.getId());
    return true;
}

void Node::reorganizeParentship(int removedId, int newParentId)
{
    if (viewport.getParentId() == removedId)
        viewport = Viewport(viewport.getXMin(), viewport.getYMin(), viewport.getXMax(),
                            viewport.getYMax(), viewport.getId(), newParentId);
    if (hasChildren()) {
        leftChild->reorganizeParentship(removedId, newParentId);
        rightChild->reorganizeParentship(removedId, newParentId);
    }
}

void Node::changeChildSplitPosition(float position, int idLeft, int idRight, bool isVertical)
{
    if (!hasChildren())
        return;
    // The line belongs to the node whose two branches each hold one of the ids; any other node
    // passes the call down.
    const QList<int> leftBranch = getBranch(*leftChild);
    const QList<int> rightBranch = getBranch(*rightChild);
    const auto holdsEither = [&](const QList<int>& branch) {
        return branch.contains(idLeft) || branch.contains(idRight);
    };
    if (holdsEither(leftBranch) && holdsEither(rightBranch)) {
        // This node owns the line. isVertical names the direction of the move: false moves
        // a vertical line sideways, true a horizontal line up or down.
        const float old = splitPosition;
        // Turns the position into a fraction of this node: 300 in a viewport that starts at 100
        // and is 800 wide gives 0.25.
        splitPosition = isVertical
            ? float((double(position) - viewport.getYMin()) / viewport.getHeight())
            : float((double(position) - viewport.getXMin()) / viewport.getWidth());
        resplit(viewport);
        // The new rectangles are applied first because the check reads them from the leaves; if
        // one is too small, the old fraction is put back. A sideways move changes widths, hence
        // the negated flag.
        if (!canChangeSplitPosition(!isVertical)) {
            splitPosition = old;
            resplit(viewport);
        }
        return;
    }
    if (rightChild->hasChildren())
        rightChild->changeChildSplitPosition(position, idLeft, idRight, isVertical);
    if (leftChild->hasChildren())
        leftChild->changeChildSplitPosition(position, idLeft, idRight, isVertical);
}

bool Node::canChangeSplitPosition(bool leftRight) const
{
    if (hasChildren())
        return leftChild->canChangeSplitPosition(leftRight) && rightChild->canChangeSplitPosition(leftRight);
    // A width of 120 passes; a height of 20 fails and 21 passes.
    return leftRight ? viewport.getWidth() >= kMinWidthAfterMove : viewport.getHeight() > kMinHeightAfterMove;
}

int Node::getParent(int id) const
{
    // 0 means not found, and the test of the left result below relies on it, so 0 cannot serve as
    // a viewport id.
    if (!hasChildren())
        return 0;
    if ((leftChild->isLeaf() && leftChild->viewport.getId() == id)
        || (rightChild->isLeaf() && rightChild->viewport.getId() == id))
        return viewport.getId();
    if (const int found = leftChild->getParent(id))
        return found;
    return rightChild->getParent(id);
}

void Node::getViewportsIds(QSet<int>& ids) const
{
    // Ids of inner nodes are included; the set absorbs those that repeat a leaf's id.
    ids.insert(viewport.getId());
    if (hasChildren()) {
        leftChild->getViewportsIds(ids);
        rightChild->getViewportsIds(ids);
    }
}

QList<int> Node::getBranch(const Node& node)
{
    // May hold an id twice, which does no harm as the callers only ask contains().
    QList<int> branch{node.viewport.getId()};
    if (node.hasChildren()) {
        branch += getBranch(*node.rightChild);
        branch += getBranch(*node.leftChild);
    }
    return branch;
}

void Node::resplit(const Viewport& rect)
{
    resplit(rect.getXMin(), rect.getYMin(), rect.getXMax(), rect.getYMax());
}

void Node::resplit(int x0, int y0, int x1, int y1)
{
    viewport = Viewport(x0, y0, x1, y1, viewport.getId(), viewport.getParentId());
    if (!hasChildren())
        return;
    // The line in single precision, truncated toward zero.
    if (isLeftRightSplit(splitType)) {
        // From 0 to 999 at 0.5 the line is 499.5, cut to 499: the left child gets 0 to 499, the
        // right one 500 to 999.
        const int x = int(float(x0) + splitPosition * float(x1 - x0));
        leftChild->resplit(x0, y0, x, y1);
        rightChild->resplit(x + 1, y0, x1, y1);
    } else {
        const int y = int(float(y0) + splitPosition * float(y1 - y0));
        // Leaves the same strip for the lower view's title bar as splitAt() does.
        leftChild->resplit(x0, y0, x1, y - Viewport::titleBarHeight);
        rightChild->resplit(x0, y + 1, x1, y1);
    }
}

} // namespace SplitTree
