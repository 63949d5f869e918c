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
// way. One judge per file; the thread that made it.
#include <QString>
#include <QStringList>

#include <cstddef>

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
    // The same for bytes holding texts in UTF-8 (a record, a key text, a binary entry): each
    // part between NUL bytes (the end of a C string) and "|" (the end of a GeoTIFF key text)
    // is a text of its own.
    QString refusalOfParts(const char* bytes, std::size_t size);
    // The same for XML (an ".aux.xml", a JPEG 2000 box of GML or XML) as GDAL reads it: each
    // part up to a NUL byte with GDAL's own XML reader from its first "<", each text and
    // attribute value it yields (character references decoded) a text of its own. The bytes
    // before that "<", and a part the reader cannot read, are judged as they stand, whole and
    // as refusalOfParts does.
    QString refusalOfXml(const char* bytes, std::size_t size);

    // The system PROJ built from the whole of `text` as WKT (GDAL's WKT 1 when `esri` is false,
    // ESRI's otherwise), for GDAL to read in place of the file's own text; empty when `text`
    // is not a system, was refused, or cannot be written so.
    QString definition(const QString& text, bool esri = false);

private:
    struct Context;
    Context& context();
    QString m_source;
    Context* m_context = nullptr;
};

// One text of `source` judged alone.
QString refusal(const QString& definition, const QString& source);

} // namespace CrsDefinition
