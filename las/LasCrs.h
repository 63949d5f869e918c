#pragma once
// The coordinate system a LAS file declares: the OGC WKT record (LASF_Projection 2112) and
// the GeoTIFF key records (34735 directory, 34736 doubles, 34737 ASCII), as found. No
// projection library is involved: the WKT is the text of the record, and the GeoTIFF keys are
// parsed only far enough to name an EPSG code.
#include "las/LasVlr.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct LasGeoKey {
    std::uint16_t id = 0;
    std::uint16_t tiffTagLocation = 0; // 0: value inline; 34736/34737: index into those records
    std::uint16_t count = 0;
    std::uint16_t valueOffset = 0;
};

struct LasCrs {
    std::string wkt;                 // empty when the file has no WKT record
    std::vector<LasGeoKey> geoKeys;  // empty when the file has no GeoTIFF key directory
    std::vector<double> geoDoubles;
    std::string geoAscii;

    bool empty() const { return wkt.empty() && geoKeys.empty(); }
    // The EPSG code of the projected (3072) or else geographic (2048) system in the GeoTIFF
    // keys, when one is given (1..32766; 32767 means user-defined).
    std::optional<int> epsgCode() const;
    // GTModelTypeGeoKey (1024) is 2: latitude and longitude.
    bool isGeographic() const;
    const LasGeoKey* findKey(std::uint16_t id) const;

    // Collects the records from VLRs and EVLRs. A malformed key directory leaves the GeoTIFF
    // part empty (the WKT, when there is one, stays) and adds a text naming `path` to
    // `warnings`.
    static LasCrs fromRecords(const std::vector<LasVlr>& vlrs, const std::vector<LasVlr>& evlrs,
                              const std::string& path, std::vector<std::string>& warnings);
};
