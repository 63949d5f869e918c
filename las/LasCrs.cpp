/*
 * Gathers the coordinate system records of a LAS file into one value and answers simple questions
 * about it. fromRecords copies the WKT text and the GeoTIFF records, so the result does not refer
 * to the record lists afterwards. epsgCode and isGeographic look keys up through findKey and
 * accept only values stored inline; neither looks at the WKT.
 */
#include "las/LasCrs.h"

#include "las/detail/ByteIo.h"

namespace {

constexpr std::uint16_t kModelTypeKey = 1024;
constexpr std::uint16_t kGeographicTypeKey = 2048;
constexpr std::uint16_t kProjectedCsTypeKey = 3072;
constexpr int kUserDefined = 32767;

// VLRs are searched before EVLRs, so a match there wins over a duplicate. The pointer returned
// points into the caller's vectors and lasts no longer than they do.
const LasVlr* findProjectionRecord(const std::vector<LasVlr>& vlrs, const std::vector<LasVlr>& evlrs, std::uint16_t id)
{
    for (const auto* list : {&vlrs, &evlrs})
        for (const LasVlr& v : *list)
            if (v.is(LasRecordIds::kProjectionUser, id))
                return &v;
    return nullptr;
}

} // namespace

const LasGeoKey* LasCrs::findKey(std::uint16_t id) const
{
    for (const LasGeoKey& k : geoKeys)
        if (k.id == id)
            return &k;
    return nullptr;
}

// The projected key comes first because a projected system may also name its geographic base. A
// projected key of 32767 is passed over, so a geographic key holding 4326 then gives 4326.
std::optional<int> LasCrs::epsgCode() const
{
    for (std::uint16_t id : {kProjectedCsTypeKey, kGeographicTypeKey}) {
        const LasGeoKey* k = findKey(id);
        if (k && k->tiffTagLocation == 0 && k->valueOffset > 0 && k->valueOffset < kUserDefined)
            return int(k->valueOffset);
    }
    return std::nullopt;
}

bool LasCrs::isGeographic() const
{
    const LasGeoKey* k = findKey(kModelTypeKey);
    return k && k->tiffTagLocation == 0 && k->valueOffset == 2;
}

LasCrs LasCrs::fromRecords(const std::vector<LasVlr>& vlrs, const std::vector<LasVlr>& evlrs, const std::string& path,
                           std::vector<std::string>& warnings)
{
    LasCrs crs;
    const LasVlr* w = findProjectionRecord(vlrs, evlrs, LasRecordIds::kOgcWkt);
    if (!w) {
        // Files written by libLAS before LAS 1.4 carry the same WKT under the user "liblas".
        for (const LasVlr& v : vlrs)
            if (v.is("liblas", LasRecordIds::kOgcWkt)) {
                w = &v;
                break;
            }
    }
    if (w) {
        crs.wkt.assign(w->data.begin(), w->data.end());
        // A record of NULs alone becomes an empty string, which empty() counts as no WKT.
        while (!crs.wkt.empty() && crs.wkt.back() == '\0')
            crs.wkt.pop_back();
    }
    if (const LasVlr* d = findProjectionRecord(vlrs, evlrs, LasRecordIds::kGeoKeyDirectory)) {
        const std::vector<std::uint8_t>& b = d->data;
        // A broken key directory costs the GeoTIFF description only: the points are intact, so
        // the file reads without it (and with the WKT, when it has one).
        const std::size_t keys = b.size() >= 8 ? lasio::get<std::uint16_t>(b.data() + 6) : 0;
        // Three keys need 8 + 3 * 8 = 32 bytes: 31 are refused, while spare bytes after the keys
        // are accepted.
        if (b.size() < 8 || 8 + keys * 8 > b.size()) {
            warnings.push_back(path + ": the GeoTIFF key directory is malformed ("
                               + (b.size() < 8 ? std::to_string(b.size()) + " bytes, shorter than its 8-byte header"
                                               : "lists " + std::to_string(keys) + " keys but holds "
                                                     + std::to_string(b.size()) + " bytes")
                               + "); its coordinate system is ignored");
            // Returns before the doubles and ASCII text are copied, since no key is left to point
            // into them.
            return crs;
        }
        crs.geoKeys.reserve(keys);
        for (std::size_t i = 0; i < keys; ++i) {
            const std::uint8_t* k = b.data() + 8 + i * 8;
            crs.geoKeys.push_back({lasio::get<std::uint16_t>(k), lasio::get<std::uint16_t>(k + 2),
                                   lasio::get<std::uint16_t>(k + 4), lasio::get<std::uint16_t>(k + 6)});
        }
    }
    if (const LasVlr* d = findProjectionRecord(vlrs, evlrs, LasRecordIds::kGeoDoubleParams)) {
        // Whole doubles only: 20 bytes give 2, and the last 4 are dropped.
        crs.geoDoubles.resize(d->data.size() / 8);
        for (std::size_t i = 0; i < crs.geoDoubles.size(); ++i)
            crs.geoDoubles[i] = lasio::get<double>(d->data.data() + 8 * i);
    }
    if (const LasVlr* a = findProjectionRecord(vlrs, evlrs, LasRecordIds::kGeoAsciiParams))
        crs.geoAscii.assign(a->data.begin(), a->data.end());
    return crs;
}
