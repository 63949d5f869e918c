// TerraScan TRJ files: a 960-byte header, then 64-byte position records already in the
// project's coordinate system. Only the records the file holds are read, however many the
// header claims.
#include "Missions/Trajectory.h"

#include "Common/RegularFile.h"

#include <QDebug>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <new>

namespace {

// 16384 records of 64 bytes make 1 MiB, the most one read asks for; cancel is looked at once per
// such block.
constexpr qint64 kRecordsPerBlock = 16384;

// qFromLittleEndian copies the bytes, so p + offset needs no alignment and the result is the same
// on a big-endian machine.
double doubleAt(const char* p, int offset)
{
    return qFromLittleEndian<double>(p + offset);
}

void problem(TrajectoryReadReport& report, const QString& text)
{
    report.problems << text;
    qDebug().noquote() << "trjTrajectory::readFromTrjFile -" << text;
}

} // namespace

// A file that fails only adds its problem to the report, and the loop goes on with the next one. A
// cancel between files keeps the lines already read.
void trjTrajectory::readFromTrjDir(const QString& dn, const TrajectoryReadOptions& options,
                                   TrajectoryReadReport& report)
{
    for (const QString& name : filesWithSuffix(dn, QStringLiteral("trj"), true)) {
        if (options.cancel && options.cancel->load())
            return;
        readFromTrjFile(dn + QLatin1Char('/') + name, options, report);
    }
}

void trjTrajectory::readFromTrjFile(const QString& fn, const TrajectoryReadOptions& options,
                                    TrajectoryReadReport& report)
{
    RegularFile file(fn);
    if (!file.open(QIODevice::ReadOnly)) {
        problem(report, file.status() == InputFile::Status::NotAFile ? file.problemText()
                                                                     : QStringLiteral("%1: cannot open file").arg(fn));
        return;
    }
    const QByteArray header = file.read(kTrjHeaderSize);
    if (header.size() < kTrjHeaderSize) {
        problem(report, QStringLiteral("%1: the file is shorter than a TRJ header (%2 of %3 bytes)")
                            .arg(fn)
                            .arg(header.size())
                            .arg(kTrjHeaderSize));
        return;
    }
    const qint64 hdrSize = qFromLittleEndian<qint32>(header.constData() + 12);
    const qint64 posCnt = qFromLittleEndian<qint32>(header.constData() + 16);
    const qint64 fileSize = file.size();
    // After this check fileSize - hdrSize cannot be negative, so the record count below cannot be
    // either.
    if (hdrSize < 0 || hdrSize > fileSize || posCnt < 0) {
        problem(report, QStringLiteral("%1: the header gives records at %2, %3 of them, in a file of %4 bytes")
                            .arg(fn)
                            .arg(hdrSize)
                            .arg(posCnt)
                            .arg(fileSize));
        return;
    }
    // In 64 bits: a claimed count times 64 may pass 2^31.
    const qint64 present = std::min(posCnt, (fileSize - hdrSize) / kTrjRecordSize);
    // The division drops a cut-off last record: 1000 bytes after the header hold 15 records, 40
    // bytes being left over. A claim above that is reported, and the records present are still
    // read.
    if (present < posCnt)
        problem(report, QStringLiteral("%1: the header claims %2 records, the file holds %3")
                            .arg(fn)
                            .arg(posCnt)
                            .arg(present));
    if (!file.seek(hdrSize))
        return;

    trjTrajectoryLine track;
    const double step = options.xyStep;
    double lastX = 0, lastY = 0;
    std::vector<char> block(size_t(std::min(present, kRecordsPerBlock) * kTrjRecordSize));
    qint64 done = 0;
    qint64 unusable = 0;
    try {
        while (done < present) {
            if (options.cancel && options.cancel->load())
                return;
            const qint64 want = std::min(present - done, kRecordsPerBlock);
            // Dividing drops a partial record, and a read error (-1) becomes 0, which ends the
            // loop.
            const qint64 got = file.read(block.data(), want * kTrjRecordSize) / kTrjRecordSize;
            if (got <= 0)
                break;
            for (qint64 i = 0; i < got; ++i, ++done) {
                const char* p = block.data() + i * kTrjRecordSize;
                const double x = doubleAt(p, 8), y = doubleAt(p, 16);
                if (!isUsableRecord(doubleAt(p, 0), x, y, doubleAt(p, 24))) {
                    ++unusable;
                    continue;
                }
                // Thinning measures from the last point kept, not the last one read, so slow
                // movement still adds up. With a step of 1, x = 0, 0.6, 1.2 at the same y keeps 0
                // and 1.2. The first usable record has nothing to compare with and is kept; a step
                // of 0 drops nothing, as no distance is below it.
                if (!track.trajectory.empty() && std::fabs(lastX - x) < step && std::fabs(lastY - y) < step)
                    continue;
                trjrec r;
                r.gpstime = doubleAt(p, 0);
                r.latitude = r.x = x;
                r.longitude = r.y = y;
                r.altitude = r.z = doubleAt(p, 24);
                r.attHead = doubleAt(p, 32);
                r.attRoll = doubleAt(p, 40);
                r.attPitch = doubleAt(p, 48);
                track.trajectory.push_back(r);
                report.keep(x, y);
                lastX = x;
                lastY = y;
            }
            if (got < want)
                break;
        }
    } catch (const std::bad_alloc&) {
        // The points stored before memory ran out stay in the track and are still handed over
        // below. The number given counts records gone through, including those skipped.
        problem(report, QStringLiteral("%1: out of memory after %2 records").arg(fn).arg(done));
    }
    report.skippedUnusable(fn, unusable);
    // A line needs two points, so a track with fewer is dropped. A cancel inside the loop returns
    // earlier and adds nothing of this file.
    if (track.trajectory.size() > 1)
        trLines.push_back(std::move(track));
}
