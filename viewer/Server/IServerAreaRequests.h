#pragma once
// Where the window's server download requests go: the server manager of the server
// binding, which asks the data server of the named connection for the points inside a box
// (coordinates relative to the global origin). GUI thread only.
#include "Common/GeometryStructs.h"

#include <QString>

class IServerAreaRequests {
public:
    virtual ~IServerAreaRequests() = default;
    virtual void emitSetRequestArea(const QString& name, const SDoubleBBox& box, const QString& connectionId,
                                    const QString& currentProject, const QString& ovNr) = 0;
};
