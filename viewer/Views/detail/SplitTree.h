#pragma once
// The split tree behind ViewportSplitter (this folder only): each leaf is one viewport, each
// inner node a split line with the fraction of its rectangle at which it lies, and the ids
// handed out to new viewports. GUI thread only.
#include "Views/SplitType.h"
#include "Views/Viewport.h"

#include <QList>
#include <QSet>
#include <QSharedPointer>

namespace SplitTree {

// View ids: freed ids (kept ascending, without duplicates) are handed out before new ones.
struct ViewportIds {
    int nextId = 2; // the next id never handed out yet
    QList<int> idsToReuse;
    int lastNewId = 0; // of the last leaf split
    int lastSplitViewportId = 0;

    int newId();
    void reuseId(int id);
};

class Node;
using NodePtr = QSharedPointer<Node>;

class Node {
public:
    static constexpr int MIN_WIDTH = 130;  // each part of a left/right split, line not counted
    static constexpr int MIN_HEIGHT = 100; // each part of a top/bottom split, a title bar included

    explicit Node(const Viewport& viewport) : viewport(viewport) {}

    bool isLeaf() const { return !leftChild && !rightChild; }
    bool hasChildren() const { return leftChild && rightChild; }
    int getLeafCount() const;

    bool canSplitAt(int x, int y, SplitType type) const;
    // The new view gets the right part, or the lower part; ids.lastNewId and
    // ids.lastSplitViewportId tell which.
    bool splitAt(int x, int y, SplitType type, ViewportIds& ids);
    // The leaf viewport containing the point (each taken with its title bar, when asked),
    // null when none does.
    const Viewport* findViewport(int x, int y, bool withTitleBar) const;
    // Leaves in order: left (or lower) subtree first.
    void collectLeaves(QList<Node*>& leaves);
    // Only an inner node removes: the sibling of the removed leaf takes the node's place.
    bool removeViewport(int id, ViewportIds& ids);
    void changeChildSplitPosition(float position, int idLeft, int idRight, bool isVertical);
    // Every leaf at least 120 pixels wide (leftRight), or more than 20 high.
    bool canChangeSplitPosition(bool leftRight) const;
    // The id of the node whose child is the leaf with that id, 0 when none.
    int getParent(int id) const;
    void reorganizeParentship(int removedId, int newParentId);
    void getViewportsIds(QSet<int>& ids) const;
    // The node's id, then its right branch, then its left branch.
    static QList<int> getBranch(const Node& node);
    void resplit(int x0, int y0, int x1, int y1);
    void resplit(const Viewport& rect);

    Viewport viewport;
    NodePtr leftChild;  // the left or lower part
    NodePtr rightChild; // the right or upper part
    float splitPosition = 0.0f; // fraction of the width or height, from xMin or yMin
    SplitType splitType = LeftRight;

private:
    void takeOver(const Node& child);
};

} // namespace SplitTree
