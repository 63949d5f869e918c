#pragma once
// Coordinate-system texts that came from a file (a LAS record's WKT, a raster's ".aux.xml",
// a Shapefile's ".prj", a GeoTIFF's key texts, an ERDAS ".aux", a JPEG 2000 box), judged by
// what PROJ does with them before any library reads them. PROJ opens the files such a text
// names (an init file, grids, a model, a parameter file), in whatever form its parsers take
// (a quoted or bracketed grid list, an unquoted WKT value, a JSON escape), also inside
// pipelines and WKT extensions. So no text is looked at by its spelling: each is built, in a
// watched PROJ context of ours (Common/ProjContext.h), into the system and the operations
// GDAL builds from it (to WGS 84 in two and three dimensions, and to its own geographic
// system), and what PROJ asked for while doing so is the verdict. A text that makes PROJ ask
// for a file outside its own data directories, a name relative to the working directory, or
// an address, is refused, naming the first such file. Nothing is opened or fetched on the
// way.
// The check fails closed: where a library reads a text as a system (a sidecar's SRS, a LAS
// record's WKT), it is handed only the system our context built (system()), never the text;
// a text nothing can be built from (GDAL's "DICT:" entries, a file name, a name) is read as
// no system at all. Judging is bounded in count and in time, and verdicts and systems are
// kept by text for the process: a judge makes its watched contexts only for a text not
// judged before. One judge per file; the thread that made it.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace CrsDefinition {

class Judge {
public:
    // `source`: the file the texts came from, for the message.
    explicit Judge(QString source);
    ~Judge();
    Judge(const Judge&) = delete;
    Judge& operator=(const Judge&) = delete;

    // The user's message when `text` (as a reader hands it to PROJ, or bytes holding such a
    // text among others) makes PROJ ask for such a file; empty when it may be read. Every text
    // that may start inside `text` is judged: a WKT node, a PROJJSON object or a PROJ string
    // after other bytes (an ESRI citation's "ESRI PE String = ...", a binary record).
    QString refusal(const QString& text);
    // The same for bytes holding C strings in UTF-8 (an HFA entry, a binary record): each part
    // up to a NUL byte is a text of its own, and so is what follows each place inside it where
    // a WKT keyword starts, as a library that reads a string from an offset of the file's own
    // choosing would be handed it.
    QString refusalOfParts(const char* bytes, std::size_t size);
    // The same for GeoTIFF keys (a TIFF's, or a LAS file's records): each text key cut as
    // libgeotiff hands it out, by its offset and count in the key texts (`ascii`), a closing
    // "|" dropped and ended at a NUL, and judged whole, whatever "|" it holds inside. A key
    // holding an ESRI definition ("ESRI PE String = ..."), which GDAL hands PROJ as WKT, is
    // refused when our context builds no system from it. `directory`: the GeoKeyDirectory's
    // shorts, in the machine's order.
    QString refusalOfGeoKeys(const std::vector<quint16>& directory, const char* ascii, std::size_t size);
    // refusalOfParts for the bytes of a record a library reads an ESRI definition from (an HFA
    // file's "ProjectionX" entry, which GDAL reads as it opens the file): besides, the text of
    // each part from its first system keyword on is refused when our context builds no system
    // from it, as GDAL would build it in a context of its own.
    QString refusalOfEsriParts(const char* bytes, std::size_t size);
    // The same for XML (an ".aux.xml", a JPEG 2000 box of GML or XML) as GDAL reads it: each
    // part up to a NUL byte with GDAL's own XML reader from its first "<", each text and
    // attribute value it yields (character references decoded) a text of its own. The bytes
    // before that "<", and a part the reader cannot read, are judged as they stand, whole and
    // as refusalOfParts does.
    QString refusalOfXml(const char* bytes, std::size_t size);

    // What a library is to read in place of `text`, read from the file as a system (GDAL's
    // WKT 1 when `esri` is false, ESRI's otherwise).
    struct System {
        QString definition; // the system PROJ built, written so; empty when none was
        QString refusal;    // the text names a file or an address: the file is not read
        QString unread;     // why no system was built (not a system PROJ builds): none is read
    };
    System system(const QString& text, bool esri = false);

private:
    struct Context;
    Context& context();
    // Judges one candidate text: false, with the refusal kept, when it is refused.
    bool judgeOne(const QString& candidate);
    // Empty when our context builds a system from the ESRI definition that `whole` holds (and it
    // asks for no file); else the refusal, naming `whole`.
    QString refusalUnlessBuilt(const QString& whole, const QString& esriDefinition);
    QString m_source;
    Context* m_context = nullptr;
};

// One text of `source` judged alone.
QString refusal(const QString& definition, const QString& source);

} // namespace CrsDefinition
