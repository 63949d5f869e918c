#pragma once
// The marker list as the window's actions see it ("Delete all markers"): emptying it empties
// the views' marker overlay. GUI thread only.
#include "Main/IWindowParts.h"

#include "Markers/MarkersList.h"
#include "Views/Window/ViewWindow.h"

class WindowMarkerList : public IMarkerList {
public:
    WindowMarkerList(MarkersList& list, ViewWindow& views) : m_list(list), m_views(views) {}
    int getCount() const override { return int(m_list.getCount()); }
    void DeleteAll() override
    {
        m_list.DeleteAll();
        m_views.ChangeMarkerVisibility();
    }

private:
    MarkersList& m_list;
    ViewWindow& m_views;
};
