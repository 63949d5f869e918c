#pragma once
// Divides the view window's drawing area among up to four viewports as a tree of vertical
// and horizontal splits, hands out the view ids (1 to 4, freed ids first), keeps every
// rectangle in step with the window size, answers which viewport lies under a pixel, moves
// split lines under a minimum-size rule, and keeps the layout in the project's "Views"
// group. Pixels count from the lower-left corner of the drawing area, y upward; between
// two neighbours lies a one-pixel line that belongs to neither. GUI thread only.
#include "Common/ProjectEntity.h"
#include "Views/SplitType.h"
#include "Views/Viewport.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QSharedPointer>

#include <memory>

namespace SplitTree {
class Node;
struct ViewportIds;
} // namespace SplitTree

// Copies of the viewports, taken when it is made, in the splitter's order.
class ViewportIterator {
public:
    explicit ViewportIterator(QList<Viewport> viewports) : m_viewports(std::move(viewports)) {}
    bool hasNext() const { return m_currentViewport < m_viewports.size(); }
    // The invalid viewport past the end.
    Viewport getNext();

private:
    QList<Viewport> m_viewports;
    int m_currentViewport = 0;
};
using ViewportIteratorPtr = QSharedPointer<ViewportIterator>;

class ViewportSplitter : public QObject, public ProjectEntity {
    Q_OBJECT
public:
    static constexpr int MAX_VIEWPORTS = 4;

    // One viewport with id 1 over the drawing area less the title bar.
    ViewportSplitter(int width, int height, QObject* parent = nullptr);
    ~ViewportSplitter() override;

    int getNumberOfViewports() const;
    // Ids of all nodes: the viewports' and those kept by the split lines.
    QSet<int> getViewportsIds() const;
    bool canSplitAt(int x, int y, SplitType type = LeftRight) const;
    // Emits viewportsChanged() and then publishNewViewCreationInfo(new id, split id).
    bool splitAt(int x, int y, SplitType type = LeftRight);
    // The viewport containing the point, or Viewport::invalidViewport. The reference is
    // valid until the layout changes.
    const Viewport& getViewportAt(int x, int y) const;
    // The same, each viewport taken together with its title bar.
    const Viewport& getViewportWithTitleBarAt(int x, int y) const;
    // Left before right, lower before upper.
    ViewportIteratorPtr getViewportIterator() const;
    // The last viewport stays.
    void removeViewport(int id);
    // Lays the tree out for a drawing area of that size.
    void resplit(int width, int height);
    // Swaps the ids of the two viewports (another view shown in a viewport). Parent ids
    // and the split lines' ids stay; the caller brings the id lists up to date.
    void replace(int firstId, int secondId);
    // Moves the line between the two viewports to the pixel position (x, or y when
    // isVertical); refused when a viewport under it would get too small. Lays out only the
    // subtree of the line.
    void setSplitPosition(float position, int idViewportLeft, int idViewportRight, bool isVertical = false);
    // Ids of all nodes, each node followed by its right branch, then its left branch.
    QList<int> treeUsingId() const;
    // Drops the ids in use from the reuse list and sets the next new id above every id.
    void setNextId();
    void addReuseId(int id);
    void removeCurIdViewportFromReuse(int id);
    // The id of the viewport that idView was split from.
    int getParent(int idView) const;
    int getNextId() const;
    QList<int> getIdsToReuse() const;

    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;

signals:
    // The set of viewports or their ids changed (not a mere change of rectangles).
    void viewportsChanged();
    void publishNewViewCreationInfo(int newViewportId, int fromViewportId);

private:
    using NodePtr = QSharedPointer<SplitTree::Node>;
    struct NodeRecord;
    static NodeRecord readNode(QSettings& qs, int n, QSet<int>& read);
    NodePtr buildNode(const NodeRecord& record);

    NodePtr m_root; // never null
    std::unique_ptr<SplitTree::ViewportIds> m_ids;
};
