#pragma once
// What the photo and video windows' lists share: the windows of a list still there (the main
// window deletes its children, these windows, when it goes first). GUI thread only.
#include <QPointer>

#include <vector>

namespace livewindows {

template <class T>
std::vector<T*> alive(const std::vector<QPointer<T>>& windows)
{
    std::vector<T*> result;
    for (const QPointer<T>& w : windows)
        if (w)
            result.push_back(w);
    return result;
}

} // namespace livewindows
