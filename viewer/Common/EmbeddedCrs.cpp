#include "Common/EmbeddedCrs.h"

#include "Common/CrsDefinition.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdaljp2metadata.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <unistd.h>

namespace EmbeddedCrs {

namespace {

// GDAL writes these parts in kilobytes (key texts, projection entries, GML of a few hundred);
// one that claims more is a claim of its bytes, not such a part.
constexpr quint64 kMaxPartBytes = quint64(16) << 20;
// All the parts of one file read together, and how many HFA entries or JPEG 2000 boxes are
// walked: a file of a few bytes may claim a chain of millions.
constexpr quint64 kMaxTotalBytes = quint64(64) << 20;
constexpr std::size_t kMaxParts = 100000;

// The GeoTIFF keys' tags, and how GDAL's JPEG 2000 drivers find a GeoTIFF in a box.
constexpr quint16 kGeoKeyDirectoryTag = 34735;
constexpr quint16 kGeoAsciiParamsTag = 34737;
const unsigned char kGeoJp2Uuid[16] = {0xb1, 0x4b, 0xf8, 0xbd, 0x08, 0x3d, 0x4b, 0x43,
                                       0xa5, 0xae, 0x8c, 0xd7, 0xd5, 0xa6, 0xce, 0x03};
const unsigned char kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0c, 'j', 'P', ' ', ' ', 0x0d, 0x0a, 0x87, 0x0a};

// The bytes looked at: the file on its descriptor, or a part of it already read (the GeoTIFF
// inside a JPEG 2000 box). Reads are cut at the end; every byte read counts against the
// file's budget.
class Bytes {
public:
    Bytes(int fd, quint64 size, quint64& budget) : m_fd(fd), m_size(size), m_budget(budget) {}
    Bytes(const std::string& memory, quint64& budget) : m_memory(&memory), m_size(memory.size()), m_budget(budget) {}

