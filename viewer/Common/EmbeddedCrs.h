#pragma once
// Coordinate-system texts that a file GDAL opens carries inside its own bytes, judged before
// GDAL hands them to PROJ, as a sidecar's text is (Common/CrsDefinition.h): GDAL
// reads a CRS not only from an ".aux.xml" but also from
//  - a GeoTIFF's key texts (GeoAsciiParams), whose citations may hold a whole ESRI
//    definition ("ESRI PE String = ...") that GDAL gives PROJ as it stands;
//  - an ERDAS HFA file (the ".aux" GDAL reads beside a raster for its CRS and overviews),
//    whose projection entries hold such a definition too;
//  - a JPEG 2000 file's boxes: a GeoTIFF in a "uuid" box, GML in "xml " and "asoc" boxes.
// PROJ, in the contexts GDAL makes for itself, opens the files those definitions name (an
// init file, grids), a named pipe or a terminal among them. The file is recognised by its
// first bytes, whatever its name, and only the parts named above are read, each within a
// bound: a multi-gigabyte image costs a few small reads. Each text is judged whole as the
// library that reads it cuts it, with one judge for the file: a GeoTIFF's key texts by the
// offsets and counts of its key directory, as libgeotiff hands them to GDAL (a "|" inside one
// hides nothing); an HFA entry's strings from wherever a field may start, up to their NUL.
// Plain C++ over a descriptor; any thread.
#include <QString>

namespace EmbeddedCrs {

// The user's message when a definition inside the file open on `fd` (a regular file of
// `size` bytes, `path` for the message) names a file or an address PROJ would open, or when
// those parts claim more bytes than such parts hold; empty when the file may be read, and for
// files of other formats. Reads with pread: the descriptor's position is left as it was.
QString refusal(int fd, quint64 size, const QString& path);

} // namespace EmbeddedCrs
