/*
 * Holds what both kinds of trajectory share: boxes, point counts, time ranges, drawing and the
 * listing of their directories. Boxes are kept in global coordinates and shifted by the caller's
 * origin on the way out. Drawing walks the tracks with a cursor: reset() sets it to the start, and
 * getVertices() is then called until it returns 0. The templates are instantiated at the end for
 * the two record types, so another record type needs its own lines there.
 */
#include "Missions/Trajectory.h"

#include "Common/LocalPath.h"
#include <QDir>
#include <QFileInfo>

#include <algorithm>

template <class Rec>
bool TrajectoryLine<Rec>::GetBBox(SDoubleBBox& bbox, const CVector3d& origin)
{
    if (trajectory.empty())
        return false;
    // Points added after the first call do not enter the kept box until Clear() drops it. The
    // origin may differ from call to call, as it is not part of what is kept.
    if (!bboxComputed) {
        SDoubleBBox_init(m_bbox);
        for (const Rec& r : trajectory) {
            m_bbox.m_XMin = std::min(m_bbox.m_XMin, r.x);
            m_bbox.m_YMin = std::min(m_bbox.m_YMin, r.y);
            m_bbox.m_ZMin = std::min(m_bbox.m_ZMin, r.z);
            m_bbox.m_XMax = std::max(m_bbox.m_XMax, r.x);
            m_bbox.m_YMax = std::max(m_bbox.m_YMax, r.y);
            m_bbox.m_ZMax = std::max(m_bbox.m_ZMax, r.z);
        }
        bboxComputed = true;
    }
    bbox = SDoubleBBox{m_bbox.m_XMin - origin.m_X, m_bbox.m_YMin - origin.m_Y, m_bbox.m_ZMin - origin.m_Z,
                       m_bbox.m_XMax - origin.m_X, m_bbox.m_YMax - origin.m_Y, m_bbox.m_ZMax - origin.m_Z};
    return true;
}

template <class Line>
int TrajectoryOf<Line>::getSize() const
{
    size_t n = 0;
    for (const Line& l : trLines)
        n += l.trajectory.size();
    return int(std::min<size_t>(n, 2147483647u));
}

template <class Line>
bool TrajectoryOf<Line>::GetBBox(SDoubleBBox& bbox, const CVector3d& origin)
{
    if (trLines.empty())
        return false;
    SDoubleBBox_init(bbox);
    bool any = false;
    for (Line& l : trLines) {
        SDoubleBBox box;
        // A track without points leaves its box unset, so it must not enter the union.
        if (l.GetBBox(box, origin)) {
            SDoubleBBox_SumRange(bbox, box);
            any = true;
        }
    }
    return any;
}

// Call before the point is added: the first point sets both ends, which lets the later tests be
// exclusive.
template <class Line>
void TrajectoryOf<Line>::setMinMaxTime(Line& tr, long gpstime)
{
    const qint32 t = qint32(gpstime);
    if (tr.trajectory.empty()) {
        tr.minGPSTime = tr.maxGPSTime = t;
    } else if (t < tr.minGPSTime) {
        tr.minGPSTime = t;
    } else if (t > tr.maxGPSTime) {
        tr.maxGPSTime = t;
    }
}

template <class Line>
int TrajectoryOf<Line>::getVertices(float*& coords, unsigned char*& colors)
{
    const int tracks = int(trLines.size());
    while (currTrack < tracks && !trLines[size_t(currTrack)].getVisible())
        ++currTrack;
    if (currTrack >= tracks)
        return 0;
    const auto& points = trLines[size_t(currTrack)].trajectory;
    // The cursor moves on before the track is drawn, so the call for a too short track below goes
    // on to the next one.
    ++currTrack;
    const size_t n = points.size();
    mVerticesLeft = int(n);
    mVerticesStep = 1;
    if (n < 2) {
        mCoords.reset();
        mColors.reset();
        return getVertices(coords, colors); // a track of one point has no segment
    }
    // Inner points are written twice, as the end of one segment and the start of the next: 4
    // points give 3 segments, 6 vertices, 18 floats and 24 colour bytes.
    const size_t vertices = 2 * (n - 1);
    mCoords.reset(new float[vertices * 3]);
    mColors.reset(new unsigned char[vertices * 4]);
    const MissionDrawStyle& s = m_style;
    size_t v = 0;
    auto put = [&](const auto& p) {
        // The origin is subtracted in double before narrowing: near 5,000,000 a float has steps of
        // 0.5, which would make the line visibly jagged.
        mCoords[v * 3] = float(p.x - s.origin.m_X);
        mCoords[v * 3 + 1] = float(p.y - s.origin.m_Y);
        mCoords[v * 3 + 2] = float(p.z - s.origin.m_Z);
        mColors[v * 4] = s.trajectoryLine.r;
        mColors[v * 4 + 1] = s.trajectoryLine.g;
        mColors[v * 4 + 2] = s.trajectoryLine.b;
        mColors[v * 4 + 3] = 255;
        ++v;
    };
    for (size_t i = 1; i < n; ++i) {
        put(points[i - 1]);
        put(points[i]);
    }
    // The buffers stay owned by this object and are replaced when the next track is drawn, so the
    // caller must use them before that and not free them.
    coords = mCoords.get();
    colors = mColors.get();
    return int(vertices);
}

template class TrajectoryLine<sbetrec>;
template class TrajectoryLine<trjrec>;
template class TrajectoryOf<sbetTrajectoryLine>;
template class TrajectoryOf<trjTrajectoryLine>;

QStringList filesWithSuffix(const QString& dir, const QString& suffix, bool alsoNotFiles)
{
    QDir d(dir);
    if (!d.exists())
        return {};
    const QDir::Filters kinds = alsoNotFiles ? QDir::Files | QDir::System : QDir::Filters(QDir::Files);
    QStringList names = d.entryList({QStringLiteral("*.") + suffix}, kinds, QDir::Name);
    // "System" also lists links that lead nowhere: those are no files of the mission.
    if (alsoNotFiles)
        names.removeIf([&d](const QString& name) { return !LocalPath::exists(d.filePath(name)); });
    // Name filters ignore case here; the order is by name with case.
    std::sort(names.begin(), names.end());
    return names;
}
