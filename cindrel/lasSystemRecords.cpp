#include "cindrel/lasSystemRecords.h"

#include "Common/CrsDefinition.h"
#include "cindrel/AppDirectory.h"
#include "las/LasCrs.h"
#include "Tools/ProjIdentify.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

namespace {

bool sameRecords(const std::vector<LasVlr>& a, const std::vector<LasVlr>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const LasVlr& x, const LasVlr& y) {
        return x.recordId == y.recordId && x.userIdText() == y.userIdText() && x.data == y.data;
    });
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v & 0xff));
    out.push_back(std::uint8_t(v >> 8));
}

// The GeoTIFF key texts among the records (the first key directory and the first key texts of
// the projection records, as readers take them), judged as libgeotiff hands them out.
CrsDefinition::Verdict geoKeysVerdict(const std::vector<LasVlr>& records, CrsDefinition::Judge& judge)
{
    const LasVlr* directory = nullptr;
    const LasVlr* texts = nullptr;
    for (const LasVlr& record : records) {
        if (record.userIdText() != LasRecordIds::kProjectionUser)
            continue;
        if (record.recordId == LasRecordIds::kGeoKeyDirectory && !directory)
            directory = &record;
        else if (record.recordId == LasRecordIds::kGeoAsciiParams && !texts)
            texts = &record;
    }
    if (!directory || !texts)
        return {};
    std::vector<quint16> shorts(directory->data.size() / 2);
    for (std::size_t i = 0; i < shorts.size(); ++i)
        shorts[i] = quint16(directory->data[2 * i] | (directory->data[2 * i + 1] << 8));
    return judge.geoKeys(shorts, reinterpret_cast<const char*>(texts->data.data()), texts->data.size());
}

// The system the records declare, as PROJ reads it: their WKT (built by our context when the
// records were judged), else the EPSG codes of their GeoTIFF keys; empty when neither.
QString systemDefinition(const std::vector<LasVlr>& records)
{
    std::vector<std::string> ignored;
    const LasCrs crs = LasCrs::fromRecords(records, {}, std::string(), ignored);
    if (!crs.wkt.empty())
        return QString::fromStdString(crs.wkt);
    const std::optional<int> code = crs.epsgCode();
    if (!code)
        return {};
    constexpr std::uint16_t kVerticalType = 4096;
    const LasGeoKey* vertical = crs.findKey(kVerticalType);
    if (vertical && vertical->tiffTagLocation == 0 && vertical->valueOffset >= 1 && vertical->valueOffset <= 32766)
        return QStringLiteral("EPSG:%1+%2").arg(*code).arg(vertical->valueOffset);
    return QStringLiteral("EPSG:%1").arg(*code);
}

// The EPSG code of a system definition as systemDefinition gives it, and whether the code is
// known to be the registry's entry of a system (a WKT the judge read as one); 0 for another.
std::pair<int, bool> registryCode(const QString& definition)
{
    if (const std::optional<CrsDefinition::RegistrySystem> known = CrsDefinition::registrySystemOf(definition))
        return {known->code, true};
    if (!definition.startsWith(QLatin1String("EPSG:")))
        return {0, false};
    bool number = false;
    const int code = definition.mid(5).toInt(&number);
    return {number ? code : 0, false};
}

// Whether two inputs' records declare one system: the same records, or two forms of one system
// (GeoTIFF keys and a WKT) as PROJ judges them. A WKT the judge read as the registry's entry of
// a code is that code's system, as PROJ would judge it, without building either again.
bool sameSystem(const std::vector<LasVlr>& a, const std::vector<LasVlr>& b)
{
    if (sameRecords(a, b))
        return true;
    const QString first = systemDefinition(a);
    const QString second = systemDefinition(b);
    if (first.isEmpty() || second.isEmpty())
        return false;
    const auto [firstCode, firstKnown] = registryCode(first);
    const auto [secondCode, secondKnown] = registryCode(second);
    if (firstCode != 0 && firstCode == secondCode && (firstKnown || secondKnown))
        return true;
    return sameCoordinateSystem(first, second, cindrel::appDirectory());
}

bool isWktRecord(const LasVlr& v)
{
    return v.is(LasRecordIds::kProjectionUser, LasRecordIds::kOgcWkt) || v.is("liblas", LasRecordIds::kOgcWkt);
}

