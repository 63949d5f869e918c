#include "RenderingEngine/RenderingPortionDataFeed.h"

#include "Common/ErrorText.h"
#include "Common/ScopedInfo.h"
#include "Common/TempFilePool.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>

RenderingPortionDataFeed::RenderingPortionDataFeed(int capacity)
    : m_capacity(std::max(1, capacity)), m_thread(new QThread), m_timer(new QTimer(this))
{
    registerFeedMetaTypes();
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &RenderingPortionDataFeed::tick);
}

RenderingPortionDataFeed::~RenderingPortionDataFeed()
{
    stop();
}

void RenderingPortionDataFeed::start()
{
    if (m_stopped || m_thread->isRunning())
        return;
    m_thread->setObjectName("RenderingPortionDataFeed");
    moveToThread(m_thread.get());
    m_thread->start(QThread::LowestPriority);
}

void RenderingPortionDataFeed::stop()
{
    if (m_stopped.exchange(true))
        return;
    if (m_thread->isRunning()) {
        // The timer is stopped by its own thread, and the feed comes back to the caller's
        // thread so that it can be destroyed there. Nothing on the feed thread waits for the
        // GUI thread, so the blocking call cannot deadlock.
        QThread* home = QThread::currentThread();
        QMetaObject::invokeMethod(
            this,
            [this, home] {
                m_timer->stop();
                moveToThread(home);
            },
            Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    } else {
        m_timer->stop();
    }
}

void RenderingPortionDataFeed::detachPointsProviderAndWait(const QString& providerName)
{
    if (m_stopped)
        return;
    if (m_thread->isRunning())
        QMetaObject::invokeMethod(
            this, [this, providerName] { removeProvider(providerName, true); }, Qt::BlockingQueuedConnection);
    else
        removeProvider(providerName, true);
}

void RenderingPortionDataFeed::attachPointsProvider(PointsProviderPtr provider)
{
    if (m_stopped || !provider)
        return;
    const QString name = provider->getSourceName();
    for (const PointsProviderPtr& p : m_pointsProviders)
        if (p->getSourceName() == name)
            return;
    m_pointsProviders.append(provider);
}

void RenderingPortionDataFeed::detachPointsProvider(QString providerName)
{
    if (!m_stopped)
        removeProvider(providerName, false);
}

void RenderingPortionDataFeed::removeProvider(const QString& providerName, bool alsoFromPass)
{
    for (int i = 0; i < m_pointsProviders.size(); ++i) {
        if (m_pointsProviders[i]->getSourceName() != providerName)
            continue;
        const PointsProviderPtr removed = m_pointsProviders.takeAt(i);
        if (alsoFromPass) {
            QMutexLocker lock(&m_mutex);
            m_pass.erase(removed.get());
        }
        // The cloud's cube files are no longer held open by this thread.
        TempFilePool::getInstance().closeAll();
        return;
    }
}

void RenderingPortionDataFeed::startProvidingPortions(FeedRequest request)
{
    ScopedInfo trace("RenderingPortionDataFeed::startProvidingPortions", 2);
    if (m_stopped)
        return;
    if (request.cloudDisplayMode == 0) { // EDM_NONE: the view shows no cloud
        // A pass in progress goes on (its portions come back stale); with none, the owner
        // still learns that nothing will come, so that a tile of an export never waits.
        if (m_pass.empty())
            emit portionsDone();
        emit nothingToDraw(request.renderRequestId);
        return;
    }
    QMutexLocker lock(&m_mutex);
    m_timer->stop();
    m_portionPointsCount = 0;
    m_pass.clear();

    Planes externalPlanes(request.externalPlanes.begin(), request.externalPlanes.end());
    qint64 total = 0;
    for (const PointsProviderPtr& p : m_pointsProviders) {
        try {
            p->resetForDisplay(DT_COORDS | DT_COLORS, externalPlanes, request.normalDisplayMode, request.classes,
                               request.readContext);
        } catch (const std::exception& e) {
            qWarning() << "RenderingPortionDataFeed::startProvidingPortions -" << p->getSourceName() << ":" << e.what();
            if (isMemoryShortage(e))
                emit memoryShort(p->getSourceName());
            continue;
        }
        const qint64 visible = p->getVisiblePointsCount();
        if (visible > 0) {
            total += visible;
            m_pass[p.get()] = PassProvider{p, double(visible)};
        }
    }
    // The weights sum to 1 and stay fixed for the pass, even when providers drop out.
    m_portionPointsCount = total;
    for (auto& entry : m_pass)
        entry.second.weight /= double(total);

    m_planeData.clear();
    for (const CPlane& plane : request.globalPlanes)
        m_planeData << plane.GetNormal().m_X << plane.GetNormal().m_Y << plane.GetNormal().m_Z << plane.GetShift();
    m_portionId = 0;
    m_pointsProvidedCount = 0;
    m_request = std::move(request);
    m_timer->start();
}

void RenderingPortionDataFeed::reuseRenderingPortion(RenderingPortionPtr portion)
{
    if (m_stopped || !portion)
        return;
    m_reusablePortions.append(portion);
    --m_portionsInUse;
    if (!m_pass.empty() && !m_timer->isActive())
        m_timer->start();
}

RenderingPortionPtr RenderingPortionDataFeed::takePortion()
{
    if (m_reusablePortions.isEmpty())
        return RenderingPortionPtr::create(m_request.view, m_request.renderRequestId, m_capacity);
    RenderingPortionPtr portion = m_reusablePortions.takeLast();
    portion->view = m_request.view;
    portion->renderRequestId = m_request.renderRequestId;
    return portion;
}

int RenderingPortionDataFeed::copyInside(const PointsBuffer& buffer, RenderingPortion& portion, int writePos)
{
    const int n = std::min(buffer.pointsCount, portion.capacity - writePos);
    float* outCoords = portion.coords.get() + size_t(writePos) * 3;
    unsigned char* outColors = portion.colors.get() + size_t(writePos) * 4;
    if (!buffer.colors)
        std::memset(outColors, 255, size_t(n) * 4);
    if (m_planeData.isEmpty()) {
        std::memcpy(outCoords, buffer.coords, size_t(n) * 3 * sizeof(float));
        if (buffer.colors)
            std::memcpy(outColors, buffer.colors, size_t(n) * 4);
        return n;
    }
    const double* planes = m_planeData.constData();
    const int planeValues = int(m_planeData.size());
    int copied = 0;
    for (int i = 0; i < n; ++i) {
        const float* p = buffer.coords + size_t(i) * 3;
        const double x = p[0], y = p[1], z = p[2];
        bool inside = true;
        // A point on a plane is inside (so is one whose test gives no number).
        for (int k = 0; k < planeValues && inside; k += 4)
            inside = !(planes[k] * x + planes[k + 1] * y + planes[k + 2] * z + planes[k + 3] < 0.0);
        if (!inside)
            continue;
        std::memcpy(outCoords + size_t(copied) * 3, p, 3 * sizeof(float));
        if (buffer.colors)
            std::memcpy(outColors + size_t(copied) * 4, buffer.colors + size_t(i) * 4, 4);
        ++copied;
    }
    return copied;
}

void RenderingPortionDataFeed::tick()
{
    ScopedInfo trace("RenderingPortionDataFeed::tick", 1);
    QMutexLocker lock(&m_mutex);
    if (m_stopped)
        return;
    if (m_portionsInUse >= MAX_PORTION_COUNT) {
        m_timer->stop(); // started again when a portion comes back
        return;
    }
    if (m_pass.empty()) {
        // No point of the request in sight: no portion comes for it.
        if (m_portionId == 0)
            emit nothingToDraw(m_request.renderRequestId);
        emit portionsDone();
        m_timer->stop();
        return;
    }

    RenderingPortionPtr portion = takePortion();
    portion->portionId = m_portionId++;
    int writePos = 0;
    for (auto it = m_pass.begin(); it != m_pass.end();) {
        // A provider whose share rounds down to 0 points delivers none and leaves the pass.
        const int requested = int(double(m_capacity) * it->second.weight);
        PointsBufferPtr buffer;
        if (requested > 0) {
            try {
                buffer = it->second.provider->readPoints(requested);
            } catch (const std::exception& e) {
                qWarning() << "RenderingPortionDataFeed::tick -" << it->second.provider->getSourceName() << ":"
                           << e.what();
                if (isMemoryShortage(e))
                    emit memoryShort(it->second.provider->getSourceName());
            }
        }
        const int n = buffer ? buffer->pointsCount : 0;
        if (n <= 0) {
            it = m_pass.erase(it);
            continue;
        }
        const int copied = copyInside(*buffer, *portion, writePos);
        writePos += copied;
        m_pointsProvidedCount += copied;
        m_portionPointsCount -= n - copied;
        ++it;
    }
    portion->count = writePos;
    // With every point of the pass clipped the expected count is 0: nothing is left to draw,
    // so the request is complete.
    portion->currentPortionState = m_portionPointsCount > 0
        ? std::min(1.0, double(m_pointsProvidedCount) / double(m_portionPointsCount))
        : 1.0;
    if (m_request.pointBudget >= 0 && m_pointsProvidedCount > m_request.pointBudget)
        m_pass.clear();
    portion->isLast = m_pass.empty();
    emit renderingPortionReady(portion);
    ++m_portionsInUse;
    if (m_pass.empty()) {
        emit portionsDone();
        m_timer->stop();
    }
}
