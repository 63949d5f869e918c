#include "Common/CrsDefinition.h"

#include "Common/ProjContext.h"
#include "Common/ProjLibrary.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <time.h>

namespace CrsDefinition {

namespace {

// More texts than the coordinate-system parts of any file hold; past it a file is refused
// rather than judged without end (each text costs PROJ a few milliseconds).
constexpr int kMaxTexts = 1024;
// The CPU time PROJ may spend on the texts of one file, those judged before in this process
// not counted: a file that asks more is refused, so that no file holds its reader for long. A
// system of a real file takes PROJ milliseconds of it.
constexpr std::chrono::milliseconds kMaxJudgingTime{3000};
// Longer than the text of any system (a WKT of a compound system with its bound is a few
// kilobytes); PROJ would take seconds over a longer one.
constexpr qsizetype kMaxTextChars = 256 * 1024;
// Deeper than the brackets of any system's text nest (a bound compound system in PROJJSON
// nests about a dozen deep).
constexpr int kMaxNesting = 64;

// The budget the judges made on this thread draw on (BudgetInUse); null for none.
thread_local TimeBudget* t_budget = nullptr;

// What was found of a text in this process, by that text: a raster is opened again by every
// thread that draws it. Bounded: past 4,096 texts it starts again.
template <typename Found>
class Memo {
public:
    bool find(const QString& text, Found& found) const
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_known.constFind(text);
        if (it == m_known.cend())
            return false;
        found = *it;
        return true;
    }
    void keep(const QString& text, const Found& found)
    {
        const std::lock_guard lock(m_mutex);
        if (m_known.size() >= 4096)
            m_known.clear();
        m_known.insert(text, found);
    }

private:
    mutable std::mutex m_mutex;
    QHash<QString, Found> m_known;
};
using TextMemo = Memo<QString>;

// The verdicts already reached: what PROJ asked for outside its data, empty when nothing.
TextMemo& verdicts()
{
    static TextMemo known;
    return known;
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The CPU time the calling thread has taken so far.
std::chrono::nanoseconds threadCpuTime()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The keywords PROJ reads a WKT from, in either version and in the long forms: a text that
// starts with any other word, or with one of these before "(" rather than "[", PROJ reads as
// a name, which it looks for in its own database only.
bool isWktKeyword(QStringView word)
{
    static const QSet<QString> keywords = {
        "GEOCCS", "GEOGCS", "DATUM", "UNIT", "SPHEROID", "AXIS", "PRIMEM", "AUTHORITY", "PROJCS", "PROJECTION",
        "PARAMETER", "VERT_CS", "VERTCS", "VERT_DATUM", "COMPD_CS", "TOWGS84", "EXTENSION", "LOCAL_CS",
        "LOCAL_DATUM", "LINUNIT", "GEODCRS", "LENGTHUNIT", "ANGLEUNIT", "SCALEUNIT", "TIMEUNIT", "ELLIPSOID", "CS",
        "ID", "PROJCRS", "BASEGEODCRS", "MERIDIAN", "BEARING", "ORDER", "ANCHOR", "ANCHOREPOCH", "CONVERSION",
        "METHOD", "REMARK", "GEOGCRS", "BASEGEOGCRS", "SCOPE", "AREA", "BBOX", "CITATION", "URI", "VERTCRS",
        "VDATUM", "COMPOUNDCRS", "PARAMETERFILE", "COORDINATEOPERATION", "SOURCECRS", "TARGETCRS",
        "INTERPOLATIONCRS", "OPERATIONACCURACY", "CONCATENATEDOPERATION", "STEP", "BOUNDCRS",
        "ABRIDGEDTRANSFORMATION", "DERIVINGCONVERSION", "TDATUM", "CALENDAR", "TIMEORIGIN", "TIMECRS",
        "VERTICALEXTENT", "TIMEEXTENT", "USAGE", "DYNAMIC", "FRAMEEPOCH", "MODEL", "VELOCITYGRID", "ENSEMBLE",
        "MEMBER", "ENSEMBLEACCURACY", "DERIVEDPROJCRS", "BASEPROJCRS", "EDATUM", "ENGCRS", "PDATUM",
        "PARAMETRICCRS", "PARAMETRICUNIT", "BASEVERTCRS", "BASEENGCRS", "BASEPARAMCRS", "BASETIMECRS", "VERSION",
        "GEOIDMODEL", "COORDINATEMETADATA", "EPOCH", "AXISMINVALUE", "AXISMAXVALUE", "RANGEMEANING",
        "POINTMOTIONOPERATION", "GEODETICCRS", "GEODETICDATUM", "PROJECTEDCRS", "PRIMEMERIDIAN", "GEOGRAPHICCRS",
        "TRF", "VERTICALCRS", "VERTICALDATUM", "VRF", "TIMEDATUM", "TEMPORALQUANTITY", "ENGINEERINGDATUM",
        "ENGINEERINGCRS", "PARAMETRICDATUM"};
    return keywords.contains(word.toString().toUpper());
}

// How deep the brackets of `text` nest, strings skipped as in closing().
int nesting(const QString& text)
{
    const bool json = text.startsWith(QLatin1Char('{'));
    int depth = 0, deepest = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (json && c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = true;
        else if (c == QLatin1Char('[') || c == QLatin1Char('(') || c == QLatin1Char('{'))
            deepest = std::max(deepest, ++depth);
        else if (c == QLatin1Char(']') || c == QLatin1Char(')') || c == QLatin1Char('}'))
            depth = std::max(depth - 1, 0);
    }
    return deepest;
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
// "WGS 84") are read from PROJ's database only, and are not among them; nor is a bracket
// after a word PROJ takes no WKT from (an ERDAS layer's "r.aux(:Layer_1:_ss_2_)"), which it
// would look for as a name, but the nodes inside it are.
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
            if (k < text.size() && text[k] == QLatin1Char('[') && isWktKeyword(QStringView(text).mid(i, j - i))) {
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

// The systems already built, by text and kind of WKT (a null string for a text none is built
// from).
TextMemo& builds()
{
    static TextMemo known;
    return known;
}

// The registry's systems found, by the WKT built of them.
Memo<RegistrySystem>& registrySystems()
{
    static Memo<RegistrySystem> known;
    return known;
}

// The two watched contexts of a judge, made when its first text not judged before in this
// process comes: PROJ puts off opening grids while its network is on, so files are watched in
// one with the network off, addresses in the other. Not kept beyond the judge: a context
// remembers the grids it found missing and asks for them no more, so a context that judged
// one file would let the next one's go unseen. The one with the network on, and the systems
// every text is converted to, are made only for a text that is no system of PROJ's registry.
struct Watch {
    ProjRequests requests;
    Watched files;
    Watched addresses;
    bool made = false;
    bool targetsMade = false;
    QString failure;

    // False when PROJ cannot be used.
    bool ready()
    {
        if (!made) {
            made = true;
            files.ctx = makeWatchedProjContext(requests, false, &failure);
        }
        return bool(files.ctx);
    }

    // Both contexts with the systems every text is converted to; false when PROJ cannot be used.
    bool readyToExercise()
    {
        if (!ready())
            return false;
        if (!targetsMade) {
            targetsMade = true;
            addresses.ctx = makeWatchedProjContext(requests, true, &failure);
            for (Watched* watched : {&files, &addresses})
                if (watched->ctx) {
                    watched->wgs84 = watched->create(QStringLiteral("EPSG:4326"));
                    watched->wgs84Heights = watched->create(QStringLiteral("EPSG:4979"));
                }
        }
        return files.ctx && addresses.ctx;
    }

    // Whether `text` builds, as it stands and asking for nothing outside PROJ's data, a projected
    // or geographic 2D system of the EPSG registry: one with the registry's identifier that is
    // its entry (but for names, and for the order of its axes, which a WKT 1 without axes
    // leaves to easting first), on a static datum as the entry's, and that PROJ writes as the
    // entry for its operations. A PROJ string of the text's own (a WKT's extension), shift parameters or a
    // parameter file make another system. The operations PROJ builds from such a system are the
    // registry's, which name PROJ's own grids only, looked for in its data only: converting it
    // asks for nothing outside that.
    bool isRegistrySystem(const QString& text)
    {
        const ProjLibrary& proj = projLibrary();
        pj_ctx* ctx = files.ctx.get();
        const std::shared_ptr<PJ> system = files.create(text);
        if (!system || !requests.outside.isEmpty())
            return false;
        const PJ_TYPE type = proj.get_type(system.get());
        if (type != PJ_TYPE_PROJECTED_CRS && type != PJ_TYPE_GEOGRAPHIC_2D_CRS)
            return false;
        const char* authority = proj.get_id_auth_name(system.get(), 0);
        const char* code = proj.get_id_code(system.get(), 0);
        if (!authority || !code || std::strcmp(authority, "EPSG") != 0)
            return false;
        const std::shared_ptr<PJ> entry =
            files.own(proj.create_from_database(ctx, authority, code, PJ_CATEGORY_CRS, 0, nullptr));
        if (!entry || !requests.outside.isEmpty())
            return false;
        // A static datum on both sides: PROJ's comparison passes over a dynamic one's epoch and
        // deformation model, which operations may look for.
        for (const PJ* crs : {system.get(), entry.get()}) {
            const std::shared_ptr<PJ> datum = files.own(proj.crs_get_datum_forced(ctx, crs));
            if (!datum || proj.get_type(datum.get()) != PJ_TYPE_GEODETIC_REFERENCE_FRAME)
                return false;
        }
        if (!proj.is_equivalent_to_with_ctx(ctx, system.get(), entry.get(), PJ_COMP_EQUIVALENT)) {
            const std::shared_ptr<PJ> mapOrder = files.own(proj.normalize_for_visualization(ctx, entry.get()));
            if (!mapOrder || !proj.is_equivalent_to_with_ctx(ctx, system.get(), mapOrder.get(), PJ_COMP_EQUIVALENT))
                return false;
        }
        // Each string is PROJ's until the object's next call: the first is copied.
        const char* own = proj.as_proj_string(ctx, system.get(), PJ_PROJ_5, nullptr);
        const std::string ownString = own ? own : "";
        const char* entryString = proj.as_proj_string(ctx, entry.get(), PJ_PROJ_5, nullptr);
        if (!own || !entryString || ownString != entryString || !requests.outside.isEmpty())
            return false;
        registryText = text;
        registrySystem = system;
        // What build() makes of it for GDAL's WKT 1, kept for the judges that read it next.
        if (const char* wkt = proj.as_wkt(ctx, system.get(), PJ_WKT1_GDAL, nullptr)) {
            const QString built = QString::fromUtf8(wkt);
            builds().keep(QStringLiteral("G") + text, built);
            const char* name = proj.get_name(system.get());
            bool number = false;
            const int entryCode = QByteArray(code).toInt(&number);
            // A code that is no number is kept as no entry: such a system is judged the long way.
            if (number)
                registrySystems().keep(built, {entryCode, type == PJ_TYPE_GEOGRAPHIC_2D_CRS,
                                               name ? QString::fromUtf8(name) : QString()});
        }
        return true;
    }
    // The text isRegistrySystem last found one, and the system built from it.
    QString registryText;
    std::shared_ptr<PJ> registrySystem;

    // What PROJ asked for outside its data for `text` (into `outside`): built as it stands,
    // and as a system when it is a PROJ string (GDAL adds "+type=crs"). False when it cannot
    // be judged.
    bool outsideFor(const QString& text, QString& outside)
    {
        if (!ready())
            return false;
        requests.outside.clear();
        if (isRegistrySystem(text)) {
            outside.clear();
            return true;
        }
        if (!readyToExercise())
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
        return true;
    }

    // The system PROJ builds from the whole of `text`, written as WKT; empty when none.
    QString build(const QString& text, bool esri)
    {
        if (!ready())
            return {};
        requests.outside.clear();
        const QString definition = isProjString(text) ? text + QStringLiteral(" +type=crs") : text;
        // The text just found a registry system was built so already, asking for nothing.
        const std::shared_ptr<PJ> system = definition == registryText ? registrySystem : files.create(definition);
        if (!system || !projLibrary().is_crs(system.get()) || !requests.outside.isEmpty())
            return {};
        const char* wkt =
            projLibrary().as_wkt(files.ctx.get(), system.get(), esri ? PJ_WKT1_ESRI : PJ_WKT1_GDAL, nullptr);
        return wkt ? QString::fromUtf8(wkt) : QString();
    }
};

// A text shown in a message: its start, on one line.
QString shown(const QString& text)
{
    QString line = text.simplified();
    if (line.size() > 80)
        line = line.left(77) + QStringLiteral("...");
    return line;
}

// Whether a WKT keyword that PROJ may build a system or an operation from starts at `at`
// ("GEOGCS[", "PROJCRS[", "BOUNDCRS(", "CONVERSION[", "COORDINATEOPERATION["...).
bool startsSystemKeyword(const QString& text, qsizetype at)
{
    if (!text[at].isLetter() || (at > 0 && isNameChar(text[at - 1])))
        return false;
    qsizetype end = at;
    while (end < text.size() && isNameChar(text[end]))
        ++end;
    qsizetype open = end;
    while (open < text.size() && text[open].isSpace())
        ++open;
    if (open >= text.size() || (text[open] != QLatin1Char('[') && text[open] != QLatin1Char('(')))
        return false;
    const QString word = text.mid(at, end - at).toUpper();
    return word.endsWith(QLatin1String("CS")) || word.endsWith(QLatin1String("CRS"))
           || word.contains(QLatin1String("OPERATION")) || word == QLatin1String("CONVERSION");
}

// Why nothing was built from a text: what GDAL's own parser would make of it (a dictionary
// entry, a file, a name looked up) is not ours to judge.
QString noSystem()
{
    return QStringLiteral("no system is built from it (a system is read from WKT, PROJJSON, a PROJ string or an "
                          "authority code)");
}

constexpr quint16 kGeoAsciiParamsTag = 34737;
const char kEsriPrefix[] = "ESRI PE String = ";

} // namespace

// What one judge has judged: its texts, and its refusal once it has one.
struct Judge::Context {
    Watch watch;
    QString refusal;
    QSet<QString> judged;
};

TimeBudget::TimeBudget(std::chrono::milliseconds allowed) : m_allowed(allowed) {}

BudgetInUse::BudgetInUse(TimeBudget* budget) : m_previous(std::exchange(t_budget, budget)) {}

BudgetInUse::~BudgetInUse()
{
    t_budget = m_previous;
}

Judge::Judge(QString source) : m_source(std::move(source)), m_budget(t_budget) {}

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

bool Judge::refuseForTime()
{
    m_budget->countRefusal();
    context().refusal = QStringLiteral("%1: its coordinate-system texts were not all judged within %2 s of PROJ's "
                                       "work, what the files opened together may take while they hold the window; "
                                       "it is not read")
                            .arg(m_source)
                            .arg(double(m_budget->allowed().count()) / 1000.0);
    return false;
}

template <typename Work>
void Judge::counted(Work&& work)
{
    const std::chrono::nanoseconds start = threadCpuTime();
    work();
    const std::chrono::nanoseconds spent = threadCpuTime() - start;
    m_spent += spent;
    if (m_budget)
        m_budget->use(spent);
}

bool Judge::withinBound()
{
    // The bound is looked at before a text is judged, never after: a text judged whole is
    // taken however long PROJ took (the work is done either way). The user's action's budget,
    // where there is one, is the bound in place of the file's own.
    if (m_budget)
        return !m_budget->spent() || refuseForTime();
    if (m_spent <= kMaxJudgingTime)
        return true;
    context().refusal = QStringLiteral("%1: its coordinate-system texts take PROJ more than %2 s of work to judge; "
                                       "it is not read")
                            .arg(m_source)
                            .arg(kMaxJudgingTime.count() / 1000);
    return false;
}

bool Judge::withinSize(const QString& text)
{
    QString why;
    if (text.size() > kMaxTextChars)
        why = QStringLiteral("%1: holds a coordinate-system text of %2 KB, more than a system's text holds; it is not "
                             "read")
                  .arg(m_source)
                  .arg(text.size() / 1024);
    else if (const int depth = nesting(text); depth > kMaxNesting)
        why = QStringLiteral("%1: holds a coordinate-system text nested %2 deep, deeper than a system's text; it is "
                             "not read")
                  .arg(m_source)
                  .arg(depth);
    if (why.isEmpty())
        return true;
    context().refusal = why;
    return false;
}

bool Judge::judgeOne(const QString& candidate)
{
    Context& c = context();
    if (c.judged.contains(candidate))
        return true;
    if (c.judged.size() >= kMaxTexts) {
        c.refusal = QStringLiteral("%1: holds more than %2 coordinate-system texts, more than such a file holds; "
                                   "it is not read")
                        .arg(m_source)
                        .arg(kMaxTexts);
        return false;
    }
    if (!withinSize(candidate))
        return false;
    c.judged.insert(candidate);
    QString outside;
    if (!verdicts().find(candidate, outside)) {
        if (!withinBound())
            return false;
        bool judged = c.watch.ready();
        if (judged)
            counted([&] { judged = c.watch.outsideFor(candidate, outside); });
        if (!judged) {
            // Without PROJ nothing can be judged, and nothing read would be safe.
            c.refusal = QStringLiteral("%1: its coordinate system cannot be judged: %2").arg(m_source, c.watch.failure);
            return false;
        }
        verdicts().keep(candidate, outside);
    }
    if (!outside.isEmpty()) {
        c.refusal = message(m_source, outside);
        return false;
    }
    return true;
}

QString Judge::refusal(const QString& text)
{
    if (m_context && !m_context->refusal.isEmpty())
        return m_context->refusal;
    for (const QString& candidate : candidates(text))
        if (!judgeOne(candidate))
            return context().refusal;
    return {};
}

QString Judge::refusalOfParts(const char* bytes, std::size_t size)
{
    std::size_t from = 0;
    while (from < size) {
        const std::size_t to = from + strnlen(bytes + from, size - from);
        if (to > from) {
            const QString part = QString::fromUtf8(bytes + from, qsizetype(to - from));
            if (QString why = refusal(part); !why.isEmpty())
                return why;
            // A string may be read from any offset: from each keyword on, whatever the bytes
            // before it (a quote, a bracket) made of it in the part as a whole.
            for (qsizetype at = 1; at < part.size(); ++at)
                if (startsSystemKeyword(part, at))
                    if (QString why = refusal(part.mid(at)); !why.isEmpty())
                        return why;
        }
        from = to + 1;
    }
    return {};
}

Verdict Judge::geoKeys(const std::vector<quint16>& directory, const char* ascii, std::size_t size)
{
    Verdict verdict;
    if (directory.size() < 4)
        return verdict;
    // The key texts' length as libgeotiff counts it: a closing NUL is not among them.
    const std::size_t length = size > 0 && ascii[size - 1] == '\0' ? size - 1 : size;
    const std::size_t keys = std::min<std::size_t>(directory[3], (directory.size() - 4) / 4);
    for (std::size_t k = 0; k < keys; ++k) {
        const quint16* key = directory.data() + 4 + 4 * k;
        if (key[1] != kGeoAsciiParamsTag)
            continue;
        std::size_t count = key[2];
        const std::size_t offset = key[3];
        if (offset + count == length + 1 && count > 0)
            --count;
        else if (offset < length && offset + count > length)
            count = length - offset;
        else if (offset + count > length)
            continue; // libgeotiff reads no such key
        std::string text(ascii + offset, count);
        if (!text.empty() && text.back() == '|')
            text.pop_back();
        text.resize(strnlen(text.c_str(), text.size()));
        const QString whole = QString::fromUtf8(text.data(), qsizetype(text.size()));
        if (verdict.refusal = refusal(whole); !verdict.refusal.isEmpty())
            return verdict;
        const qsizetype esri = whole.indexOf(QLatin1String(kEsriPrefix));
        if (esri < 0)
            continue;
        const Verdict read = esriDefinition(whole, whole.mid(esri + qsizetype(std::strlen(kEsriPrefix))));
        if (!read.refusal.isEmpty())
            return read;
        if (verdict.unread.isEmpty())
            verdict.unread = read.unread;
    }
    return verdict;
}

Verdict Judge::esriParts(const char* bytes, std::size_t size)
{
    Verdict verdict;
    if (verdict.refusal = refusalOfParts(bytes, size); !verdict.refusal.isEmpty())
        return verdict;
    std::size_t from = 0;
    while (from < size) {
        const std::size_t to = from + strnlen(bytes + from, size - from);
        const QString part = QString::fromUtf8(bytes + from, qsizetype(to - from));
        for (qsizetype at = 0; at < part.size(); ++at)
            if (startsSystemKeyword(part, at)) {
                const Verdict read = esriDefinition(part, part.mid(at));
                if (!read.refusal.isEmpty())
                    return read;
                if (verdict.unread.isEmpty())
                    verdict.unread = read.unread;
                break;
            }
        from = to + 1;
    }
    return verdict;
}

Verdict Judge::esriDefinition(const QString& whole, const QString& definition)
{
    const System built = system(definition, true);
    Verdict verdict{built.refusal, {}};
    if (verdict.refusal.isEmpty() && built.definition.isEmpty())
        verdict.unread =
            unreadText(m_source, whole);
    return verdict;
}

Judge::System Judge::system(const QString& text, bool esri)
{
    System result;
    const QString whole = text.trimmed();
    if (whole.isEmpty())
        return result;
    result.refusal = refusal(whole);
    if (result.refusal.isEmpty() && !withinSize(whole))
        result.refusal = context().refusal;
    if (!result.refusal.isEmpty())
        return result;
    const QString key = (esri ? QStringLiteral("E") : QStringLiteral("G")) + whole;
    if (!builds().find(key, result.definition)) {
        Context& c = context();
        if (!withinBound()) {
            result.refusal = c.refusal;
            return result;
        }
        if (!c.watch.ready()) {
            result.refusal = QStringLiteral("%1: its coordinate system cannot be judged: %2")
                                 .arg(m_source, c.watch.failure);
            return result;
        }
        counted([&] { result.definition = c.watch.build(whole, esri); });
        builds().keep(key, result.definition);
    }
    if (result.definition.isEmpty())
        result.unread =
            unreadText(m_source, whole);
    return result;
}

QString unreadText(const QString& source, const QString& text)
{
    return QStringLiteral("%1: its coordinate system \"%2\" is not read: %3").arg(source, shown(text), noSystem());
}

std::optional<RegistrySystem> registrySystemOf(const QString& builtWkt)
{
    RegistrySystem found;
    if (!registrySystems().find(builtWkt, found))
        return std::nullopt;
    return found;
}

QString refusal(const QString& definition, const QString& source)
{
    Judge judge(source);
    return judge.refusal(definition);
}

} // namespace CrsDefinition
