#pragma once
// Where the mission car was at a GPS time, and which way it was going: a map from the
// times of the mission's SBET points to their positions, and the position returned last.
// The car jumps from point to point: at time t it stands at the first point after t. The
// video window owns one and asks it at every update of its playing position. Positions are
// global coordinates. GUI thread only.
#include "Missions/Trajectory.h"

#include <QMap>
#include <QObject>
#include <QPair>
#include <QVector>

#include <optional>
#include <vector>

// The car at a time: where it stands and the vector to the point behind it.
struct MissionCarPlace {
    CVector3d position;
    CVector3d towardsBehind;
};

class DrawMissionSign : public QObject {
    Q_OBJECT
public:
    // The argument is not passed on: the creator owns the object.
    explicit DrawMissionSign(QObject* parent = nullptr);

    // The place at that time; none past the last point or without any point (then the
    // caller keeps what it showed last). The first answer points back along the track from
    // the point before (or, at the first point, away from the next one).
    std::optional<MissionCarPlace> placeAt(double timestamp);
    int pointCount() const { return int(m_TrajectoryTimeToPositionMap.size()); }

public slots:
    void getSbetTrajectoryData(const sbetTrajectory& a_Input);
    // Replaces the SBET trajectories and fills the map with every point of every track
    // (hidden ones too); a later equal time replaces an earlier one.
    void getSbetTrajectoryDataVector(const std::vector<sbetTrajectory>& a_InputVec);
    void getTrjTrajectoryData(const trjTrajectory& a_Input);
    void getTrjTrajectoryVectorData(const std::vector<trjTrajectory>& a_Input);
    void getLocalCoordsOrigin(const CVector3d& a_Input) { m_LocalCoordsOrigin = a_Input; }

private:
    void generateTrajectoryHash();

    QVector<sbetTrajectory> m_sbetTrajectoryVec;
    QVector<trjTrajectory> m_trjTrajectoryVec;
    QMap<double, CVector3d> m_TrajectoryTimeToPositionMap;
    CVector3d m_PrevVectorAngle;
    std::optional<CVector3d> m_PreviousPointOrigin;
    CVector3d m_LocalCoordsOrigin;
};
