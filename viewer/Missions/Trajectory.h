#pragma once
// The vehicle paths of a mission: tracks of stored points, and the trajectories that hold
// the tracks of one directory of SBET or TRJ files. A trajectory draws its visible tracks,
// one track a batch, as segments between consecutive points. Filled once on the load
// thread, afterwards read on the GUI thread (only the visibility flags change).
#include "Missions/TrajectoryRecords.h"
#include "Missions/VectorProvider.h"

#include "Common/BaseClass.h"
#include "Common/UsableCoordinates.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// How the load thread reads trajectory files: values taken on the GUI thread.
struct TrajectoryReadOptions {
    double xyStep = 5.0;        // a point is kept when it lies a step away in x or y
    QString targetSystem;       // PROJ definition of the active coordinate system
    const std::atomic<bool>* cancel = nullptr;
};

// What a read met on its way; the first kept point proposes the global origin.
struct TrajectoryReadReport {
    qint64 projectionFailures = 0; // SBET records skipped: their position cannot be projected
    QStringList problems;          // one line per file that could not be read as a whole
    bool hasFirstPoint = false;
    double3 firstPoint;
    void keep(double x, double y)
    {
        if (!hasFirstPoint) {
            hasFirstPoint = true;
            firstPoint = double3(x, y, 0);
        }
    }
    // One line for a file's records that were skipped as unusable (isUsableRecord).
    void skippedUnusable(const QString& file, qint64 count)
    {
        if (count > 0)
            problems << QStringLiteral("%1: %2 record(s) skipped, their time or position is not a finite number "
                                       "within %3")
                            .arg(file)
                            .arg(count)
                            .arg(kMaxWorldCoordinate);
    }
};

// A record whose time or position is NaN, infinite or beyond what this system holds would draw
// a spike across every view and could set the global origin there: it is skipped. Times are
// kept in whole seconds of 32 bits (full GPS time, about 1.4e9 s, fits).
inline bool isUsableRecord(double time, double x, double y, double z)
{
    return std::fabs(time) < 2147483647.0 && isUsableCoordinate(x) && isUsableCoordinate(y) && isUsableCoordinate(z);
}

template <class Rec>
class TrajectoryLine {
public:
    TrajectoryLine() { Clear(); }
    void Clear()
    {
        bboxComputed = false;
        SDoubleBBox_init(m_bbox);
        trajectory.clear();
        minGPSTime = 2147483647;
        maxGPSTime = -2147483647 - 1;
    }
    bool getVisible() const { return isVisible; }
    void setVisible(bool v) { isVisible = v; }
    // The box of the points relative to `origin`; false when the track has none. The box
    // of the global coordinates is computed once and kept.
    bool GetBBox(SDoubleBBox& bbox, const CVector3d& origin = CVector3d());

    SDoubleBBox m_bbox; // global coordinates
    bool bboxComputed = false;
    bool isVisible = true;
    std::vector<Rec> trajectory;
    qint32 minGPSTime = 0;
    qint32 maxGPSTime = 0;
};

using sbetTrajectoryLine = TrajectoryLine<sbetrec>;
using trjTrajectoryLine = TrajectoryLine<trjrec>;

template <class Line>
class TrajectoryOf : public VectorProvider {
public:
    using LineType = Line;
    TrajectoryOf() = default;
    // A copy has every track and starts without drawing buffers.
    TrajectoryOf(const TrajectoryOf& o) : VectorProvider(o), isVisible(o.isVisible), trLines(o.trLines) {}
    TrajectoryOf& operator=(const TrajectoryOf& o)
    {
        VectorProvider::operator=(o);
        isVisible = o.isVisible;
        trLines = o.trLines;
        mCoords.reset();
        mColors.reset();
        currTrack = 0;
        return *this;
    }
    TrajectoryOf(TrajectoryOf&&) = default;
    TrajectoryOf& operator=(TrajectoryOf&&) = default;

    bool getVisible() const { return isVisible; }
    void setVisible(bool v) { isVisible = v; }
    // The points over all tracks.
    int getSize() const;
    // False, bbox untouched, without tracks; else the union of the tracks' boxes relative
    // to `origin`, and whether any track had a point.
    bool GetBBox(SDoubleBBox& bbox, const CVector3d& origin = CVector3d());
    void setMinMaxTime(Line& tr, long gpstime);

    void reset() override { currTrack = 0; }
    // The segments of the next visible track; 0 when none is left.
    int getVertices(float*& coords, unsigned char*& colors) override;

    std::unique_ptr<float[]> mCoords;
    std::unique_ptr<unsigned char[]> mColors;
    int mVerticesLeft = 0;
    int mVerticesStep = 1;
    int currTrack = 0;
    bool isVisible = true;
    std::vector<Line> trLines;
};

class sbetTrajectory : public TrajectoryOf<sbetTrajectoryLine> {
public:
    // Every "*.out" file of the directory (suffix in any case), in name order.
    void readFromSbetDir(const QString& dn, const TrajectoryReadOptions& options, TrajectoryReadReport& report);
    // Appends the tracks of one file: records projected from geographic coordinates,
    // thinned by the XY step, cut where the vehicle stood for more than 45 s.
    void readFromSbetFile(const QString& fn, const TrajectoryReadOptions& options, TrajectoryReadReport& report);

    static constexpr double maxStopTime = 45.0;
    static constexpr int minPtsOnTrj = 10;
};

class trjTrajectory : public TrajectoryOf<trjTrajectoryLine> {
public:
    // Every "*.trj" file of the directory (suffix in any case), in name order.
    void readFromTrjDir(const QString& dn, const TrajectoryReadOptions& options, TrajectoryReadReport& report);
    // Appends at most one track: the records present, thinned by the XY step.
    void readFromTrjFile(const QString& fn, const TrajectoryReadOptions& options, TrajectoryReadReport& report);
};

// The plain files of a directory with that suffix in any case, sorted by name with case;
// `alsoNotFiles` adds the pipes, devices and sockets of that name, for a reader that refuses
// them by name (a listing of plain files alone passes over them without a word).
QStringList filesWithSuffix(const QString& dir, const QString& suffix, bool alsoNotFiles = false);
