#include "PointsInternal/CubeBuildThread.h"

CubeBuildThread::CubeBuildThread()
    : m_thread([this] { loop(); })
{
}

CubeBuildThread::~CubeBuildThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

CubeBuildThread::Ticket CubeBuildThread::enqueue(Step step)
{
    Ticket ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        ticket = ++m_queued;
        step.ticket = ticket;
        m_steps.push_back(std::move(step));
    }
    m_changed.notify_all();
    return ticket;
}

CubeBuildThread::Ticket CubeBuildThread::post(std::function<void()> step)
{
    return enqueue({0, std::move(step), false, nullptr});
}

void CubeBuildThread::wait(Ticket ticket)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_done >= ticket; });
    if (m_failure) {
        // What was queued until now still belongs to the failed run of steps.
        m_skipThrough = m_queued;
        std::exception_ptr failure;
        std::swap(failure, m_failure);
        std::rethrow_exception(failure);
    }
}

void CubeBuildThread::run(const std::function<void()>& step)
{
    std::exception_ptr failure;
    const Ticket ticket = enqueue({0, step, true, &failure});
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done >= ticket; });
    }
    if (failure)
        std::rethrow_exception(failure);
}

void CubeBuildThread::loop()
{
    for (;;) {
        Step step;
        bool skip = false;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || !m_steps.empty(); });
            if (m_steps.empty())
                return; // stopped, and every step queued is done
            step = std::move(m_steps.front());
            m_steps.pop_front();
            skip = !step.always && (m_failure || step.ticket <= m_skipThrough);
        }
        std::exception_ptr failure;
        if (!skip) {
            try {
                step.work();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // The step's function (and what it owns) goes before the step counts as done.
        step.work = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (failure) {
                if (step.always)
                    *step.failure = failure;
                else
                    m_failure = failure;
            }
            ++m_done;
        }
        m_changed.notify_all();
    }
}
