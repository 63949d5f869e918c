/*
 * Turns the outcome of one Mission::ReadMISFile call into signals: ready on success, otherwise
 * failed with the error text.
 */
#include "Missions/LoadMissionJob.h"

#include "Common/ErrorText.h"
#include "Missions/Mission.h"

#include <exception>

LoadMissionJob::LoadMissionJob(const QString& fn, QSharedPointer<Mission> target,
                               const TrajectoryReadOptions& options)
    : m_fileName(fn), m_target(std::move(target)), m_options(options)
{
    // The options point at this object's own flag, so cancel() reaches a read already under way.
    m_options.cancel = &m_cancel;
}

void LoadMissionJob::run()
{
    emit processed(tr("Mission data analyze started"), mlInfo);
    QString errInfo;
    bool ok = false;
    try {
        ok = m_target->ReadMISFile(m_fileName, errInfo, m_options);
    } catch (const std::exception& e) {
        // A standard exception ends as an ordinary failure.
        errInfo = userErrorText(e);
    }
    if (ok) {
        emit processed(tr("Mission data analyze ready"), mlSuccess);
        emit ready();
    } else {
        emit failed(errInfo);
    }
    emit finished();
}