bool isGeoKeyRecord(const LasVlr& v)
{
    return v.userIdText() == LasRecordIds::kProjectionUser
           && (v.recordId == LasRecordIds::kGeoKeyDirectory || v.recordId == LasRecordIds::kGeoDoubleParams
               || v.recordId == LasRecordIds::kGeoAsciiParams);
}

} // namespace

std::vector<LasVlr> lasSystemRecords::geoKeyRecords(int epsg, bool geographic, int verticalEpsg)
{
    constexpr std::uint16_t kModelType = 1024, kRasterType = 1025, kGeographicType = 2048,
                            kProjectedType = 3072, kVerticalType = 4096;
    constexpr std::uint16_t kModelProjected = 1, kModelGeographic = 2, kPixelIsArea = 1;
    constexpr int kMaxCode = 32766; // 32767 means user-defined
    if (epsg < 1 || epsg > kMaxCode)
        return {};
    // Sorted by key id, as a key directory must be.
    std::vector<std::array<std::uint16_t, 2>> keys = {
        {kModelType, geographic ? kModelGeographic : kModelProjected},
        {kRasterType, kPixelIsArea},
        {geographic ? kGeographicType : kProjectedType, std::uint16_t(epsg)}};
    if (verticalEpsg >= 1 && verticalEpsg <= kMaxCode)
        keys.push_back({kVerticalType, std::uint16_t(verticalEpsg)});
    std::vector<std::uint8_t> directory;
    const std::uint16_t header[] = {1, 1, 0, std::uint16_t(keys.size())}; // version 1.1.0, key count
    for (std::uint16_t v : header)
        put16(directory, v);
    for (const auto& k : keys) {
        put16(directory, k[0]);
        put16(directory, 0); // the value is in the key itself
        put16(directory, 1);
        put16(directory, k[1]);
    }
    return {LasVlr::make(LasRecordIds::kProjectionUser, LasRecordIds::kGeoKeyDirectory,
                         "GeoTIFF GeoKeyDirectoryTag", std::move(directory))};
}

std::vector<LasVlr> lasSystemRecords::judged(const QString& input, std::vector<LasVlr> records)
{
    const auto leaveOut = [&records](const QString& why, bool (*kind)(const LasVlr&), const char* what) {
        qWarning().noquote() << QStringLiteral("WARNING: %1; the output is written without %2").arg(why, what);
        std::erase_if(records, kind);
    };
    // Every record's texts, whatever a reader makes of them, name no file. A judge keeps its
    // first refusal: each record gets one of its own.
    for (bool (*kind)(const LasVlr&) : {isGeoKeyRecord, isWktRecord}) {
        for (const LasVlr& record : records) {
            if (!kind(record))
                continue;
            CrsDefinition::Judge judge(input);
            const QString refused =
                judge.refusalOfParts(reinterpret_cast<const char*>(record.data.data()), record.data.size());
            if (!refused.isEmpty()) {
                leaveOut(refused, kind, kind == isWktRecord ? "its WKT" : "its GeoTIFF keys");
                break;
            }
        }
    }
    {
        CrsDefinition::Judge judge(input);
        const CrsDefinition::Verdict keys = geoKeysVerdict(records, judge);
        if (!keys.refusal.isEmpty() || !keys.unread.isEmpty())
            leaveOut(keys.refusal.isEmpty() ? keys.unread : keys.refusal, isGeoKeyRecord, "its GeoTIFF keys");
    }
    std::vector<std::string> ignored;
    const LasCrs crs = LasCrs::fromRecords(records, {}, input.toStdString(), ignored);
    if (crs.wkt.empty()) {
        // A WKT record without text (0 bytes, or blanks only) builds nothing either.
        if (std::any_of(records.begin(), records.end(), isWktRecord))
            leaveOut(CrsDefinition::unreadText(input, QString()), isWktRecord, "it");
        return records;
    }
    // The next program reads the WKT record as a system: it gets the one our context built.
    CrsDefinition::Judge judge(input);
    const CrsDefinition::Judge::System system = judge.system(QString::fromStdString(crs.wkt));
    if (system.definition.isEmpty()) {
        // A text of blanks is judged as none: named as one nothing is built from.
        const QString why = !system.refusal.isEmpty() ? system.refusal
                            : !system.unread.isEmpty() ? system.unread
                                                       : CrsDefinition::unreadText(input, QString::fromStdString(crs.wkt));
        leaveOut(why, isWktRecord, "it");
        return records;
    }
    std::erase_if(records, isWktRecord);
    const QByteArray wkt = system.definition.toUtf8();
    std::vector<std::uint8_t> text(wkt.begin(), wkt.end());
    text.push_back(0);
    records.push_back(LasVlr::make(LasRecordIds::kProjectionUser, LasRecordIds::kOgcWkt, "OGC WKT", std::move(text)));
    return records;
}

