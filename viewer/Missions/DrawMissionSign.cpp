/*
 * Looks up places in a time-sorted map that only getSbetTrajectoryDataVector fills; the slots that
 * take a single trajectory leave it alone. placeAt also remembers its last answer, so the
 * direction it returns depends on the order of calls as well as on the time.
 */
#include "Missions/DrawMissionSign.h"

#include <QDebug>

DrawMissionSign::DrawMissionSign(QObject*) : QObject(nullptr) {}

void DrawMissionSign::getSbetTrajectoryData(const sbetTrajectory& a_Input)
{
    m_sbetTrajectoryVec.append(a_Input);
}

void DrawMissionSign::getSbetTrajectoryDataVector(const std::vector<sbetTrajectory>& a_InputVec)
{
    // The TRJ list is emptied here too, so it has to be delivered after the SBET one.
    m_trjTrajectoryVec.clear();
    m_sbetTrajectoryVec = QVector<sbetTrajectory>(a_InputVec.begin(), a_InputVec.end());
    generateTrajectoryHash();
}

void DrawMissionSign::getTrjTrajectoryData(const trjTrajectory& a_Input)
{
    m_trjTrajectoryVec.append(a_Input);
}

void DrawMissionSign::getTrjTrajectoryVectorData(const std::vector<trjTrajectory>& a_Input)
{
    m_trjTrajectoryVec = QVector<trjTrajectory>(a_Input.begin(), a_Input.end());
}

void DrawMissionSign::generateTrajectoryHash()
{
    for (const sbetTrajectory& t : m_sbetTrajectoryVec)
        for (const sbetTrajectoryLine& line : t.trLines)
            for (const sbetrec& p : line.trajectory)
                m_TrajectoryTimeToPositionMap.insert(p.gpstime, CVector3d(p.x, p.y, p.z));
}

std::optional<MissionCarPlace> DrawMissionSign::placeAt(double timestamp)
{
    // Strictly later: with points at 10 and 20, time 10 gives the point at 20, and time 20 gives
    // none.
    const auto next = m_TrajectoryTimeToPositionMap.upperBound(timestamp);
    if (next == m_TrajectoryTimeToPositionMap.cend())
        return std::nullopt;
    const CVector3d p = next.value();
    if (!m_PreviousPointOrigin) {
        // No earlier answer: the point before on the track, or at the first point the
        // reverse of the way to the next one.
        if (next != m_TrajectoryTimeToPositionMap.cbegin()) {
            m_PrevVectorAngle = std::prev(next).value() - p;
        } else if (std::next(next) != m_TrajectoryTimeToPositionMap.cend()) {
            m_PrevVectorAngle = p - std::next(next).value();
        } else {
            m_PrevVectorAngle = CVector3d(0, -1, 0);
        }
        m_PreviousPointOrigin = p;
    } else if (!(p == *m_PreviousPointOrigin)) {
        // Going from (0,0,0) to (0,5,0) gives (0,-5,0). An unchanged place keeps the old vector,
        // as the difference would be zero.
        m_PrevVectorAngle = *m_PreviousPointOrigin - p;
        m_PreviousPointOrigin = p;
    }
    return MissionCarPlace{p, m_PrevVectorAngle};
}
