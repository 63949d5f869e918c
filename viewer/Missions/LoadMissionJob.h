#pragma once
// Reads a mission on a thread of its own. The job reads into a Mission of its own (given
// by its starter, who keeps a reference): that mission is complete once ready() has
// arrived, and the starter swaps it into the application's mission on the GUI thread. The
// job is given, at its start, every value it needs (the XY step and the coordinate system);
// it never reads the application state. finished() comes last, always.
#include "Missions/Trajectory.h"

#include "Common/BaseClass.h"

#include <QObject>
#include <QSharedPointer>

#include <atomic>

class Mission;

class LoadMissionJob : public QObject {
    Q_OBJECT
public:
    LoadMissionJob(const QString& fn, QSharedPointer<Mission> target, const TrajectoryReadOptions& options);

    QString missionFileName() const { return m_fileName; }
    // Thread-safe; never waits. A cancelled job reports failed("...cancelled").
    void cancel() { m_cancel.store(true); }

signals:
    void processed(QString msg, MessageLevel lv);
    void finished();
    void ready();
    void failed(QString errInfo);

public slots:
    void run();

private:
    QString m_fileName;
    QSharedPointer<Mission> m_target;
    TrajectoryReadOptions m_options;
    std::atomic<bool> m_cancel{false};
};
