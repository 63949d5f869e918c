#pragma once
// Coordinate-system definitions that came from a file (a LAS record's WKT, a raster's
// ".aux.xml", a Shapefile's ".prj"), before PROJ reads them. PROJ opens the files such a
// text names: an init file ("+init=/path:1"), grids ("+nadgrids=", "+geoidgrids=",
// "+grids=", a WKT "PARAMETERFILE" or "PROJ4_GRIDS" extension, a PROJJSON parameter file),
// a model or a deformation file, inside PROJ strings, pipelines and the PROJ4 extension of
// a WKT alike. A plain name ("@null", "us_noaa_conus.tif", "epsg:2180") is looked for in
// PROJ's own data directories only; a path, one relative to the working or home directory,
// or an address names a place the file's author chose, and such a definition is refused.
// Contexts of our own open PROJ's data only anyway (Tools/ProjContext.h); GDAL reads these
// texts in contexts of its own, which nothing else closes. Plain text; any thread.
#include <QString>

namespace CrsDefinition {

// The first file or address `definition` makes PROJ open that is not one of its own data
// names; empty when there is none.
QString namedFile(const QString& definition);

// The user's message when `definition`, read from `source`, names such a file; empty when
// it may be read.
QString refusal(const QString& definition, const QString& source);

} // namespace CrsDefinition
