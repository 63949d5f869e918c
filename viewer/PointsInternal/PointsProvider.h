#pragma once
// Reads the points of one cloud in portions, restricted to clipping planes and, for display,
// coloured by a display mode. Every user of point data goes through this interface.
//
// A read pass: reset() or resetForDisplay(), then readPoints() until it returns a buffer of
// 0 points, then optionally finish(). Planes are in absolute coordinates (those of the cube
// boxes); an empty set means no restriction. The pass takes its global origin and colouring
// from the read context it is started with (PointsReadContext): buffers come from the
// PointsBufferPool and hold coordinates relative to that origin; classes are always delivered.
//
// Threads: a provider is read by one thread at a time; each reading thread takes its own
// copy (getCopy(), cheap, any thread). setDedicatedColor(), displayParamsChanged() and the
// cloud-wide getters are thread-safe in every implementation, so the GUI thread may call
// them on a copy that a feed thread is reading.
#include "Common/BaseClass.h"
#include "Common/GeometryStructs.h"
#include "PointsInternal/PointsBuffer.h"
#include "PointsInternal/PointsReadContext.h"
#include "VelkorGeometry/CPlane.h"

#include <QMetaType>
#include <QSet>
#include <QSharedPointer>
#include <QString>

class PointsProvider;
using PointsProviderPtr = QSharedPointer<PointsProvider>;

class PointsProvider {
public:
    virtual ~PointsProvider() = default;

    // The cloud's source file path; views identify a provider by it. Thread-safe.
    virtual QString getSourceName() const = 0;
    // Points of the whole cloud. Thread-safe.
    virtual qint64 getPointsCount() const = 0;
    // After the last reset: the most points the pass can deliver (cubes partly inside the
    // planes count whole); 0 before the first reset. Thread-safe.
    virtual qint64 getVisiblePointsCount() const = 0;
    // The cloud's box relative to `origin` (the absolute box less the origin). Thread-safe.
    virtual SDoubleBBox getBoundBox(const SVector3d& origin) const = 0;
    // Class codes present in the cloud. Thread-safe.
    virtual QSet<quint16> getClasses() const = 0;
    // The colour of dmDedicated. Thread-safe.
    virtual void setDedicatedColor(SRGBA color) = 0;
    // Colours kept from earlier passes are not reused from the next pass on. Thread-safe.
    virtual void displayParamsChanged() = 0;
    // Starts a pass delivering the DataType bits of `dataTypes` (more may be added), with
    // coordinates relative to the context's origin.
    virtual void reset(int dataTypes, Planes planes, const PointsReadContext& context) = 0;
    // As reset(), with colours for `displayMode` made by the context's colouring; points of
    // classes not in `classes` get alpha 0. A context without colouring throws
    // std::logic_error.
    virtual void resetForDisplay(int dataTypes, Planes planes, DisplayMode displayMode,
                                 QSet<quint16> classes, const PointsReadContext& context) = 0;
    // The next portion: never null, at most maxPointCount points; 0 points = exhausted.
    virtual PointsBufferPtr readPoints(int maxPointCount) = 0;
    // Ends the pass and gives memory held for reading back.
    virtual void finish() = 0;
    // An independent reader over the same data, with its own read state. No I/O.
    virtual PointsProviderPtr getCopy() const = 0;
};

Q_DECLARE_METATYPE(PointsProviderPtr)
