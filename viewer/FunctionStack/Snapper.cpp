/*
 * Moves requests and answers between the GUI thread and a search object living on a low-priority
 * thread, with queued signals in both directions.
 */
#include "FunctionStack/Snapper.h"

#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/SnapSearch.h"

#include <QThread>

Snapper::Snapper(QObject* parent) : QObject(parent), m_thread(new QThread(this))
{
    // A queued emission stores copies of its arguments, so both types have to be registered before
    // the first one.
    qRegisterMetaType<SnapRequest>();
    qRegisterMetaType<CVector3d>();
    auto* search = new SnapSearch; // no parent: it is moved
    search->moveToThread(m_thread);
    // The deferred delete is carried out as the thread ends, so the search's destructor runs where
    // its files were opened.
    connect(m_thread, &QThread::finished, search, &QObject::deleteLater);
    connect(this, &Snapper::snap, search, &SnapSearch::snap, Qt::QueuedConnection);
    connect(search, &SnapSearch::snapResult, this, &Snapper::snapResult, Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
}

Snapper::~Snapper()
{
    waitUntilFinished();
}

void Snapper::waitUntilFinished()
{
    m_thread->quit();
    m_thread->wait();
}

void Snapper::connectStack(FunctionStack& stack, bool on)
{
    if (on) {
        connect(&stack, &FunctionStack::snapStarted, this, &Snapper::snap, Qt::UniqueConnection);
        connect(this, &Snapper::snapResult, &stack, &FunctionStack::snapResult, Qt::UniqueConnection);
    } else {
        disconnect(&stack, &FunctionStack::snapStarted, this, &Snapper::snap);
        disconnect(this, &Snapper::snapResult, &stack, &FunctionStack::snapResult);
    }
}
