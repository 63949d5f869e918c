#include "Tools/ProjSession.h"

#include <QFile>

#include <proj.h>

#include <cmath>

namespace {

constexpr size_t kMaxCachedTransforms = 8;  // the active system against a handful of others

bool failed(double v)
{
    return !std::isfinite(v);  // PROJ marks a point it could not transform with HUGE_VAL
}

} // namespace

ProjSession::ProjSession()
    : m_ctx(proj_context_create(), [](PJ_CONTEXT* ctx) { proj_context_destroy(ctx); })
{
    proj_log_level(m_ctx.get(), PJ_LOG_NONE);  // failures are reported by our callers
}

ProjSession::~ProjSession() = default;

void ProjSession::setSearchDirectory(const QString& dir)
{
    // The application directory comes first; PROJ's own places stay behind it, because
    // proj.db is installed there and not beside the program.
    std::vector<QByteArray> paths{QFile::encodeName(dir)};
    for (const QString& own : QString::fromLocal8Bit(proj_info().searchpath)
                                  .split(QLatin1Char(':'), Qt::SkipEmptyParts))
        paths.push_back(QFile::encodeName(own));
    std::vector<const char*> raw;
    for (const auto& p : paths)
        raw.push_back(p.constData());
    proj_context_set_search_paths(m_ctx.get(), static_cast<int>(raw.size()), raw.data());
}

std::shared_ptr<PJconsts> ProjSession::wrap(PJconsts* object) const
{
    if (!object)
        return {};
    // The deleter holds the context: an object must never outlive its context.
    return std::shared_ptr<PJconsts>(object, [ctx = m_ctx](PJ* p) { proj_destroy(p); });
}

projPJ ProjSession::prepare(const QString& definition)
{
    QString text = definition.trimmed();
    if (text.isEmpty()) {
        m_lastError = PROJ_ERR_INVALID_OP_MISSING_ARG;
        return {};
    }
    // A classic PROJ.4 definition describes a coordinate system, not an operation.
    if (text.contains(QLatin1String("+proj=")) && !text.contains(QLatin1String("+type=crs")))
        text += QLatin1String(" +type=crs");
    PJ* object = proj_create(m_ctx.get(), text.toUtf8().constData());
    if (object && !proj_is_crs(object)) {
        proj_destroy(object);
        m_lastError = PROJ_ERR_INVALID_OP_WRONG_SYNTAX;
        return {};
    }
    if (!object) {
        m_lastError = proj_context_errno(m_ctx.get());
        if (m_lastError == 0)
            m_lastError = PROJ_ERR_INVALID_OP_WRONG_SYNTAX;
        return {};
    }
    m_lastError = 0;
    return wrap(object);
}

QString ProjSession::errorText(int code) const
{
    const char* text = proj_context_errno_string(m_ctx.get(), code);
    return text ? QString::fromUtf8(text) : QString();
}

bool ProjSession::isGeographic(const projPJ& system)
{
    if (!system)
        return false;
    const PJ_TYPE type = proj_get_type(system.get());
    return type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
}

std::shared_ptr<PJconsts> ProjSession::transformation(const projPJ& from, const projPJ& to)
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->from == from && it->to == to) {
            CachedTransform hit = *it;
            m_cache.erase(it);
            m_cache.push_back(hit);
            return hit.operation;
        }
    }
    PJ* raw = proj_create_crs_to_crs_from_pj(m_ctx.get(), from.get(), to.get(), nullptr, nullptr);
    if (!raw)
        return {};
    // x = easting/longitude, y = northing/latitude, whatever the registry's axis order.
    PJ* normalized = proj_normalize_for_visualization(m_ctx.get(), raw);
    proj_destroy(raw);
    auto operation = wrap(normalized);
    if (!operation)
        return {};
    if (m_cache.size() >= kMaxCachedTransforms)
        m_cache.erase(m_cache.begin());
    m_cache.push_back({from, to, operation});
    return operation;
}

bool ProjSession::transform(const projPJ& from, const projPJ& to, size_t count, double* x,
                            double* y, double* z, QString* error)
{
    const auto operation = transformation(from, to);
    if (!operation) {
        m_lastError = proj_context_errno(m_ctx.get());
        if (m_lastError == 0)
            m_lastError = PROJ_ERR_COORD_TRANSFM;
        if (error)
            *error = errorText(m_lastError);
        return false;
    }
    proj_errno_reset(operation.get());
    const size_t stride = sizeof(double);
    proj_trans_generic(operation.get(), PJ_FWD, x, stride, count, y, stride, count, z,
                       z ? stride : 0, z ? count : 0, nullptr, 0, 0);
    int code = proj_errno(operation.get());
    bool ok = code == 0;
    for (size_t i = 0; ok && i < count; ++i)
        ok = !failed(x[i]) && !failed(y[i]) && !(z && failed(z[i]));
    if (ok) {
        m_lastError = 0;
        return true;
    }
    if (code == 0)
        code = PROJ_ERR_COORD_TRANSFM;
    proj_errno_reset(operation.get());
    m_lastError = code;
    if (error)
        *error = errorText(code);
    return false;
}
