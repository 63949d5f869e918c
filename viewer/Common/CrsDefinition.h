#pragma once
// Coordinate-system texts that came from a file (a LAS record's WKT, a GeoTIFF's key texts,
// an ERDAS ".aux", a JPEG 2000 box), judged by
// what PROJ does with them before any library reads them. PROJ opens the files such a text
// names (an init file, grids, a model, a parameter file), in whatever form its parsers take
// (a quoted or bracketed grid list, an unquoted WKT value, a JSON escape), also inside
// pipelines and WKT extensions. So no text is looked at by its spelling: each is built, in a
// watched PROJ context of ours (Common/ProjContext.h), into the system and the operations
// GDAL builds from it (to WGS 84 in two and three dimensions, and to its own geographic
// system), and what PROJ asked for while doing so is the verdict. A text that builds a system
// of the EPSG registry as it stands (the registry's entry of its own identifier, as PROJ
// compares and writes them) asks for nothing outside PROJ's data by any operation, which are
// the registry's: its operations are not built, which is most of what judging costs. A text
// that makes PROJ ask for a file outside its own data directories, a name relative to the
// working directory, or an address, is refused, naming the first such file. Nothing is opened
// or fetched on the way.
// The check fails closed, and one verdict serves every reader: where a library reads a text as
// a system (a LAS record's WKT, a GeoTIFF key's ESRI definition, a JPEG 2000 box's "srsName",
// or the entry of the file's own GML dictionary such a name refers to), the text is judged by
// system(): it is refused when it names a file or an address, read as the system our context
// built when it builds one, and otherwise not read at all (GDAL's "DICT:" entries, a file name,
// a name, a cut text): a reader drops it and says so, or, where the library would read it
// whatever we do, refuses the file. refusal() judges the texts no
// library reads as a system (names, citations, metadata) for the files they may make PROJ
// open. Texts PROJ reads only as names (looked up in its own database, naming no file) are
// not handed to it. Judging is bounded by what the file holds: the count of its texts, their
// size and nesting, and the CPU time PROJ spends on them; never by the clock. Verdicts and
// systems are kept by text for the process: a judge makes its watched contexts only for a text
// not judged before. One judge per file; the thread that made it.
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace CrsDefinition {

// A share of PROJ's work the judges of several files draw on together: the texts judged while
// the user's action holds the window are bounded together, so that ten files cost the user no
// more than one. The work is the judging threads' CPU time spent in PROJ on texts not judged
// before (a judge's contexts made and PROJ's database opened are not counted), never the time
// on the clock: what a file holds, not the machine's load, decides whether it is read. Once
// spent, a judge refuses its file before it judges a text not judged before (a text known to
// the process costs nothing and is still read). Any thread.
class TimeBudget {
public:
    explicit TimeBudget(std::chrono::milliseconds allowed);
    bool spent() const { return std::chrono::nanoseconds(m_used.load()) >= m_allowed; }
    std::chrono::milliseconds allowed() const { return m_allowed; }
    // Adds the CPU time a judge spent in PROJ.
    void use(std::chrono::nanoseconds work) { m_used += work.count(); }
    // How many files it refused.
    int refusals() const { return m_refusals.load(); }
    void countRefusal() { ++m_refusals; }

private:
    std::chrono::milliseconds m_allowed;
    std::atomic<std::chrono::nanoseconds::rep> m_used{0};
    std::atomic<int> m_refusals{0};
};

// The judges made on this thread while it lives draw on `budget`, in place of their own bound
// of a file's work.
class BudgetInUse {
public:
    explicit BudgetInUse(TimeBudget* budget);
    ~BudgetInUse();
    BudgetInUse(const BudgetInUse&) = delete;
    BudgetInUse& operator=(const BudgetInUse&) = delete;

private:
    TimeBudget* m_previous;
};

// What the judge found of a file's texts.
struct Verdict {
    QString refusal; // a text names a file or an address (or the texts pass a bound): the file is not read
    QString unread;  // the first text read as a system that no system is built from: it is not read
    // The first reference (a JPEG 2000 box's "srsName") into the file's own GML dictionary
    // whose entry no system is built from, or which the dictionary lacks: its reader reads
    // the entry as the judge did (GDAL's own reader of GML systems, then PROJ), to no system,
    // and opens nothing for it.
    QString unreadEntry{};
};

class Judge {
public:
    // `source`: the file the texts came from, for the message.
    explicit Judge(QString source);
    ~Judge();
    Judge(const Judge&) = delete;
    Judge& operator=(const Judge&) = delete;

    // What a library is to read in place of `text`, read from the file as a system (GDAL's
    // WKT 1 when `esri` is false, ESRI's otherwise): the system PROJ built, written so, or none.
    struct System : Verdict {
        QString definition; // empty when none was built
    };
    System system(const QString& text, bool esri = false);

    // For a text no library reads as a system: the user's message when `text` (as a reader hands
    // it to PROJ, or bytes holding such a text among others) makes PROJ ask for such a file;
    // empty when it may be read. Every text that may start inside `text` is judged: a WKT node,
    // a PROJJSON object or a PROJ string after other bytes (a citation, a binary record).
    QString refusal(const QString& text);
    // The same for bytes holding C strings in UTF-8 (an HFA entry, a binary record): each part
    // up to a NUL byte is a text of its own, and so is what follows each place inside it where
    // a WKT keyword starts, as a library that reads a string from an offset of the file's own
    // choosing would be handed it.
    QString refusalOfParts(const char* bytes, std::size_t size);

    // GeoTIFF keys (a TIFF's, or a LAS file's records): each text key cut as libgeotiff hands
    // it out, by its offset and count in the key texts (`ascii`), a closing "|" dropped and
    // ended at a NUL, and judged whole, whatever "|" it holds inside. A key holding an ESRI
    // definition ("ESRI PE String = ..."), which GDAL hands PROJ as WKT, is read as a system.
    // `directory`: the GeoKeyDirectory's shorts, in the machine's order.
    Verdict geoKeys(const std::vector<quint16>& directory, const char* ascii, std::size_t size);
    // refusalOfParts for the bytes of a record a library reads an ESRI definition from (an HFA
    // file's "ProjectionX" entry): besides, the text of each part from its first system keyword
    // on is read as a system.
    Verdict esriParts(const char* bytes, std::size_t size);
    // XML (a JPEG 2000 box of GML or XML) as GDAL reads it: each part up to a NUL byte with
    // GDAL's own XML reader from its first "<", each text and attribute value it yields
    // (character references decoded) judged by refusal(), and each "srsName" read as a system.
    // The bytes before that "<", and a part the reader cannot read, are judged as they stand,
    // whole and as refusalOfParts does.
    // `documents`: the file's own XML documents by their labels, as GDAL's JPEG 2000 reader
    // lists them ("label=document", null-ended). An "srsName" that builds nothing and that GDAL
    // looks up among them (any but an "EPSG:" name: "gmljp2://xml/CRSDictionary.gml#ogrcrs1",
    // the reference GDAL writes for a system without a code) is read as GDAL reads it: the
    // entry of that id in the dictionary of that label, its texts judged, turned into a system
    // by GDAL's own reader of GML systems, and the WKT of that system read as a system (an entry
    // no system is built from, or that the dictionary lacks, is unreadEntry). Nothing else is
    // looked up: a reference into another file or an address is read as its text, which builds
    // nothing.
    Verdict xml(const char* bytes, std::size_t size, const char* const* documents = nullptr);

private:
    struct Context;
    Context& context();
    // Judges one candidate text: false, with the refusal kept, when it is refused.
    bool judgeOne(const QString& candidate);
    // Refuses the file for the budget's sake: false.
    bool refuseForTime();
    // Whether a text not judged before may still be judged: false, with the refusal kept, once
    // the file's texts have taken PROJ more work than the bound (or the budget's).
    bool withinBound();
    // Whether `text` is within the size and nesting of a system's text: false, with the
    // refusal kept, when not.
    bool withinSize(const QString& text);
    // Runs PROJ's work on a text, its CPU time counted against the file's bound and the budget.
    template <typename Work>
    void counted(Work&& work);
    // The verdict on an ESRI definition inside `whole`, read as a system; a system none is built
    // from is named by the whole text.
    Verdict esriDefinition(const QString& whole, const QString& definition);
    QString m_source;
    TimeBudget* m_budget; // the thread's when the judge was made; may be null
    std::chrono::nanoseconds m_spent{0}; // CPU time PROJ took over this file's texts
    Context* m_context = nullptr;
};

// One text of `source` judged alone.
QString refusal(const QString& definition, const QString& source);

// What the registry calls a system a judge of this process read as the registry's entry (see
// Judge), by the WKT it built of it (Judge::System::definition for GDAL's WKT 1): its EPSG
// code, whether it is geographic, its name. None for any other text. Any thread.
struct RegistrySystem {
    int code = 0;
    bool geographic = false;
    QString name;
};
std::optional<RegistrySystem> registrySystemOf(const QString& builtWkt);

// What is said of a text of `source` that no system is built from (an empty one among them):
// it names the text, shortened to one line.
QString unreadText(const QString& source, const QString& text);

} // namespace CrsDefinition
