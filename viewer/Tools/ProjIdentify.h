#pragma once
// What the EPSG registry calls a coordinate system given by its definition (a WKT, or
// anything else PROJ reads): the code of its horizontal part (projected or geographic; for
// a system tied to WGS 84 by shift parameters, the system itself) and of the vertical part
// of a compound one. A code is the system's own EPSG identifier, else the registry's one best
// match of the same definition; 0 where there is none. PROJ is loaded by the first call; each
// call makes and releases a PROJ context of its own, so any thread may call.
#include <QString>

struct EpsgIdentity {
    int horizontal = 0;
    bool geographic = false;
    int vertical = 0;
    QString name;  // the horizontal part's, as the definition gives it
    QString error; // why the definition could not be read; empty when it could
};

// `searchDirectory`: where PROJ looks for its data first (null: its own places only).
EpsgIdentity identifyEpsg(const QString& definition, const QString& searchDirectory = QString());

// Whether two definitions (each a WKT, or anything else PROJ reads, as "EPSG:2180") are one
// coordinate system as PROJ judges it: equivalent but for names and identifiers, and for the
// order of their axes, which a map's x and y do not follow. False when either cannot be read,
// with why in `error` (when given). Each call makes and releases a PROJ context of its own.
bool sameCoordinateSystem(const QString& a, const QString& b, const QString& searchDirectory = QString(),
                          QString* error = nullptr);
