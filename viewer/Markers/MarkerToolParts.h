#pragma once
// What the marker tools reach besides their function context: the marker list and groups,
// the pin, where finished markers go (the project panel's marker branch), the picking
// tools' deletion and renaming, and the placement dialogs they read names and groups from.
// The window that starts the tools hands them over; all outlive the tools. GUI thread only.
#include <QString>

#include <optional>

class IMarkerSink;
class Marker;
class MarkerAppearanceManager;
class MarkerGroupsProperties;
class MarkersList;

// A placement dialog as a tool reads it: the group chosen in its list.
class IMarkerGroupChoice {
public:
    virtual ~IMarkerGroupChoice() = default;
    // Empty when nothing is chosen (the marker then belongs to "Default").
    virtual QString getGroupName() const = 0;
};

// A placement dialog that also proposes names: the one shown now, and the next one after a
// marker was placed.
class IMarkerNameChoice : public IMarkerGroupChoice {
public:
    virtual QString getMarkerName() const = 0;
    virtual void IncrementMarkerName() = 0;
};

// What the picking tools do with the marker they picked.
class IMarkerPickTarget {
public:
    virtual ~IMarkerPickTarget() = default;
    // Takes the marker out of the project (tree and list; the marker is destroyed) and
    // redraws the views.
    virtual void deleteMarker(Marker* marker) = 0;
    // Asks for a marker's new name, pre-filled with the current one; none when cancelled.
    virtual std::optional<QString> askMarkerName(const QString& current) = 0;
    // A marker's name changed: the views' overlay and the project tree show it.
    virtual void markerRenamed(Marker* marker) = 0;
};

struct MarkerToolParts {
    MarkersList& markers;
    MarkerGroupsProperties& groups;
    MarkerAppearanceManager& appearance;
    // Where finished markers go (copied there, filed under the markers of no file).
    IMarkerSink& sink;
    IMarkerPickTarget& pickTarget;
    IMarkerNameChoice& pointDialog;
    IMarkerNameChoice& shapeDialog;
    IMarkerNameChoice& circleDialog;
    IMarkerGroupChoice& dzDialog;
    // The decimals of relative-height names and labels (the relative-Z dialog's precision).
    const int& dzPrecision;
};
