#pragma once
// Geographic WGS 84 (EPSG 4326) longitudes and latitudes into one coordinate system, in
// batches, with a PROJ context of its own: one projector per thread. A point PROJ cannot
// convert comes back as HUGE_VAL in both coordinates.
#include "Common/ProjContext.h"

#include <QString>

struct PJconsts;

class GeoProjector {
public:
    // `target`: a PROJ definition ("+proj=utm ...", "EPSG:32633"). Valid only when
    // isValid(); error() then says why not.
    explicit GeoProjector(const QString& target);
    ~GeoProjector();
    GeoProjector(const GeoProjector&) = delete;
    GeoProjector& operator=(const GeoProjector&) = delete;

    bool isValid() const { return m_op != nullptr; }
    QString error() const { return m_error; }
    // Degrees in, projected coordinates out, in place.
    void project(double* lon, double* lat, size_t count);

private:
    ProjContextPtr m_ctx;
    PJconsts* m_op = nullptr;
    QString m_error;
};
