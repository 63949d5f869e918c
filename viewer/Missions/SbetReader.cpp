// SBET files: headerless runs of 136-byte records of 17 little-endian doubles. Records are
// read in blocks, their positions projected a block at a time, then thinned and cut into
// tracks in file order.
#include "Missions/Trajectory.h"

#include "Common/RegularFile.h"
#include "Missions/detail/GeoProjector.h"

#include <QDebug>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <new>

namespace {

// One block is 16384 * 136 = 2,228,224 bytes; cancelling is noticed only between blocks.
constexpr qint64 kRecordsPerBlock = 16384;

// Index runs from 0 to 16; the value is read bytewise from the buffer, so the record needs no
// alignment.
double fieldAt(const char* record, int index)
{
    return qFromLittleEndian<double>(record + 8 * index);
}

// Fills the 17 stored fields only; x, y and z are set after projection. Latitude and longitude are
// stored in radians and become degrees (0.5 gives about 28.65), while the other angles stay as
// stored.
void readRecord(const char* p, sbetrec& r)
{
    constexpr double kDegrees = 180.0 / M_PI;
    r.gpstime = fieldAt(p, 0);
    r.latitude = fieldAt(p, 1) * kDegrees;
    r.longitude = fieldAt(p, 2) * kDegrees;
    r.altitude = fieldAt(p, 3);
    r.ewVel = fieldAt(p, 4);
    r.nsVel = fieldAt(p, 5);
    r.vertVel = fieldAt(p, 6);
    r.attRoll = fieldAt(p, 7);
    r.attPitch = fieldAt(p, 8);
    r.attHead = fieldAt(p, 9);
    r.angWander = fieldAt(p, 10);
    r.ewAcc = fieldAt(p, 11);
    r.nsAcc = fieldAt(p, 12);
    r.vertAcc = fieldAt(p, 13);
    r.xaxAngRate = fieldAt(p, 14);
    r.yaxAngRate = fieldAt(p, 15);
    r.zaxAngRate = fieldAt(p, 16);
}

// The cutting of one file into tracks, record by record.
class SbetTracks {
public:
    // The step is in the units of the projected x and y. Trajectory and report are held by
    // reference and must outlive this object.
    SbetTracks(sbetTrajectory& trajectory, double step, TrajectoryReadReport& report)
        : m_trajectory(trajectory), m_step(step), m_report(report)
    {
    }

