/*
 * Serves layout queries and edits by handing them to a tree whose leaves are the viewports.
 * Splitting and removing also pass the tree the id record, which it shares with the id methods at
 * the end. The tree changes first and signals follow, so a directly connected slot already sees
 * the new layout. Resizing and moving a split line emit nothing here.
 */
#include "Views/ViewportSplitter.h"

#include "Views/detail/SplitTree.h"

#include <algorithm>

Viewport ViewportIterator::getNext()
{
    if (!hasNext())
        return Viewport::invalidViewport;
    return m_viewports[m_currentViewport++];
}

// The title bar's rows are taken off the top: a height of 600 gives yMax 577, leaving rows 577 to
// 599.
ViewportSplitter::ViewportSplitter(int width, int height, QObject* parent)
    : QObject(parent)
    , m_root(NodePtr::create(Viewport(0, 0, width, height - Viewport::titleBarHeight, 1, 0)))
    , m_ids(std::make_unique<SplitTree::ViewportIds>())
{
}

// Defined here because the unique_ptr needs the complete ViewportIds type, which the header only
// declares.
ViewportSplitter::~ViewportSplitter() = default;

int ViewportSplitter::getNumberOfViewports() const
{
    return m_root->getLeafCount();
}

QSet<int> ViewportSplitter::getViewportsIds() const
{
    QSet<int> ids;
    m_root->getViewportsIds(ids);
    return ids;
}

bool ViewportSplitter::canSplitAt(int x, int y, SplitType type) const
{
    return getNumberOfViewports() < MAX_VIEWPORTS && m_root->canSplitAt(x, y, type);
}

bool ViewportSplitter::splitAt(int x, int y, SplitType type)
{
    if (!canSplitAt(x, y, type) || !m_root->splitAt(x, y, type, *m_ids))
        return false;
    emit viewportsChanged();
    // Both ids are read from the record that the tree's splitAt was given, so this must follow a
    // successful split.
    emit publishNewViewCreationInfo(m_ids->lastNewId, m_ids->lastSplitViewportId);
    return true;
}

const Viewport& ViewportSplitter::getViewportAt(int x, int y) const
{
    const Viewport* found = m_root->findViewport(x, y, false);
    return found ? *found : Viewport::invalidViewport;
}

const Viewport& ViewportSplitter::getViewportWithTitleBarAt(int x, int y) const
{
    const Viewport* found = m_root->findViewport(x, y, true);
    return found ? *found : Viewport::invalidViewport;
}

ViewportIteratorPtr ViewportSplitter::getViewportIterator() const
{
    QList<SplitTree::Node*> leaves;
    m_root->collectLeaves(leaves);
    QList<Viewport> viewports;
    // Copying the leaves lets a caller change the layout while iterating.
    for (const SplitTree::Node* leaf : leaves)
        viewports.append(leaf->viewport);
    return ViewportIteratorPtr::create(viewports);
}

void ViewportSplitter::removeViewport(int id)
{
    if (m_root->removeViewport(id, *m_ids))
        emit viewportsChanged();
}

void ViewportSplitter::resplit(int width, int height)
{
    m_root->resplit(0, 0, width, height - Viewport::titleBarHeight);
}

void ViewportSplitter::replace(int firstId, int secondId)
{
    QList<SplitTree::Node*> leaves;
    m_root->collectLeaves(leaves);
    SplitTree::Node* first = nullptr;
    SplitTree::Node* second = nullptr;
    for (SplitTree::Node* leaf : leaves) {
        if (!first && leaf->viewport.getId() == firstId)
            first = leaf;
        else if (!second && leaf->viewport.getId() == secondId)
            second = leaf;
    }
    // A Viewport has no setter for its id, so a renamed copy replaces it, keeping rectangle and
    // parent id.
    const auto withId = [](const Viewport& v, int id) {
        return Viewport(v.getXMin(), v.getYMin(), v.getXMax(), v.getYMax(), id, v.getParentId());
    };
    // One match is enough: with viewport 2 present and 5 absent, replace(2, 5) simply renames 2 to
    // 5.
    if (first)
        first->viewport = withId(first->viewport, secondId);
    if (second)
        second->viewport = withId(second->viewport, firstId);
    if (first || second)
        emit viewportsChanged();
}

void ViewportSplitter::setSplitPosition(float position, int idViewportLeft, int idViewportRight,
                                        bool isVertical)
{
    m_root->changeChildSplitPosition(position, idViewportLeft, idViewportRight, isVertical);
}

QList<int> ViewportSplitter::treeUsingId() const
{
    return SplitTree::Node::getBranch(*m_root);
}

void ViewportSplitter::setNextId()
{
    const QList<int> used = treeUsingId();
    // Dereferencing the maximum relies on the list holding at least the root's id.
    int highest = std::max(1, *std::max_element(used.begin(), used.end()));
    QList<int> stillFree;
    for (int id : m_ids->idsToReuse) {
        if (used.contains(id))
            continue;
        stillFree.append(id);
        highest = std::max(highest, id);
    }
    m_ids->idsToReuse = stillFree;
    // With ids 1 and 3 in use and 1 to 4 in the reuse list, 2 and 4 stay free and the next new id
    // is 5.
    m_ids->nextId = highest + 1;
}

void ViewportSplitter::addReuseId(int id)
{
    m_ids->reuseId(id);
}

void ViewportSplitter::removeCurIdViewportFromReuse(int id)
{
    m_ids->idsToReuse.removeOne(id);
}

int ViewportSplitter::getParent(int idView) const
{
    // An unsplit root has no split to search, so the given id comes back unchanged, even an
    // unknown one.
    return m_root->isLeaf() ? idView : m_root->getParent(idView);
}

int ViewportSplitter::getNextId() const
{
    return m_ids->nextId;
}

QList<int> ViewportSplitter::getIdsToReuse() const
{
    return m_ids->idsToReuse;
}
