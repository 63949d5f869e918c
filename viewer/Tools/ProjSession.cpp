#include "Tools/ProjSession.h"
#include "Tools/ProjIdentify.h"
#include "Common/ProjContext.h"
#include "Common/ProjLibrary.h"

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

ProjSession::ProjSession() = default;

ProjSession::~ProjSession() = default;

pj_ctx* ProjSession::context()
{
    if (m_ctx)
        return m_ctx.get();
    m_ctx = makeProjContext();
    if (!m_ctx)
        return nullptr;
    applySearchDirectory();
    return m_ctx.get();
}

void ProjSession::setSearchDirectory(const QString& dir)
{
    m_searchDirectory = dir;
    // Kept until a context exists: naming a directory loads nothing.
    if (m_ctx)
        applySearchDirectory();
}

void ProjSession::applySearchDirectory()
{
    if (!m_searchDirectory.isNull())
        setProjDataDirectory(m_ctx.get(), m_searchDirectory);
}

std::shared_ptr<PJconsts> ProjSession::wrap(PJconsts* object) const
{
    if (!object)
        return {};
    // The deleter holds the context: an object must never outlive its context.
    return std::shared_ptr<PJconsts>(object, [ctx = m_ctx, destroy = projLibrary().destroy](PJ* p) { destroy(p); });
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
    pj_ctx* ctx = context();
    if (!ctx) {
        m_lastError = PROJ_ERR_OTHER;
        return {};
    }
    const ProjLibrary& proj = projLibrary();
    PJ* object = proj.create(ctx, text.toUtf8().constData());
    if (object && !proj.is_crs(object)) {
        proj.destroy(object);
        m_lastError = PROJ_ERR_INVALID_OP_WRONG_SYNTAX;
        return {};
    }
    if (!object) {
        m_lastError = proj.context_errno(ctx);
        if (m_lastError == 0)
            m_lastError = PROJ_ERR_INVALID_OP_WRONG_SYNTAX;
        return {};
    }
    m_lastError = 0;
    return wrap(object);
}

QString ProjSession::errorText(int code) const
{
    const ProjLibrary& proj = projLibrary();
    if (!proj.usable())
        return proj.failure;
    const char* text = proj.context_errno_string(m_ctx.get(), code);
    return text ? QString::fromUtf8(text) : QString();
}

bool ProjSession::isGeographic(const projPJ& system)
{
    if (!system)
        return false;
    // A system exists only once the library is loaded.
    const PJ_TYPE type = projLibrary().get_type(system.get());
    return type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
}

namespace {

// A PROJ context for one call, made as every context is, PROJ looking in `searchDirectory`
// (when not null) first; null, with `why`, when none can be made.
ProjContextPtr callContext(const QString& searchDirectory, QString* why)
{
    ProjContextPtr context = makeProjContext(why);
    if (context && !searchDirectory.isNull())
        setProjDataDirectory(context.get(), searchDirectory);
    return context;
}

// An object of a call's context, released before the context (declared after it).
std::shared_ptr<PJ> owned(PJ* object)
{
    return std::shared_ptr<PJ>(object, [destroy = projLibrary().destroy](PJ* p) {
        if (p)
            destroy(p);
    });
}

// Whether two systems of `ctx` are one as a map's coordinates are: equivalent but for names,
// identifiers and the order of their axes.
bool sameForMaps(pj_ctx* ctx, PJ* a, PJ* b)
{
    const ProjLibrary& proj = projLibrary();
    const auto mapOrder = [&](PJ* crs) {
        std::shared_ptr<PJ> normalized = owned(proj.normalize_for_visualization(ctx, crs));
        return normalized ? normalized : std::shared_ptr<PJ>(crs, [](PJ*) {});
    };
    const std::shared_ptr<PJ> first = mapOrder(a);
    const std::shared_ptr<PJ> second = mapOrder(b);
    return proj.is_equivalent_to_with_ctx(ctx, first.get(), second.get(), PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS)
           != 0;
}

// The EPSG code of a system, in `ctx`; 0 when it has none.
int epsgCodeOf(pj_ctx* ctx, PJ* system)
{
    const ProjLibrary& proj = projLibrary();
    const char* authority = proj.get_id_auth_name(system, 0);
    const char* code = proj.get_id_code(system, 0);
    if (authority && code && QLatin1String(authority) == QLatin1String("EPSG"))
        return QByteArray(code).toInt();
    // A definition without its identifier (a WKT that names none): the registry's system
    // of that definition, when exactly one is the best match and it matches in substance
    // (70: the same definition under another name).
    constexpr int kSameDefinition = 70;
    int* confidences = nullptr;
    PJ_OBJ_LIST* matches = proj.identify(ctx, system, "EPSG", nullptr, &confidences);
    if (!matches)
        return 0;
    int found = 0;
    const int count = proj.list_get_count(matches);
    const auto codeOf = [&](int i, bool mapEquivalent) {
        const std::shared_ptr<PJ> candidate = owned(proj.list_get(ctx, matches, i));
        const char* text = candidate ? proj.get_id_code(candidate.get(), 0) : nullptr;
        if (!text || (mapEquivalent && !sameForMaps(ctx, candidate.get(), system)))
            return 0;
        bool number = false;
        const int code = QByteArray(text).toInt(&number);
        return number ? code : 0; // a code that is no number names no EPSG entry
    };
    if (count > 0 && confidences[0] >= kSameDefinition && (count == 1 || confidences[1] < confidences[0])) {
        found = codeOf(0, false);
    } else {
        // A definition that differs from the registry's in the order of its axes alone (an ESRI
        // WKT, which gives every map system easting first, of a system the registry defines
        // northing first: PROJ's 50) is that system, as a cloud's x and y are judged: the one
        // candidate equivalent to it in a map's order.
        constexpr int kAxesApart = 50;
        for (int i = 0; i < count && confidences[i] >= kAxesApart; ++i) {
            const int code = codeOf(i, true);
            if (code != 0 && found != 0 && code != found) {
                found = 0;
                break;
            }
            if (code != 0)
                found = code;
        }
    }
    proj.int_list_destroy(confidences);
    proj.list_destroy(matches);
    return found;
}

} // namespace