    // False when memory ran out: the file is read no further.
    bool add(const sbetrec& r)
    {
        // A record is thinned out only when it is near the last kept one in both axes: with a step
        // of 5, an offset of (4.9, 4.9) is dropped and (5, 0) is kept. The count guards the first
        // record, when there is no last position yet.
        if (m_count > 0 && std::fabs(m_lastX - r.x) < m_step && std::fabs(m_lastY - r.y) < m_step) {
            // The stop clock starts at the first dropped record, not at the kept one before it.
            if (m_repeats == 0)
                m_stopTime = r.gpstime;
            ++m_repeats;
            // Past the limit the record is kept although it has not moved a step. With one record
            // a second and a point kept at 0 s, the clock starts at 1 s, 46 s is still dropped and
            // 47 s is kept.
            if (std::fabs(r.gpstime - m_stopTime) <= sbetTrajectory::maxStopTime)
                return true;
            // A track of 10 points or fewer is not cut here but goes on across the stop, so that a
            // short start is not lost.
            if (m_track.trajectory.size() > size_t(sbetTrajectory::minPtsOnTrj))
                closeTrack();
        }
        try {
            // Must come before push_back: an empty track is how setMinMaxTime knows the first
            // point. The cast drops the fraction of a second.
            m_trajectory.setMinMaxTime(m_track, long(r.gpstime));
            m_track.trajectory.push_back(r);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Reached only once the record is stored, so the proposed origin is a point that was
        // really kept.
        m_report.keep(r.x, r.y);
        m_lastX = r.x;
        m_lastY = r.y;
        ++m_count;
        m_repeats = 0;
        return true;
    }

    // Call once after the last record, since the track in progress is closed otherwise only by a
    // stop. A remainder of 10 points or fewer is dropped.
    void finish()
    {
        if (m_track.trajectory.size() > size_t(sbetTrajectory::minPtsOnTrj))
            closeTrack();
    }

private:
    void closeTrack()
    {
        m_trajectory.trLines.push_back(std::move(m_track));
        // A new object restores the empty state after the move. The last position and the count
        // stay, so thinning carries on across the cut.
        m_track = sbetTrajectoryLine();
    }

    sbetTrajectory& m_trajectory;
    double m_step;
    TrajectoryReadReport& m_report;
    sbetTrajectoryLine m_track;
    qint64 m_count = 0;
    qint64 m_repeats = 0;
    double m_stopTime = 0;
    double m_lastX = 0;
    double m_lastY = 0;
};

void readSbetFile(sbetTrajectory& trajectory, const QString& fn, GeoProjector& projector,
                  const TrajectoryReadOptions& options, TrajectoryReadReport& report)
{
    RegularFile file(fn);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.status() == InputFile::Status::NotAFile)
            report.problems << file.problemText();
        return;
    }
    if (!projector.isValid()) {
        report.problems << QStringLiteral("%1: positions cannot be projected (%2)").arg(fn, projector.error());
        return;
    }
    SbetTracks tracks(trajectory, options.xyStep, report);
    const size_t perBlock = size_t(kRecordsPerBlock);
    std::vector<char> block(perBlock * kSbetRecordSize);
    std::vector<sbetrec> records(perBlock);
    std::vector<double> xs(perBlock);
    std::vector<double> ys(perBlock);
    qint64 failures = 0;
    qint64 unusable = 0;
    bool going = true;
    while (going) {
        // Cancelling skips finish(): tracks already closed stay in the trajectory, the one in
        // progress does not.
        if (options.cancel && options.cancel->load())
            return;
        const qint64 got = file.read(block.data(), qint64(block.size()));
        if (got <= 0)
            break;
        // A partial record at the end of the file is dropped.
        const qint64 n = got / kSbetRecordSize;
        // A short read is taken as the end of the file. With 300 bytes, two records are used and
        // 28 bytes dropped.
        const bool lastBlock = got < qint64(block.size());
        for (qint64 i = 0; i < n; ++i) {
            readRecord(block.data() + i * kSbetRecordSize, records[size_t(i)]);
            // Longitude goes in as x and latitude as y; project() overwrites both arrays with the
            // projected values.
            xs[size_t(i)] = records[size_t(i)].longitude;
            ys[size_t(i)] = records[size_t(i)].latitude;
        }
        projector.project(xs.data(), ys.data(), size_t(n));
        for (qint64 i = 0; i < n && going; ++i) {
            sbetrec& r = records[size_t(i)];
            if (!std::isfinite(xs[size_t(i)]) || !std::isfinite(ys[size_t(i)]) || std::fabs(xs[size_t(i)]) > 1e15) {
                // A record without a position would draw a spike to (0, 0, 0) and could set
                // the global origin there.
                ++failures;
                continue;
            }
            if (!isUsableRecord(r.gpstime, xs[size_t(i)], ys[size_t(i)], r.altitude)) {
                ++unusable;
                continue;
            }
            r.x = xs[size_t(i)];
            r.y = ys[size_t(i)];
            r.z = r.altitude;
            // Ends both loops, but what was gathered still goes through finish() and the counts
            // below are still reported.
            if (!tracks.add(r))
                going = false;
        }
        if (lastBlock)
            going = false;
    }
    tracks.finish();
    report.skippedUnusable(fn, unusable);
    if (failures > 0) {
        report.projectionFailures += failures;
        report.problems << QStringLiteral("%1: %2 record(s) skipped, their positions cannot be projected")
                               .arg(fn)
                               .arg(failures);
        qDebug() << "sbetTrajectory::readFromSbetFile -" << fn << failures << "records without a projected position";
    }
}

} // namespace

void sbetTrajectory::readFromSbetDir(const QString& dn, const TrajectoryReadOptions& options,
                                     TrajectoryReadReport& report)
{
    const QStringList files = filesWithSuffix(dn, QStringLiteral("out"), true);
    if (files.isEmpty())
        return;
    // One projection for the whole directory.
    GeoProjector projector(options.targetSystem);
    for (const QString& name : files) {
        if (options.cancel && options.cancel->load())
            return;
        // Each file gets its own SbetTracks, so a track never spans two files.
        readSbetFile(*this, dn + QLatin1Char('/') + name, projector, options, report);
    }
}

void sbetTrajectory::readFromSbetFile(const QString& fn, const TrajectoryReadOptions& options,
                                      TrajectoryReadReport& report)
{
    GeoProjector projector(options.targetSystem);
    readSbetFile(*this, fn, projector, options, report);
}
