#pragma once
// One rectangle of the view window's drawing area and the id of the view shown in it.
// Pixels count from the lower-left corner, y upward; the rectangle is half-open
// (xMin <= x < xMax, yMin <= y < yMax), and the viewport's title bar lies in the
// titleBarHeight rows directly above it. Plain value; GUI thread like the splitter.
class Viewport {
public:
    static constexpr int titleBarHeight = 23;
    // (-1, -1, -1, -1), id 0: what look-ups that find nothing return.
    static const Viewport invalidViewport;

    Viewport(int xMin, int yMin, int xMax, int yMax) : Viewport(xMin, yMin, xMax, yMax, 0, 0) {}
    Viewport(int xMin, int yMin, int xMax, int yMax, int id, int parentId)
        : m_xMin(xMin), m_yMin(yMin), m_xMax(xMax), m_yMax(yMax), m_id(id), m_parentId(parentId)
    {
    }

    static int getTitleBarHeight() { return titleBarHeight; }
    int getXMin() const { return m_xMin; }
    int getYMin() const { return m_yMin; }
    int getXMax() const { return m_xMax; }
    int getYMax() const { return m_yMax; }
    int getWidth() const { return m_xMax - m_xMin; }
    int getHeight() const { return m_yMax - m_yMin; }
    // The view shown (1 to 4), 0 in the invalid viewport.
    int getId() const { return m_id; }
    // The viewport this one was split from, 0 for the first one.
    int getParentId() const { return m_parentId; }

    bool contains(int x, int y) const { return m_xMin <= x && x < m_xMax && m_yMin <= y && y < m_yMax; }
    bool containsWithTitleBar(int x, int y) const
    {
        return m_xMin <= x && x < m_xMax && m_yMin <= y && y < m_yMax + titleBarHeight;
    }

    // The rectangles only, never the ids.
    bool operator==(const Viewport& o) const
    {
        return m_xMin == o.m_xMin && m_yMin == o.m_yMin && m_xMax == o.m_xMax && m_yMax == o.m_yMax;
    }
    bool operator!=(const Viewport& o) const { return !(*this == o); }

private:
    int m_xMin;
    int m_yMin;
    int m_xMax;
    int m_yMax;
    int m_id;
    int m_parentId;
};
