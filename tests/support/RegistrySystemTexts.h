#pragma once
// Coordinate-system texts as GDAL writes systems of the EPSG registry, for tests of what is read
// from a file's own records.

namespace vxtest {

// EPSG 2180 (ETRF2000-PL / CS92) in GDAL's WKT 1, "%1" before its identifier for a text of
// the test's own there (QString::arg; an empty one gives the registry's definition).
inline constexpr const char* kCs92Wkt1 =
    R"(PROJCS["ETRF2000-PL / CS92",GEOGCS["ETRF2000-PL",DATUM["ETRF2000_Poland",SPHEROID["GRS 1980",6378137,)"
    R"(298.257222101,AUTHORITY["EPSG","7019"]],AUTHORITY["EPSG","1305"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG",)"
    R"("8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","9702"]],)"
    R"(PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",19],)"
    R"(PARAMETER["scale_factor",0.9993],PARAMETER["false_easting",500000],PARAMETER["false_northing",-5300000],)"
    R"(UNIT["metre",1,AUTHORITY["EPSG","9001"]],%1AUTHORITY["EPSG","2180"]])";

} // namespace vxtest
