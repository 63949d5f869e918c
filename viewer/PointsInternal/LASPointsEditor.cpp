#include "PointsInternal/LASPointsEditor.h"

#include "Common/LocalPath.h"
#include "PointsInternal/SourceStamp.h"

#include "Common/BaseClass.h"
#include "PointsInternal/EditWriteSteps.h"
#include "PointsInternal/cacheTools.h"
#include "las/LasReader.h"
#include "las/LasRecordCodec.h"
#include "las/LasWriter.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

// Empty when every update of a point the file holds fits `format`; else which classes do not,
// with how many points and the first ids of each.
std::string classesBeyondFormat(const std::vector<std::pair<int, ClassCode>>& updates, int format, quint64 pointCount)
{
    const int limit = lasHighestClass(format);
    // Class to the points given it, by ascending id.
    std::map<ClassCode, std::vector<int>> beyond;
    for (const auto& [id, cls] : updates)
        if (id >= 0 && quint64(id) < pointCount && cls > limit)
            beyond[cls].push_back(id);
    if (beyond.empty())
        return {};
    constexpr std::size_t kNamed = 5; // classes, and ids of each, named; the rest counted
    std::string text = "point format " + std::to_string(format) + " holds classes 0 to " + std::to_string(limit)
                       + ": ";
    std::size_t named = 0;
    for (const auto& [cls, ids] : beyond) {
        if (named == kNamed) {
            text += ", and " + std::to_string(beyond.size() - kNamed) + " more classes";
            break;
        }
        text += (named++ ? ", class " : "class ") + std::to_string(cls) + " of " + std::to_string(ids.size())
                + (ids.size() == 1 ? " point (id " : " points (ids ");
        for (std::size_t k = 0; k < std::min(ids.size(), kNamed); ++k)
            text += (k ? ", " : "") + std::to_string(ids[k]);
        text += ids.size() > kNamed ? ", ...)" : ")";
    }
    return text;
}

} // namespace

void LASPointsEditor::updatePointClass(const int& pointId, const ClassCode& newClass)
{
    uncommitedClassUpdates.set(pointId, newClass);
}

QString LASPointsEditor::headerCopyPath(const QString& sourceName)
{
    const QString name = cacheTools::getEncryptedFileName(sourceName);
    return cacheTools::cacheRoot() + "/" + name.left(CACHE_PREFIX_COUNT) + "/" + name + ".hdr";
}

void LASPointsEditor::flush()
{
    if (uncommitedClassUpdates.empty())
        return;
    try {
        writeBack();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("LASPointsEditor::flush - ") + fileName.toStdString()
                                 + ": the classes were not saved, the file is unchanged: " + e.what());
    }
    uncommitedClassUpdates.clear();
    updateCacheHdrFile();
}

void LASPointsEditor::writeBack()
{
    const std::string path = LocalPath::toBytes(fileName).toStdString();
    LasReader reader(path);
    const int format = reader.header().pointFormat();
    // Decided on the whole code before anything is written: a class the format cannot hold
    // fails the save, never stored as another one.
    const auto& updates = uncommitedClassUpdates.sorted();
    if (const std::string beyond = classesBeyondFormat(updates, format, reader.pointCount()); !beyond.empty())
        throw std::runtime_error(beyond);
    std::unique_ptr<LasWriter> writer = LasWriter::copyOf(path, reader);
    // Records past the header's count are the user's too: a save that would drop them is none.
    if (const std::string uncounted = reader.uncountedRecordsText(); !uncounted.empty() && !writer->carriesUncountedRecords())
        throw std::runtime_error(uncounted + "; a compressed file is not rewritten without them");
    auto& software = writer->header().generatingSoftware;
    software.fill('\0');
    std::memcpy(software.data(), kSoftwareId, std::min(software.size(), std::strlen(kSoftwareId)));

    const size_t recordLength = reader.recordLength();
    // Large blocks: the write-back is a plain stream, bound by the copy of its bytes.
    constexpr size_t kBlockRecords = 65536;
    std::vector<std::uint8_t> block(kBlockRecords * recordLength);
    auto next = std::lower_bound(updates.begin(), updates.end(), 0,
                                 [](const std::pair<int, ClassCode>& u, int id) { return u.first < id; });
    const auto end = updates.end();
    quint64 index = 0;
    for (;;) {
        const size_t n = reader.readRawRecords(block.data(), kBlockRecords);
        if (n == 0)
            break;
        const quint64 blockEnd = index + n;
        for (; next != end && quint64(next->first) < blockEnd; ++next)
            setLasRecordClass(block.data() + (quint64(next->first) - index) * recordLength, format, next->second);
        writer->writeRawRecords(block.data(), n);
        index = blockEnd;
    }
    if (index != reader.pointCount())
        throw std::runtime_error("read " + std::to_string(index) + " points, the header says "
                                 + std::to_string(reader.pointCount()));
    EditWriteSteps::pass("rename over " + path);
    writer->close(); // the one rename over the source
}

void LASPointsEditor::updateCacheHdrFile() const
{
    const QString hdr = headerCopyPath(fileName);
    if (!LocalPath::exists(LocalPath::folderOf(hdr)))
        return; // the cloud has no cache: nothing to keep valid
    const auto header = cacheTools::readHeaderBytes(fileName);
    try {
        if (!header)
            throw std::runtime_error("cannot read the header of " + fileName.toStdString());
        // The source changed under the cache by our own hand: its stamp follows, before the
        // header copy that makes the cache count as valid.
        EditWriteSteps::pass(hdr.chopped(4).toStdString() + " stamp");
        SourceStamp::write(hdr.chopped(4), SourceStamp::of(fileName));
        EditWriteSteps::pass(hdr.toStdString());
        cacheTools::writeHeaderCopy(hdr.chopped(4), *header);
    } catch (const std::exception& e) {
        // The classes are saved; a stale header copy only makes the next load convert again.
        qWarning().noquote() << "LASPointsEditor::updateCacheHdrFile - " + hdr + ": " + e.what();
    }
}
