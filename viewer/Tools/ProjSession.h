#pragma once
// One PROJ context with the coordinate systems prepared in it and the transformations
// between them. PROJ contexts are not thread-safe: a session belongs to one thread (its
// owner's), and every thread that converts coordinates has its own session.
//
// Coordinates are exchanged in the order of a map: x = easting or longitude, y = northing
// or latitude, whatever axis order the EPSG registry gives the system; geographic
// coordinates in degrees.
//
// PROJ itself is loaded when the first session needs a context (to prepare a system or
// convert), not when a session is made: a program that converts nothing never loads it.
#include "Tools/LinearUnit.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

struct PJconsts;
struct pj_ctx;

// A prepared coordinate system. It keeps the context it was made in alive, so it may
// outlive the session that prepared it; use it on that session's thread.
using projPJ = std::shared_ptr<PJconsts>;

class ProjSession {
public:
    ProjSession();
    ~ProjSession();
    ProjSession(const ProjSession&) = delete;
    ProjSession& operator=(const ProjSession&) = delete;

    // PROJ looks for its data files (proj.db, grids) in dir first, then in its own places.
    void setSearchDirectory(const QString& dir);

    // A coordinate system from a PROJ definition: a PROJ.4 string ("+proj=… +type=crs" is
    // implied) or anything else proj_create accepts ("EPSG:2180"). Null on failure, with the
    // reason in lastErrorCode(). An empty definition fails.
    projPJ prepare(const QString& definition);

    // The PROJ error number of the last failed prepare() or transform(), 0 when none.
    int lastErrorCode() const { return m_lastError; }
    // PROJ's text for an error number.
    QString errorText(int code) const;

    static bool isGeographic(const projPJ& system);
    // The unit the system counts its coordinates in; metres when PROJ cannot tell.
    LinearUnit linearUnit(const projPJ& system);

    // Transforms count points in place from one system into another. z may be null (heights
    // are then taken as 0 and not returned). False, with PROJ's error text in *error, when
    // the transformation cannot be built or any point fails; the arrays are then unspecified.
    bool transform(const projPJ& from, const projPJ& to, size_t count, double* x, double* y,
                   double* z, QString* error);

    // Forgets the transformations kept for repeated conversions.
    void clearCache() { m_cache.clear(); }

private:
    struct CachedTransform {
        projPJ from;  // held so that the raw pointers used as the key stay unique
        projPJ to;
        std::shared_ptr<PJconsts> operation;
    };
    std::shared_ptr<PJconsts> transformation(const projPJ& from, const projPJ& to);
    std::shared_ptr<PJconsts> wrap(PJconsts* object) const;
    // The context, made (and PROJ loaded) on first use; null when PROJ cannot be loaded.
    pj_ctx* context();
    void applySearchDirectory();

    std::shared_ptr<pj_ctx> m_ctx;
    QString m_searchDirectory;  // null: PROJ's own places only
    std::vector<CachedTransform> m_cache;  // most recent last
    int m_lastError = 0;
};
