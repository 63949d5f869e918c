#pragma once
// What the automatic-classification controller asks of its wait dialog: the dialog's
// operation contract (started, blocking until finished, finished or finished with a
// message), the text naming what runs now and its Cancel. The real WaitDialog stands behind
// it in the window; tests run an event loop. GUI thread only.
#include <QString>

#include <functional>

class IClassificationWait {
public:
    virtual ~IClassificationWait() = default;
    virtual void operationStarted() = 0;
    // Returns once the operation has finished (at once when it already has).
    virtual void showBlockingDialog() = 0;
    virtual void operationFinished() = 0;
    virtual void operationFinishedWithException(const QString& message) = 0;
    virtual void setText(const QString& text) = 0;
    // The user's Cancel calls it while the operation runs; the dialog stays until the
    // operation has finished. An empty handler removes it.
    virtual void setCancelHandler(std::function<void()> handler) = 0;
};