void lasSystemRecords::take(const QString& input, std::vector<LasVlr> records)
{
    m_inputs << input;
    m_declared.push_back(std::move(records));
}

std::vector<LasVlr> lasSystemRecords::forOutput(const QString& output, std::optional<int> changedInto,
                                                bool geographic) const
{
    if (changedInto) {
        std::vector<LasVlr> keys = geoKeyRecords(*changedInto, geographic);
        if (keys.empty())
            qWarning().noquote() << QStringLiteral("WARNING: %1: EPSG %2 cannot be named by GeoTIFF keys; "
                                                   "the output declares no coordinate system")
                                        .arg(output)
                                        .arg(*changedInto);
        return keys;
    }
    const std::vector<std::vector<LasVlr>>& declared = m_declared;
    const std::vector<LasVlr>* first = nullptr;
    QStringList declaring;
    bool differ = false;
    for (std::size_t i = 0; i < declared.size(); ++i) {
        if (declared[i].empty())
            continue; // text, or a LAS file that says nothing: no contradiction
        declaring << m_inputs.value(int(i));
        if (!first)
            first = &declared[i];
        else if (!sameSystem(*first, declared[i]))
            differ = true;
    }
    if (differ) {
        qWarning().noquote() << QStringLiteral("WARNING: %1: the inputs declare different coordinate systems "
                                               "(%2); the output declares none")
                                    .arg(output, declaring.join(QStringLiteral(", ")));
        return {};
    }
    std::vector<LasVlr> records;
    if (!first)
        return records;
    // The output is LAS 1.2: records that came after the points of a 1.4 input go into the
    // header area, which holds at most 65535 bytes per record.
    for (LasVlr v : *first) {
        if (v.data.size() > 65535) {
            qWarning().noquote() << QStringLiteral("WARNING: %1: the coordinate-system record %2 of %3 bytes "
                                                   "does not fit a LAS 1.2 header and is left out")
                                        .arg(output)
                                        .arg(v.recordId)
                                        .arg(v.data.size());
            continue;
        }
        v.extended = false;
        records.push_back(std::move(v));
    }
    return withGeoKeysOfWkt(output, std::move(records));
}

std::vector<LasVlr> lasSystemRecords::withGeoKeysOfWkt(const QString& output, std::vector<LasVlr> records)
{
    std::vector<std::string> ignored;
    const LasCrs crs = LasCrs::fromRecords(records, {}, output.toStdString(), ignored);
    if (crs.wkt.empty() || !crs.geoKeys.empty())
        return records;
    // The output is LAS 1.2, whose readers look for GeoTIFF keys only: a system that the
    // inputs declare in WKT alone (as LAS 1.4 files do) is named in keys too.
    // A WKT the judge read as the registry's entry of a code names that code: PROJ is not asked again.
    const QString wkt = QString::fromStdString(crs.wkt);
    EpsgIdentity identity;
    if (const std::optional<CrsDefinition::RegistrySystem> known = CrsDefinition::registrySystemOf(wkt))
        identity = {known->code, known->geographic, 0, known->name, {}};
    else
        identity = identifyEpsg(wkt, cindrel::appDirectory());
    std::vector<LasVlr> keys = geoKeyRecords(identity.horizontal, identity.geographic, identity.vertical);
    if (keys.empty()) {
        const QString what = !identity.error.isEmpty()
                                 ? QStringLiteral("cannot be read (%1)").arg(identity.error)
                                 : QStringLiteral("\"%1\" has no EPSG code that GeoTIFF keys hold").arg(identity.name);
        qWarning().noquote() << QStringLiteral("WARNING: %1: the coordinate system of the inputs' WKT %2; the "
                                               "output declares it in WKT only, which LAS 1.2 readers do not read")
                                    .arg(output, what);
        return records;
    }
    // A broken key directory of the input gives way to the keys of the WKT.
    std::erase_if(records, [](const LasVlr& v) {
        return v.userIdText() == LasRecordIds::kProjectionUser && v.recordId != LasRecordIds::kOgcWkt;
    });
    records.insert(records.begin(), std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
    return records;
}
