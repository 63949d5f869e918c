#include "Common/CrsDefinition.h"

#include "Common/ProjContext.h"
#include "Common/ProjLibrary.h"

#include <QHash>


#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace CrsDefinition {

namespace {

// More texts than the coordinate-system parts of any file hold; past it a file is refused
// rather than judged without end (each text costs PROJ a few milliseconds).
constexpr int kMaxTexts = 1024;

// The verdicts already reached in this process, by text: what PROJ asked for outside its
// data, empty when nothing. A raster is opened again by every thread that draws it.
class Verdicts {
public:
    bool find(const QString& text, QString& outside) const
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_known.constFind(text);
        if (it == m_known.cend())
            return false;
        outside = *it;
        return true;
    }
    void keep(const QString& text, const QString& outside)
    {
        const std::lock_guard lock(m_mutex);
        if (m_known.size() >= 4096)
            m_known.clear();
        m_known.insert(text, outside);
    }

private:
    mutable std::mutex m_mutex;
    QHash<QString, QString> m_known;
};

Verdicts& verdicts()
{
    static Verdicts known;
    return known;
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The index of the bracket that closes the one at `open` (WKT's "[" or "(", JSON's "{" and
// "["), strings skipped as each syntax has them; the last index when it is never closed.
qsizetype closing(const QString& text, qsizetype open)
{
    const bool json = text[open] == QLatin1Char('{');
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (json && c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                quoted = false; // WKT's doubled quote reopens at once
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('(') || c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char(']') || c == QLatin1Char(')') || c == QLatin1Char('}')) {
            if (--depth == 0)
                return i;
        }
    }
    return text.size() - 1;
}

bool startsProjString(const QString& text, qsizetype at)
{
    // A key starts after anything but a name (a blank, "=", a quote, a control byte).
    if (at > 0 && (isNameChar(text[at - 1]) || text[at - 1] == QLatin1Char('.')))
        return false;
    if (text[at] == QLatin1Char('+'))
        return true;
    const QStringView rest = QStringView(text).mid(at, 5);
    return rest.compare(QLatin1String("proj="), Qt::CaseInsensitive) == 0
           || rest.compare(QLatin1String("init="), Qt::CaseInsensitive) == 0;
}

// The texts PROJ could be handed from inside `text`: each WKT node and JSON object at its
// outermost level, also after a PROJ string's first key (a citation's "x + ESRI PE String =
// PROJCS[...]"), and a PROJ string from its first key to the end, and whole: PROJ takes keys
// without "+" too ("nadgrids=... +proj=..."). Names and authority codes ("EPSG:2180",
// "WGS 84") are read from PROJ's database only, and are not among them.
QStringList candidates(const QString& text)
{
    QStringList found;
    bool projString = false;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == QLatin1Char('{')) {
            const qsizetype end = closing(text, i);
            found << text.mid(i, end - i + 1);
            i = end + 1;
        } else if (!projString && startsProjString(text, i)) {
            found << text.mid(i).trimmed();
            projString = true;
            ++i;
        } else if (c.isLetter() && (i == 0 || !isNameChar(text[i - 1]))) {
            qsizetype j = i;
            while (j < text.size() && isNameChar(text[j]))
                ++j;
            qsizetype k = j;
            while (k < text.size() && text[k].isSpace())
                ++k;
            if (k < text.size() && (text[k] == QLatin1Char('[') || text[k] == QLatin1Char('('))) {
                const qsizetype end = closing(text, k);
                found << text.mid(i, end - i + 1);
                i = end + 1;
            } else {
                i = j;
            }
        } else {
            ++i;
        }
    }
    if (const QString whole = text.trimmed(); projString && !found.contains(whole))
        found << whole;
    return found;
}

bool isProjString(const QString& text)
{
    return (text.contains(QLatin1String("proj="), Qt::CaseInsensitive)
            || text.contains(QLatin1String("init="), Qt::CaseInsensitive))
           && !text.contains(QLatin1String("type=crs"), Qt::CaseInsensitive);
}

QString message(const QString& source, const QString& file)
{
    return QStringLiteral("%1: its coordinate system names \"%2\", which is not opened: a coordinate system "
                          "read from a file may name PROJ's own data only")
        .arg(source, file);
}

// A watched context and the systems every text is converted to in it.
struct Watched {
    ProjContextPtr ctx;
    std::shared_ptr<PJ> wgs84;
    std::shared_ptr<PJ> wgs84Heights;

