#pragma once
// The snapping worker: owns a thread at low priority with a SnapSearch on it. Requests go in
// through snap() (connected to the stack's snapStarted), answers come out through snapResult
// (connected to the stack's snapResult), both queued across the threads. The destructor ends
// the thread and waits for it. Created, connected and destroyed on the GUI thread.
#include "FunctionStack/SnapRequest.h"

#include <QObject>

class FunctionStack;
class QThread;
class SnapSearch;

class Snapper : public QObject {
    Q_OBJECT
public:
    explicit Snapper(QObject* parent = nullptr);
    ~Snapper() override;

    // Connects the stack's requests and the answers (true) or takes both away (false).
    void connectStack(FunctionStack& stack, bool on);
    // Quits the thread's event loop and waits for it; the search is gone afterwards.
    void waitUntilFinished();

signals:
    // Thread-safe to emit: queued into the search's thread.
    void snap(const SnapRequest& request);
    // Re-emitted on the GUI thread.
    void snapResult(int snapId, const CVector3d& coords);

private:
    QThread* m_thread;
};

// The snap switch of the main window: the checkable snap action sets it, and the view window
// connects snapActiveChanged to the snapper's connection. GUI thread only.
class SnapControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool Active() const { return m_isActive; }
    void SetActive(bool active)
    {
        m_isActive = active;
        emit snapActiveChanged(active);
    }

signals:
    void snapActiveChanged(bool active);

private:
    bool m_isActive = false;
};
