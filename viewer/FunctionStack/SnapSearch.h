#pragma once
// The snapper's search: for the latest request, reads the points near the line of sight from
// the request's providers in small portions, one portion per turn of the event loop, and
// reports every point nearer to the line than the one before (within the radius). A new
// request replaces the running one between two portions. Lives on the snapper's thread and
// reads only what the request carries; Snapper owns it. Tests drive it on their own thread.
// searchAll() is the same search done whole at once, for a click that cannot wait.
#include "FunctionStack/SnapKernel.h"
#include "FunctionStack/SnapRequest.h"

#include <QObject>

#include <optional>

class SnapSearch : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstPortion = 200000; // the answer for a new cursor position
    static constexpr int kNextPortion = 20000;   // small, so a new request waits little

    SnapSearch() = default;
    // Closes the files that the providers opened on this thread.
    ~SnapSearch() override;

    // Whether a chain of portions is running.
    bool isSearching() const { return m_pending.snapId != -1; }

    // The point nearest to the request's line of sight within its radius among every point
    // of its providers inside the search prism (relative to the request's origin), or none.
    // Reads all those points before it returns, on the calling thread, from the request's
    // own provider copies; shares nothing with a running search.
    static std::optional<CVector3d> searchAll(const SnapRequest& request);

public slots:
    void snap(const SnapRequest& request);
    void snapTick();

signals:
    // coords relative to the global origin of the request.
    void snapResult(int snapId, const CVector3d& coords);

private:
    struct PendingSnap {
        int snapId = -1;
        CVector3d center; // relative to the request's origin
        CVector3d direction;
        double radius = 0.0;
        CVector3d origin;
    };
    void queueTick();
    // Starts a pass over the search prism on each of the request's providers; those that may
    // hold points there, in order.
    static QList<PointsProviderPtr> providersInPrism(const SnapRequest& request);
    static SnapFilter filterOf(const SnapRequest& request);

    PendingSnap m_pending;
    CVector3d m_lastSnapPoint; // absolute; carried from request to request
    double m_lastDistance2 = 0.0;
    QList<PointsProviderPtr> m_providers; // still holding points inside the search prism
    SnapFilter m_filter;
};
