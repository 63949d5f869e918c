#pragma once
// The window's wait dialog, as the automatic classification benchmarks run it: an event loop on
// the calling thread, as the modal dialog runs one, until the controller says the job ended.
#include "AutoClass/IClassificationWait.h"

#include <QEventLoop>
#include <QString>

#include <cstdio>
#include <functional>

class BenchLoopWait : public IClassificationWait {
public:
    void operationStarted() override { m_inProgress = true; }
    void showBlockingDialog() override
    {
        if (m_inProgress)
            m_loop.exec();
    }
    void operationFinished() override { done(); }
    void operationFinishedWithException(const QString& message) override
    {
        std::fprintf(stderr, "failed: %s\n", qPrintable(message));
        done();
    }
    void setText(const QString&) override {}
    void setCancelHandler(std::function<void()>) override {}

private:
    void done()
    {
        m_inProgress = false;
        m_loop.quit();
    }
    bool m_inProgress = false;
    QEventLoop m_loop;
};
