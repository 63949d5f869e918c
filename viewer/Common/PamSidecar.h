#pragma once
// The ".aux.xml" GDAL reads beside a raster, written by us: GDAL's own reader of that file
// (its PAM) takes systems from an element or an attribute of several names, nested, and from
// metadata domains it parses again (an ESRI transform's WKT), and hands each to its own
// parser, which reads dictionaries and files of the author's choice. So GDAL is never handed
// the file's text: the values the program uses are read from it with GDAL's own XML reader and
// the same paths GDAL's PAM reads them by, and a new document is written of them alone:
//  - the raster's transform (six numbers), and its control points (numbers), by which GDAL
//    would place it in its stead;
//  - per band, what drawing and counting it needs: its colour interpretation (by GDAL's own
//    names), its no-data value, its colour table and the minimum and maximum of its statistics.
// Everything else (coordinate systems, the control points' names and system, metadata and
// their domains, other elements, attributes and nesting) is left out unread: the program asks
// GDAL for a raster's transform and pixels, never for its system. Plain C++ over bytes; any
// thread.
#include <string>

namespace PamSidecar {

// The document GDAL is to read in place of `bytes` (a sidecar's whole text). Empty when GDAL's
// reader cannot read `bytes` either: GDAL then goes on as without it.
std::string rebuilt(const std::string& bytes);

} // namespace PamSidecar