    quint64 size() const { return m_size; }
    // False when the bytes could not be read or the budget is spent (then over() is set).
    bool read(quint64 offset, quint64 length, std::string& out)
    {
        out.clear();
        if (offset >= m_size)
            return true;
        length = std::min(length, m_size - offset);
        if (length > m_budget) {
            m_over = true;
            return false;
        }
        m_budget -= length;
        if (m_memory) {
            out.assign(*m_memory, std::size_t(offset), std::size_t(length));
            return true;
        }
        out.resize(std::size_t(length));
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::pread(m_fd, out.data() + done, out.size() - done, off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        out.resize(done);
        return true;
    }
    bool over() const { return m_over; }
    quint64& budget() { return m_budget; }

private:
    int m_fd = -1;
    const std::string* m_memory = nullptr;
    quint64 m_size = 0;
    quint64& m_budget;
    bool m_over = false;
};

QString tooLarge(const QString& path, const char* what, quint64 bytes)
{
    return QStringLiteral("%1: its %2 claim %3 MB, more than such a file holds; it is not read")
        .arg(path, QLatin1String(what))
        .arg(bytes >> 20);
}

quint64 number(const std::string& b, std::size_t at, int width, bool little)
{
    quint64 v = 0;
    for (int i = 0; i < width; ++i) {
        const quint64 byte = static_cast<unsigned char>(b[at + std::size_t(little ? width - 1 - i : i)]);
        v = (v << 8) | byte;
    }
    return v;
}

// The values of one entry of a TIFF directory (`width` bytes each), inline or at the offset
// it gives; false, with `refused` set when they claim more than such a tag holds.
bool tagValues(Bytes& file, const std::string& entries, std::size_t at, int valueWidth, bool little, quint64 width,
               const QString& path, std::string& out, QString& refused)
{
    const quint64 bytes = number(entries, at + 4, valueWidth, little) * width;
    if (bytes > kMaxPartBytes) {
        refused = tooLarge(path, "GeoTIFF keys", bytes);
        return false;
    }
    const std::size_t value = at + 4 + std::size_t(valueWidth);
    if (bytes <= quint64(valueWidth)) {
        out = entries.substr(value, std::size_t(bytes));
        return true;
    }
    if (!file.read(number(entries, value, valueWidth, little), bytes, out)) {
        if (file.over())
            refused = tooLarge(path, "GeoTIFF keys", bytes);
        return false;
    }
    return true;
}

// A classic or big TIFF: the key texts of its first directory, the one GDAL takes the
// raster's keys from, cut as libgeotiff cuts them by the key directory. `holdsSystem` (when
// given) tells whether its keys name a system: a geographic or projected one, or a model type
// of either.
CrsDefinition::Verdict tiffVerdict(Bytes& file, const QString& path, CrsDefinition::Judge& judge, bool& isTiff,
                                   bool* holdsSystem = nullptr)
{
    isTiff = false;
    if (holdsSystem)
        *holdsSystem = false;
    std::string head;
    if (!file.read(0, 16, head) || head.size() < 8)
        return {};
    const bool little = head[0] == 'I' && head[1] == 'I';
    if (!little && !(head[0] == 'M' && head[1] == 'M'))
        return {};
    const quint64 version = number(head, 2, 2, little);
    const bool big = version == 43;
    if ((version != 42 && !big) || (big && head.size() < 16))
        return {};
    isTiff = true;
    const int countWidth = big ? 8 : 2;
    const int valueWidth = big ? 8 : 4;
    const quint64 entryBytes = big ? 20 : 12;
    const quint64 directory = big ? number(head, 8, 8, little) : number(head, 4, 4, little);
    std::string countBytes;
    if (!file.read(directory, quint64(countWidth), countBytes) || countBytes.size() < std::size_t(countWidth))
        return {};
    // As many entries as a classic directory can hold; libtiff reads no more of a big one.
    const quint64 count = std::min<quint64>(number(countBytes, 0, countWidth, little), 65535);
    std::string entries;
    if (!file.read(directory + quint64(countWidth), count * entryBytes, entries))
        return {file.over() ? tooLarge(path, "GeoTIFF keys", count * entryBytes) : QString(), {}};
    std::string keys, texts;
    bool haveKeys = false, haveTexts = false;
    QString refused;
    for (std::size_t at = 0; at + entryBytes <= entries.size(); at += std::size_t(entryBytes)) {
        const quint64 tag = number(entries, at, 2, little);
        // libtiff keeps the first of a tag written twice.
        if (tag == kGeoKeyDirectoryTag && !haveKeys) {
            haveKeys = tagValues(file, entries, at, valueWidth, little, 2, path, keys, refused);
        } else if (tag == kGeoAsciiParamsTag && !haveTexts) {
            haveTexts = tagValues(file, entries, at, valueWidth, little, 1, path, texts, refused);
        }
        if (!refused.isEmpty())
            return {refused, {}};
    }
    std::vector<quint16> shorts(keys.size() / 2);
    for (std::size_t i = 0; i < shorts.size(); ++i)
        shorts[i] = quint16(number(keys, 2 * i, 2, little));
    // The directory's header, then entries of key, place, count and value.
    constexpr quint16 kModelType = 1024, kGeographicType = 2048, kProjectedType = 3072;
    for (std::size_t at = 4; holdsSystem && at + 4 <= shorts.size(); at += 4)
        *holdsSystem = *holdsSystem || shorts[at] == kGeographicType || shorts[at] == kProjectedType
                       || (shorts[at] == kModelType && shorts[at + 1] == 0 && shorts[at + 3] >= 1 && shorts[at + 3] <= 3);
    if (!haveKeys || !haveTexts)
        return {};
    return judge.geoKeys(shorts, texts.data(), texts.size());
}

// An ERDAS HFA file: the data of every entry of its tree (the projection, its datum and the
// ESRI definition GDAL reads among them), but for the lists of pixel blocks.
CrsDefinition::Verdict hfaVerdict(Bytes& file, const QString& path, CrsDefinition::Judge& judge)
{
    CrsDefinition::Verdict verdict;
    std::string head;
    if (!file.read(0, 20, head) || head.size() < 20 || head.compare(0, 16, std::string("EHFA_HEADER_TAG\0", 16)) != 0)
        return verdict;
    std::string header;
    if (!file.read(number(head, 16, 4, true), 12, header) || header.size() < 12)
        return verdict;
    std::vector<quint64> pending{number(header, 8, 4, true)};
    std::unordered_set<quint64> seen;
    constexpr quint64 kEntryBytes = 124; // next, prev, parent, child, data, dataSize, name[64], type[32], time
    while (!pending.empty()) {
        const quint64 at = pending.back();
        pending.pop_back();
        if (at == 0 || !seen.insert(at).second)
            continue;
        if (seen.size() > kMaxParts)
            return {tooLarge(path, "HFA entries", seen.size() * kEntryBytes), {}};
        std::string entry;
        if (!file.read(at, kEntryBytes, entry))
            return {file.over() ? tooLarge(path, "HFA entries", kMaxTotalBytes) : QString(), {}};
        if (entry.size() < kEntryBytes)
            continue;
        pending.push_back(number(entry, 0, 4, true));  // next
        pending.push_back(number(entry, 12, 4, true)); // child
        const quint64 data = number(entry, 16, 4, true);
        const quint64 dataBytes = number(entry, 20, 4, true);
        const std::string type = entry.substr(88, 32).c_str();
        // Offsets and sizes of the pixel blocks: numbers, as long as the image is large.
        if (data == 0 || dataBytes == 0 || type == "Edms_State")
            continue;
        if (dataBytes > kMaxPartBytes)
            return {tooLarge(path, "HFA entries", dataBytes), {}};
        std::string bytes;
        if (!file.read(data, dataBytes, bytes))
            return {file.over() ? tooLarge(path, "HFA entries", kMaxTotalBytes) : QString(), {}};
        // GDAL reads the ESRI definition of "ProjectionX" as it opens the file, in its own
        // PROJ context: it is read as a system.
        if (type == "Eprj_MapProjection842") {
            const CrsDefinition::Verdict read = judge.esriParts(bytes.data(), bytes.size());
            if (!read.refusal.isEmpty())
                return read;
            if (verdict.unread.isEmpty())
                verdict.unread = read.unread;
        } else if (verdict.refusal = judge.refusalOfParts(bytes.data(), bytes.size()); !verdict.refusal.isEmpty()) {
            return verdict;
        }
    }
    return verdict;
}

// The XML documents GDAL's JPEG 2000 reader lists for a file ("label=document": the GML of
// its labelled association boxes, its plain XML boxes as "BOX_<n>"), the dictionaries an
// "srsName" may refer into: that reader's own walk of the boxes read here (each as its type
// and content; the code stream is not among them), in memory.
struct Jp2Documents {
    char** list = nullptr;
    Jp2Documents() = default;
    Jp2Documents(const Jp2Documents&) = delete;
    Jp2Documents& operator=(const Jp2Documents&) = delete;
    ~Jp2Documents() { CSLDestroy(list); }
};

void readDocuments(const std::vector<std::pair<std::string, std::string>>& boxes, Jp2Documents& documents)
{
    std::string image;
    for (const auto& [type, content] : boxes) {
        const quint64 length = quint64(content.size()) + 8;
        if (length <= 0xffffffffu) {
            for (int shift = 24; shift >= 0; shift -= 8)
                image += char((length >> shift) & 0xff);
            image += type;
        } else {
            image += std::string("\0\0\0\1", 4) + type;
            for (int shift = 56; shift >= 0; shift -= 8)
                image += char(((length + 8) >> shift) & 0xff);
        }
        image += content;
    }
    static std::atomic<quint64> made{0};
    const std::string name = "/vsimem/vx-jp2-boxes-" + std::to_string(++made);
    VSILFILE* written = VSIFileFromMemBuffer(name.c_str(), reinterpret_cast<GByte*>(image.data()), image.size(), FALSE);
    if (!written)
        return;
    VSIFCloseL(written);
    if (VSILFILE* fp = VSIFOpenL(name.c_str(), "rb")) {
        // The reader says what it finds in GDAL's debug output only.
        const CPLErrorStateBackuper keepState;
        const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
        GDALJP2Metadata reader;
        reader.ReadBoxes(fp);
        VSIFCloseL(fp);
        documents.list = CSLDuplicate(reader.papszGMLMetadata);
    }
    VSIUnlink(name.c_str());
}

// A JPEG 2000 file: its boxes but the code stream, a GeoTIFF box as a TIFF, the others (GML,
// XML, associations of both) as XML read as GDAL reads it, or as text where it is none; a
// name of a system in them may refer to an entry of the file's own dictionaries, which is read
// in its place.
CrsDefinition::Verdict jp2Verdict(Bytes& file, const QString& path, CrsDefinition::Judge& judge)
{
    std::string head;
    if (!file.read(0, 12, head) || head.size() < 12 || std::memcmp(head.data(), kJp2Signature, 12) != 0)
        return {};
    std::vector<std::pair<std::string, std::string>> boxes; // type and content, in the file's order
    quint64 at = 0;
    for (std::size_t count = 0; at + 8 <= file.size(); ++count) {
        if (count >= kMaxParts)
            return {tooLarge(path, "JPEG 2000 boxes", count * 8), {}};
        std::string box;
        if (!file.read(at, 16, box) || box.size() < 8)
            break;
        quint64 length = number(box, 0, 4, false);
        quint64 headerBytes = 8;
        if (length == 1) {
            if (box.size() < 16)
                break;
            length = number(box, 8, 8, false);
            headerBytes = 16;
        } else if (length == 0) {
            length = file.size() - at;
        }
        if (length < headerBytes)
            break;
        const std::string type = box.substr(4, 4);
        if (type != "jp2c") {
            const quint64 payload = std::min(length, file.size() - at) - headerBytes;
            if (payload > kMaxPartBytes)
                return {tooLarge(path, "JPEG 2000 boxes", payload), {}};
            std::string bytes;
            if (!file.read(at + headerBytes, payload, bytes))
                return {file.over() ? tooLarge(path, "JPEG 2000 boxes", kMaxTotalBytes) : QString(), {}};
            boxes.emplace_back(type, std::move(bytes));
        }
        if (length > file.size() - at)
            break;
        at += length;
    }
    Jp2Documents documents;
    if (std::any_of(boxes.begin(), boxes.end(), [](const auto& b) { return b.first == "asoc" || b.first == "xml "; }))
        readDocuments(boxes, documents);
    CrsDefinition::Verdict verdict;
    // A system in a GeoJP2 box that is read: GDAL falls back to it when a GML reference builds
    // no system.
    bool geoJp2System = false;
    for (const auto& [type, bytes] : boxes) {
        CrsDefinition::Verdict read;
        if (type == "uuid" && bytes.size() >= 16 && std::memcmp(bytes.data(), kGeoJp2Uuid, 16) == 0) {
            const std::string tiff = bytes.substr(16);
            Bytes inner(tiff, file.budget());
            bool isTiff = false, holdsSystem = false;
            read = tiffVerdict(inner, path, judge, isTiff, &holdsSystem);
            geoJp2System = geoJp2System || (holdsSystem && read.refusal.isEmpty() && read.unread.isEmpty());
        } else {
            read = judge.xml(bytes.data(), bytes.size(), documents.list);
        }
        if (!read.refusal.isEmpty())
            return read;
        if (verdict.unread.isEmpty())
            verdict.unread = read.unread;
        if (verdict.unreadEntry.isEmpty())
            verdict.unreadEntry = read.unreadEntry;
    }
    if (geoJp2System)
        verdict.unreadEntry.clear();
    return verdict;
}

} // namespace

Verdict judge(int fd, quint64 size, const QString& path)
{
    quint64 budget = kMaxTotalBytes;
    Bytes file(fd, size, budget);
    CrsDefinition::Judge texts(path);
    bool isTiff = false;
    // GDAL reads a GeoTIFF's keys only when asked for the raster's system.
    if (const CrsDefinition::Verdict tiff = tiffVerdict(file, path, texts, isTiff); isTiff || !tiff.refusal.isEmpty())
        return {tiff.refusal, tiff.unread, false};
    // An HFA file's definition as it opens the file: the file is left out.
    if (const CrsDefinition::Verdict hfa = hfaVerdict(file, path, texts); !hfa.refusal.isEmpty() || !hfa.unread.isEmpty())
        return {hfa.refusal,
                hfa.unread.isEmpty() ? QString()
                                     : hfa.unread + QStringLiteral("; GDAL reads it as it opens the file, which is "
                                                                   "left out with the overviews it holds"),
                !hfa.unread.isEmpty()};
    // A JPEG 2000 file's boxes as it opens it, and it is the raster itself: refused, but for an
    // entry of its own dictionary that builds nothing, which GDAL reads to nothing as the judge
    // did: the file opens without a system from it.
    const CrsDefinition::Verdict jp2 = jp2Verdict(file, path, texts);
    if (jp2.refusal.isEmpty() && !jp2.unread.isEmpty())
        return {jp2.unread + QStringLiteral("; GDAL reads it as it opens the file, so the file is not read"), {}, false};
    return {jp2.refusal, jp2.refusal.isEmpty() ? jp2.unreadEntry : QString(), false};
}

} // namespace EmbeddedCrs
