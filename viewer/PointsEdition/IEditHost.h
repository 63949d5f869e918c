#pragma once
// What the class edits ask of the window: marking a cloud edited in the project panel,
// redrawing the region an edit changed, the global origin, and the user's messages. The main
// window implements it; tests hand a recorder. GUI thread only.
#include "VelkorGeometry/CPlane.h"
#include "VelkorGeometry/CVector3d.h"

#include <QList>
#include <QString>

class INotifier;

class IEditHost {
public:
    virtual ~IEditHost() = default;
    // The cloud's mark in the data list and the project tree.
    virtual void setCloudChanged(const QString& fileName, bool changed) = 0;
    // Models inside the absolute planes are rebuilt, then every view redraws the region
    // inside the planes relative to the global origin.
    virtual void redrawRegion(const QList<CPlane>& externalPlanes, const QList<CPlane>& globalPlanes) = 0;
    virtual CVector3d globalOrigin() const = 0;
    virtual INotifier& notifier() = 0;
};
