#pragma once
// Coordinate-system texts that a file GDAL opens carries inside its own bytes, judged before
// GDAL hands them to PROJ (Common/CrsDefinition.h). (An ".aux.xml" gives GDAL no system at all:
// Common/PamSidecar.h.) GDAL reads a CRS from
//  - a GeoTIFF's key texts (GeoAsciiParams), whose citations may hold a whole ESRI
//    definition ("ESRI PE String = ...") that GDAL gives PROJ as it stands;
//  - an ERDAS HFA file (the ".aux" GDAL reads beside a raster for its CRS and overviews),
//    whose projection entries hold such a definition too;
//  - a JPEG 2000 file's boxes: a GeoTIFF in a "uuid" box, GML in "xml " and "asoc" boxes,
//    whose "srsName" may refer to an entry of a GML dictionary in another box of the file (as
//    GDAL writes a system without an authority code), which GDAL reads in its place.
// PROJ, in the contexts GDAL makes for itself, opens the files those definitions name (an
// init file, grids), a named pipe or a terminal among them. The file is recognised by its
// first bytes, whatever its name, and only the parts named above are read, each within a
// bound: a multi-gigabyte image costs a few small reads. Each text is judged whole as the
// library that reads it cuts it, with one judge for the file: a GeoTIFF's key texts by the
// offsets and counts of its key directory, as libgeotiff hands them to GDAL (a "|" inside one
// hides nothing); an HFA entry's strings from wherever a field may start, up to their NUL.
// One verdict of the judge for each (Common/CrsDefinition.h): a definition that names a file or
// an address refuses the file; one read as a system that no system is built from is not read,
// which GDAL allows in a GeoTIFF (it reads the keys only when asked for the raster's system,
// and nothing asks for the system of a raster opened without it) and in an ".aux" beside a
// raster (left out whole: GDAL would read its definition as it opens it); a JPEG 2000 file,
// whose boxes GDAL reads as it opens it, is refused instead, but for an entry of its own
// dictionary that no system is built from: GDAL reads that entry as the judge read it, to no
// system, so the file opens without it, said. C++ over a descriptor (the boxes of a JPEG 2000
// file are listed by GDAL's own reader, in memory); any thread.
#include <QString>

namespace EmbeddedCrs {

struct Verdict {
    QString refusal; // the file must not be read, nor the raster it belongs to
    QString unread;  // a system in it is not read, naming the file and the text; empty when none
    bool leaveOut = false; // with `unread`: the file is not read at all (the raster opens without it)
};

// The verdict on the definitions inside the file open on `fd` (a regular file of `size` bytes,
// `path` for the message); a refusal too when those parts claim more bytes than such parts
// hold. Files of other formats pass. Reads with pread: the descriptor's position is left as it
// was.
Verdict judge(int fd, quint64 size, const QString& path);

} // namespace EmbeddedCrs
