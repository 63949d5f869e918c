#pragma once
// Helpers for the splitter tests: the viewports as comparable values and a log of the
// splitter's signals in the order they came.
#include "Views/ViewportSplitter.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

// A viewport with its ids, for exact comparison (Viewport's == ignores the ids).
struct VP {
    int xMin, yMin, xMax, yMax, id, parentId;
    bool operator==(const VP& o) const
    {
        return std::tie(xMin, yMin, xMax, yMax, id, parentId)
            == std::tie(o.xMin, o.yMin, o.xMax, o.yMax, o.id, o.parentId);
    }
};

inline std::ostream& operator<<(std::ostream& os, const VP& v)
{
    return os << "(" << v.xMin << ", " << v.yMin << ", " << v.xMax << ", " << v.yMax << " id "
              << v.id << " parent " << v.parentId << ")";
}

inline VP vp(const Viewport& v)
{
    return VP{v.getXMin(), v.getYMin(), v.getXMax(), v.getYMax(), v.getId(), v.getParentId()};
}

// The leaves in the splitter's order.
inline std::vector<VP> leaves(const ViewportSplitter& splitter)
{
    std::vector<VP> all;
    ViewportIteratorPtr it = splitter.getViewportIterator();
    while (it->hasNext())
        all.push_back(vp(it->getNext()));
    return all;
}

// "changed" and "new <id> from <id>", in order.
class SignalLog : public QObject {
public:
    explicit SignalLog(ViewportSplitter& splitter)
    {
        connect(&splitter, &ViewportSplitter::viewportsChanged, this, [this] { lines << "changed"; });
        connect(&splitter, &ViewportSplitter::publishNewViewCreationInfo, this,
                [this](int id, int from) { lines << QStringLiteral("new %1 from %2").arg(id).arg(from); });
    }
    QStringList lines;
};
