#pragma once
// The inspectors that switch something on or off per view: a "Views" group of "View 1" to
// "View 4", each "On" (0) or "Off" (1), with an empty third choice while a state handed
// over is undefined (2). Filling the views from outside publishes nothing; an edit by the
// user emits viewsEdited(). The raster inspector (all rasters of a view together) and the
// WMS inspector (one source, with its name above the views) are the two kinds. GUI thread
// only.
#include "ProjectManager/PropertyInspectors/PropertyInspector.h"

#include <QMap>

class ViewsInspector : public PropertyInspector {
    Q_OBJECT
public:
    enum State { On = 0, Off = 1, Undefined = 2 };

    // Every view "On".
    void setDefaultParameters();
    // States by view id 1 to 4 (others are ignored), shown without an edit being reported.
    void setStates(const QMap<int, int>& states);
    QMap<int, int> getStates() const;
    // Sets one view's state as the user's edit does (reported by viewsEdited).
    void editState(int viewId, State state);

signals:
    // The user changed what the inspector shows.
    void viewsEdited();

protected:
    // nameProperty: the display name of a text shown above the group (empty for none).
    explicit ViewsInspector(const QString& nameProperty = QString());
    // Runs `fill` with edits not reported.
    template <typename F>
    void quietly(F fill)
    {
        quiet = true;
        fill();
        quiet = false;
    }

private slots:
    void onValueChanged();

private:
    QtVariantProperty* viewProperty[4] = {};
    bool quiet = false;
};

enum IMGViewState { IVS_ON = 0, IVS_OFF = 1, IVS_UNDEFINED = 2 };
enum WMSViewState { WVS_ON = 0, WVS_OFF = 1, WVS_UNDEFINED = 2 };

// Raster display per view, for all rasters of a view. Shows the states the panel hands
// over (the views' current raster visibility).
class RasterInspector : public ViewsInspector {
    Q_OBJECT
public:
    RasterInspector();
    QMap<int, IMGViewState> getViewsStates() const;
    void setViewsStates(const QMap<int, IMGViewState>& states);
};

// One WMS source: its name, and where it is shown.
class WMSInspector : public ViewsInspector {
    Q_OBJECT
public:
    WMSInspector();
    QMap<int, WMSViewState> getViewsStates() const;
    void setViewsStates(const QMap<int, WMSViewState>& states);
    void setWMSName(const QString& name);
    QString getWMSName() const { return wmsName; }

private:
    QString wmsName;
    QString wmsNamePN;
};