EpsgIdentity identifyEpsg(const QString& definition, const QString& searchDirectory)
{
    EpsgIdentity identity;
    const ProjLibrary& proj = projLibrary();
    if (!proj.usable()) {
        identity.error = proj.failure;
        return identity;
    }
    // A context of its own: no session's systems are touched, and any thread may ask.
    const ProjContextPtr context = callContext(searchDirectory, &identity.error);
    pj_ctx* ctx = context.get();
    if (!ctx)
        return identity;
    const std::shared_ptr<PJ> system = owned(proj.create(ctx, definition.toUtf8().constData()));
    if (!system || !proj.is_crs(system.get())) {
        const int code = proj.context_errno(ctx);
        const char* text = code ? proj.context_errno_string(ctx, code) : nullptr;
        identity.error = text ? QString::fromUtf8(text) : QStringLiteral("not a coordinate system");
        return identity;
    }
    // Shift parameters to WGS 84 (a WKT's TOWGS84) wrap the system itself.
    const auto unwrap = [&](std::shared_ptr<PJ> part) {
        if (part && proj.get_type(part.get()) == PJ_TYPE_BOUND_CRS)
            return owned(proj.get_source_crs(ctx, part.get()));
        return part;
    };
    std::shared_ptr<PJ> horizontal = unwrap(system);
    std::shared_ptr<PJ> vertical;
    if (horizontal && proj.get_type(horizontal.get()) == PJ_TYPE_COMPOUND_CRS) {
        vertical = unwrap(owned(proj.crs_get_sub_crs(ctx, horizontal.get(), 1)));
        horizontal = unwrap(owned(proj.crs_get_sub_crs(ctx, horizontal.get(), 0)));
    }
    if (horizontal) {
        const PJ_TYPE type = proj.get_type(horizontal.get());
        identity.geographic = type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
        if (identity.geographic || type == PJ_TYPE_PROJECTED_CRS)
            identity.horizontal = epsgCodeOf(ctx, horizontal.get());
        if (const char* name = proj.get_name(horizontal.get()))
            identity.name = QString::fromUtf8(name);
    }
    if (vertical && proj.get_type(vertical.get()) == PJ_TYPE_VERTICAL_CRS)
        identity.vertical = epsgCodeOf(ctx, vertical.get());
    return identity;
}