    std::shared_ptr<PJ> own(PJ* object) const
    {
        if (!object)
            return {};
        return std::shared_ptr<PJ>(object, [ctx = ctx, destroy = projLibrary().destroy](PJ* p) { destroy(p); });
    }
    std::shared_ptr<PJ> create(const QString& text) const
    {
        return own(projLibrary().create(ctx.get(), text.toUtf8().constData()));
    }
    // What GDAL does with a system: converts to WGS 84 (corners, extents) and to its own
    // geographic system; PROJ then looks for every grid the operations name.
    void exercise(const QString& text) const
    {
        const ProjLibrary& proj = projLibrary();
        const std::shared_ptr<PJ> system = create(text);
        if (!system || !proj.is_crs(system.get()))
            return;
        const std::shared_ptr<PJ> geographic = own(proj.crs_get_geodetic_crs(ctx.get(), system.get()));
        for (const std::shared_ptr<PJ>& target : {wgs84, wgs84Heights, geographic})
            if (target)
                (void)own(proj.create_crs_to_crs_from_pj(ctx.get(), system.get(), target.get(), nullptr, nullptr));
    }
};

} // namespace

// Two watched contexts, made when the first text not judged before in this process comes:
// PROJ puts off opening grids while its network is on, so files are watched in one with the
// network off, addresses in the other.
struct Judge::Context {
    ProjRequests requests;
    Watched files;
    Watched addresses;
    bool watching = false;
    QString failure;
    QString refusal;
    QStringList judged;

    // The watched contexts, made at the first call; false when PROJ cannot be used.
    bool watch()
    {
        if (!watching) {
            watching = true;
            for (Watched* watched : {&files, &addresses}) {
                watched->ctx = makeWatchedProjContext(requests, watched == &addresses, &failure);
                if (watched->ctx) {
                    watched->wgs84 = watched->create(QStringLiteral("EPSG:4326"));
                    watched->wgs84Heights = watched->create(QStringLiteral("EPSG:4979"));
                }
            }
        }
        return files.ctx && addresses.ctx;
    }

    // What PROJ asked for outside its data for `text` (into `outside`): built as it stands,
    // and as a system when it is a PROJ string (GDAL adds "+type=crs"). False when it cannot
    // be judged.
    bool outsideFor(const QString& text, QString& outside)
    {
        if (verdicts().find(text, outside))
            return true;
        if (!watch())
            return false;
        requests.outside.clear();
        for (const Watched* watched : {&files, &addresses}) {
            watched->exercise(text);
            if (requests.outside.isEmpty() && isProjString(text))
                watched->exercise(text + QStringLiteral(" +type=crs"));
            if (!requests.outside.isEmpty())
                break;
        }
        outside = requests.outside.value(0);
        verdicts().keep(text, outside);
        return true;
    }
};

Judge::Judge(QString source) : m_source(std::move(source)) {}

Judge::Context& Judge::context()
{
    if (!m_context)
        m_context = new Context;
    return *m_context;
}

Judge::~Judge()
{
    delete m_context;
}

QString Judge::refusal(const QString& text)
{
    if (m_context && !m_context->refusal.isEmpty())
        return m_context->refusal;
    const QStringList texts = candidates(text);
    if (texts.isEmpty())
        return {};
    Context& c = context();
    for (const QString& candidate : texts) {
        if (c.judged.contains(candidate))
            continue;
        if (c.judged.size() >= kMaxTexts) {
            c.refusal = QStringLiteral("%1: holds more than %2 coordinate-system texts, more than such a file holds; "
                                       "it is not read")
                            .arg(m_source)
                            .arg(kMaxTexts);
            return c.refusal;
        }
        c.judged << candidate;
        QString outside;
        if (!c.outsideFor(candidate, outside)) {
            // Without PROJ nothing can be judged, and nothing read would be safe.
            c.refusal = QStringLiteral("%1: its coordinate system cannot be judged: %2").arg(m_source, c.failure);
            return c.refusal;
        }
        if (!outside.isEmpty()) {
            c.refusal = message(m_source, outside);
            return c.refusal;
        }
    }
    return {};
}

QString Judge::refusalOfParts(const char* bytes, std::size_t size)
{
    std::size_t from = 0;
    while (from < size) {
        std::size_t to = from;
        while (to < size && bytes[to] != '\0' && bytes[to] != '|')
            ++to;
        if (to > from)
            if (QString why = refusal(QString::fromUtf8(bytes + from, qsizetype(to - from))); !why.isEmpty())
                return why;
        from = to + 1;
    }
    return {};
}

QString Judge::definition(const QString& text, bool esri)
{
    const QString whole = text.trimmed();
    if (whole.isEmpty() || !refusal(whole).isEmpty() || !context().watch())
        return {};
    const Watched& files = context().files;
    std::shared_ptr<PJ> system = files.create(isProjString(whole) ? whole + QStringLiteral(" +type=crs") : whole);
    if (!system || !projLibrary().is_crs(system.get()) || !context().requests.outside.isEmpty())
        return {};
    const char* wkt = projLibrary().as_wkt(files.ctx.get(), system.get(), esri ? PJ_WKT1_ESRI : PJ_WKT1_GDAL, nullptr);
    return wkt ? QString::fromUtf8(wkt) : QString();
}

QString refusal(const QString& definition, const QString& source)
{
    Judge judge(source);
    return judge.refusal(definition);
}

} // namespace CrsDefinition
