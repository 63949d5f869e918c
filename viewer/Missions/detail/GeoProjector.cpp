/*
 * Builds one PROJ transformation in the constructor and runs it over coordinate arrays in place; a
 * failed construction leaves `m_op` null and a message in `m_error`.
 */
#include "Missions/detail/GeoProjector.h"

#include <proj.h>

#include <cmath>

GeoProjector::GeoProjector(const QString& target)
{
    m_ctx = makeProjContext(&m_error);
    if (!m_ctx)
        return;
    QString definition = target.trimmed();
    if (definition.isEmpty()) {
        m_error = QStringLiteral("no active coordinate system");
        return;
    }
    // PROJ takes a bare "+proj=" string for an operation; the added type makes it a coordinate
    // system, which the transformation needs.
    if (definition.contains(QLatin1String("+proj=")) && !definition.contains(QLatin1String("+type=crs")))
        definition += QLatin1String(" +type=crs");
    PJ_CONTEXT* ctx = m_ctx.get();
    PJ* to = proj_create(ctx, definition.toUtf8().constData());
    PJ* from = proj_create(ctx, "EPSG:4326");
    PJ* raw = (to && from) ? proj_create_crs_to_crs_from_pj(ctx, from, to, nullptr, nullptr) : nullptr;
    if (raw) {
        // EPSG:4326 puts latitude first; the normalised copy takes longitude first, the order
        // project() passes.
        m_op = proj_normalize_for_visualization(ctx, raw);
        proj_destroy(raw);
    }
    if (!m_op)
        m_error = QString::fromUtf8(proj_context_errno_string(ctx, proj_context_errno(ctx)));
    proj_destroy(to);
    proj_destroy(from);
}

GeoProjector::~GeoProjector()
{
    proj_destroy(m_op); // before its context
}

void GeoProjector::project(double* lon, double* lat, size_t count)
{
    if (!m_op) {
        for (size_t i = 0; i < count; ++i)
            lon[i] = lat[i] = HUGE_VAL;
        return;
    }
    proj_errno_reset(m_op);
    proj_trans_generic(m_op, PJ_FWD, lon, sizeof(double), count, lat, sizeof(double), count, nullptr, 0, 0,
                       nullptr, 0, 0);
    proj_errno_reset(m_op);
}