bool sameCoordinateSystem(const QString& a, const QString& b, const QString& searchDirectory, QString* error)
{
    QString why;
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const ProjLibrary& proj = projLibrary();
    if (!proj.usable())
        return fail(proj.failure);
    const ProjContextPtr context = callContext(searchDirectory, &why);
    pj_ctx* ctx = context.get();
    if (!ctx)
        return fail(why);
    const auto system = [&](const QString& definition) -> std::shared_ptr<PJ> {
        std::shared_ptr<PJ> crs = owned(proj.create(ctx, definition.toUtf8().constData()));
        if (!crs || !proj.is_crs(crs.get()))
            return {};
        return crs;
    };
    const std::shared_ptr<PJ> first = system(a);
    const std::shared_ptr<PJ> second = first ? system(b) : nullptr;
    if (!first || !second) {
        const int code = proj.context_errno(ctx);
        const char* text = code ? proj.context_errno_string(ctx, code) : nullptr;
        return fail(text ? QString::fromUtf8(text) : QStringLiteral("not a coordinate system"));
    }
    // In the order of a map (easting, northing), as coordinates of a cloud are.
    return sameForMaps(ctx, first.get(), second.get());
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
    pj_ctx* ctx = context();
    if (!ctx)
        return {};
    const ProjLibrary& proj = projLibrary();
    PJ* raw = proj.create_crs_to_crs_from_pj(ctx, from.get(), to.get(), nullptr, nullptr);
    if (!raw)
        return {};
    // x = easting/longitude, y = northing/latitude, whatever the registry's axis order.
    PJ* normalized = proj.normalize_for_visualization(ctx, raw);
    proj.destroy(raw);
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
    const ProjLibrary& proj = projLibrary();
    if (!operation) {
        m_lastError = m_ctx ? proj.context_errno(m_ctx.get()) : PROJ_ERR_OTHER;
        if (m_lastError == 0)
            m_lastError = PROJ_ERR_COORD_TRANSFM;
        if (error)
            *error = errorText(m_lastError);
        return false;
    }
    proj.errno_reset(operation.get());
    const size_t stride = sizeof(double);
    proj.trans_generic(operation.get(), PJ_FWD, x, stride, count, y, stride, count, z,
                       z ? stride : 0, z ? count : 0, nullptr, 0, 0);
    int code = proj.errno_(operation.get());
    bool ok = code == 0;
    for (size_t i = 0; ok && i < count; ++i)
        ok = !failed(x[i]) && !failed(y[i]) && !(z && failed(z[i]));
    if (ok) {
        m_lastError = 0;
        return true;
    }
    if (code == 0)
        code = PROJ_ERR_COORD_TRANSFM;
    proj.errno_reset(operation.get());
    m_lastError = code;
    if (error)
        *error = errorText(code);
    return false;
}

LinearUnit LinearUnit::fromAxis(double toMetres, const QString& name, bool angular)
{
    if (angular)
        return {QString(QChar(0x00B0)), 0.0};
    // The factors the EPSG registry gives its units; a system of PROJ.4 parameters
    // (+units=us-ft, +to_meter=0.3048) has the same ones.
    auto is = [&](double factor) { return std::fabs(toMetres - factor) <= factor * 1e-9; };
    if (is(1.0))
        return {QStringLiteral("m"), 1.0};
    if (is(0.3048))
        return {QStringLiteral("ft"), toMetres};
    if (is(1200.0 / 3937.0))
        return {QStringLiteral("US survey ft"), toMetres};
    return {name.isEmpty() ? QStringLiteral("m") : name, toMetres};
}

LinearUnit ProjSession::linearUnit(const projPJ& system)
{
    pj_ctx* ctx = context();
    const ProjLibrary& proj = projLibrary();
    if (!system || !ctx || !proj.usable())
        return {};
    // A system with a datum shift is a bound one, a system with heights a compound one: the
    // horizontal system inside counts the coordinates.
    std::shared_ptr<PJconsts> crs = system;
    for (int depth = 0; depth < 3 && crs; ++depth) {
        const PJ_TYPE type = proj.get_type(crs.get());
        if (type == PJ_TYPE_BOUND_CRS)
            crs = wrap(proj.get_source_crs(ctx, crs.get()));
        else if (type == PJ_TYPE_COMPOUND_CRS)
            crs = wrap(proj.crs_get_sub_crs(ctx, crs.get(), 0));
        else
            break;
    }
    if (!crs)
        return {};
    const std::shared_ptr<PJconsts> cs = wrap(proj.crs_get_coordinate_system(ctx, crs.get()));
    if (!cs || proj.cs_get_axis_count(ctx, cs.get()) < 1)
        return {};
    double factor = 0.0;
    const char* unitName = nullptr;
    if (!proj.cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, nullptr, &factor, &unitName, nullptr, nullptr)
        || !(factor > 0.0))
        return {};
    const PJ_TYPE type = proj.get_type(crs.get());
    const bool angular = type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
    return LinearUnit::fromAxis(factor, unitName ? QString::fromUtf8(unitName) : QString(), angular);
}
