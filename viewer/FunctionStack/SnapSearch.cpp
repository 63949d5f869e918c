/*
 * Searches the clouds for the point nearest to the cursor's line of sight, either to the end in
 * searchAll() or step by step. In the second case snap() examines one portion and answers at once,
 * and a chain of snapTick() calls refines that answer with further portions. The providers,
 * filter, best distance and pending request are shared by the chain and by snap(), which replaces
 * them for a newer request. A pending snapId of -1 means that no chain is running.
 */
#include "FunctionStack/SnapSearch.h"

#include "Common/ScopedInfo.h"
#include "Common/TempFilePool.h"
#include "VelkorGeometry/GeometricProc.h"

#include <QDebug>
#include <QThread>
#include <QTimer>

SnapSearch::~SnapSearch()
{
    qDebug() << "Thread" << QThread::currentThreadId() << "(snapper) is releasing resources";
    m_providers.clear();
    TempFilePool::getInstance().closeAll();
}

// A zero timeout returns to the event loop between portions, which lets a newer request in before
// the clouds are read through.
void SnapSearch::queueTick()
{
    QTimer::singleShot(0, this, &SnapSearch::snapTick);
}

// Resets each provider to the prism and keeps those with visible points. The radius is half a
// side, hence the doubling.
QList<PointsProviderPtr> SnapSearch::providersInPrism(const SnapRequest& request)
{
    QList<PointsProviderPtr> providers;
    if (!request.hasView)
        return providers;
    // The prism of the search square along the line of sight, absolute coordinates as the
    // providers' planes are; unbounded when the camera's x axis lies along the line.
    Planes prism;
    GeometricProc::GetRectPlanes(request.right, request.direction, request.center + request.globalOrigin,
                                 2.0 * request.radius, 2.0 * request.radius, prism);
    const PointsReadContext readContext{request.globalOrigin, {}};
    for (const PointsProviderPtr& provider : request.providers) {
        provider->reset(DT_COORDS | DT_CLASSES, prism, readContext);
        if (provider->getVisiblePointsCount() > 0)
            providers.append(provider);
    }
    return providers;
}

SnapFilter SnapSearch::filterOf(const SnapRequest& request)
{
    return SnapFilter(request.visibleClasses, request.clippingPlanes, request.globalOrigin, request.profileContains);
}

std::optional<CVector3d> SnapSearch::searchAll(const SnapRequest& request)
{
    ScopedInfo trace("Snapper::searchAll");
    const QList<PointsProviderPtr> providers = providersInPrism(request);
    const SnapFilter filter = filterOf(request);
    const SnapLine line(request.center, request.direction);
    // Only points strictly within the radius are taken.
    double best2 = request.radius * request.radius;
    CVector3d best;
    bool found = false;
    for (const PointsProviderPtr& provider : providers) {
        // An empty portion ends a provider. The examination stands left of the || so that it still
        // runs after something was found, and best2 carries over, so later providers must beat
        // earlier ones.
        for (PointsBufferPtr portion; (portion = provider->readPoints(kFirstPortion))->pointsCount > 0;)
            found = examinePoints(*portion, line, filter, best2, best) || found;
        provider->finish();
    }
    if (!found)
        return std::nullopt;
    return best;
}

void SnapSearch::snap(const SnapRequest& request)
{
    ScopedInfo trace("Snapper::snap");
    const CVector3d origin = request.globalOrigin;
    // Replaces the providers of a running chain as well; without a view the list is empty, and the
    // next tick ends the chain.
    m_providers = providersInPrism(request);
    if (!request.hasView)
        return;
    m_filter = filterOf(request);
    if (m_providers.isEmpty()) {
        m_pending.snapId = -1; // a running chain ends at its next tick
        return;
    }
    const PointsBufferPtr portion = m_providers.first()->readPoints(kFirstPortion);
    if (portion->pointsCount == 0) {
        // Not recorded: a running chain goes on with the previous request's line.
        m_providers.removeFirst();
        return;
    }
    // The previous answer stands while it lies within the radius of the new line.
    const SnapLine line(request.center, request.direction);
    // The last answer is kept in absolute coordinates, so it stays valid when the global origin
    // differs between requests.
    CVector3d best = m_lastSnapPoint - origin;
    m_lastDistance2 = line.distance2(best.m_X, best.m_Y, best.m_Z);
    // Starts from the old answer's distance to the new line: if that is 2, only points nearer than
    // 2 replace it. Otherwise best stays, and the old point is sent again under the new id.
    examinePoints(*portion, line, m_filter, m_lastDistance2, best);
    if (m_lastDistance2 < request.radius * request.radius) {
        m_lastSnapPoint = best + origin;
        emit snapResult(request.snapId, best);
    }
    // Must be tested before m_pending is overwritten below; queueing while a chain runs would
    // start a second one.
    if (m_pending.snapId == -1)
        queueTick();
    m_pending = PendingSnap{request.snapId, request.center, request.direction, request.radius, origin};
}

void SnapSearch::snapTick()
{
    ScopedInfo trace("Snapper::snapTick");
    if (m_providers.isEmpty()) {
        m_pending.snapId = -1;
        return;
    }
    // One portion from each provider in turn.
    m_providers.append(m_providers.takeFirst());
    // With providers A, B and C, snap() has read A, so the ticks go on with B, C and then A again.
    const PointsBufferPtr portion = m_providers.first()->readPoints(kNextPortion);
    if (portion->pointsCount == 0) {
        m_providers.removeFirst();
    } else {
        const SnapLine line(m_pending.center, m_pending.direction);
        CVector3d best;
        // best is read only after examinePoints() has set it. The distance carries over between
        // ticks, so each further answer is strictly nearer than the one before.
        if (examinePoints(*portion, line, m_filter, m_lastDistance2, best)
            && m_lastDistance2 < m_pending.radius * m_pending.radius) {
            m_lastSnapPoint = best + m_pending.origin;
            emit snapResult(m_pending.snapId, best);
        }
    }
    // Queued even after the last provider was removed: the next tick finds the list empty and
    // marks the chain as ended.
    queueTick();
}
