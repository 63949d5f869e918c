#include "PointsInternal/ParallelCubeBuilder.h"

#include <QDebug>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>

int ParallelCubeBuilder::defaultThreads()
{
    // Storing points and copying them into the page cache scale with the threads; past about
    // four the thread that reads and indexes the points is the limit.
    constexpr int kMostUseful = 4;
    return std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, kMostUseful);
}

ParallelCubeBuilder::ParallelCubeBuilder(int threads)
{
    const int n = std::clamp(threads, 1, kMaxThreads);
    for (int t = 0; t < n; ++t)
        m_workers.push_back(std::make_unique<Worker>());
}

ParallelCubeBuilder::~ParallelCubeBuilder()
{
    for (auto& worker : m_workers) {
        try {
            worker->thread.run([&builder = worker->builder] {
                builder.setEndFlag(true);
                builder.discard();
            });
        } catch (const std::exception& e) {
            qWarning() << "ParallelCubeBuilder::~ParallelCubeBuilder -" << e.what();
        }
    }
}

void ParallelCubeBuilder::begin(const QString& fileName, double cubeSize, SVector3d origin)
{
    m_owners.clear();
    m_lastOwner = -1;
    m_fileName = fileName;
    m_cubeSize = cubeSize;
    for (auto& worker : m_workers)
        worker->thread.run([&, &builder = worker->builder] {
            builder.discard();
            builder.setData(fileName, cubeSize, origin);
        });
}

void ParallelCubeBuilder::assign(int count, const PointCacheBoxIndex* cubes, quint8* owners)
{
    const int threadCount = threads();
    for (int i = 0; i < count; ++i) {
        if (m_lastOwner < 0 || cubes[i] != m_lastCube) {
            auto it = m_owners.find(cubes[i]);
            if (it == m_owners.end()) {
                if (m_owners.size() >= m_maxCubes)
                    throw CubeLimitExceeded("PointCacheBuilder::writePoints - " + m_fileName.toStdString()
                                            + ": more than " + std::to_string(m_maxCubes) + " cubes with edge "
                                            + std::to_string(m_cubeSize) + ": the edge is too small for the cloud");
                it = m_owners.insert(cubes[i], quint8(m_owners.size() % threadCount));
            }
            m_lastCube = cubes[i];
            m_lastOwner = *it;
        }
        owners[i] = quint8(m_lastOwner);
    }
}

ParallelCubeBuilder::Ticket ParallelCubeBuilder::queue(int count, const float* points, const SRGBA* colors,
                                                       const float* intens, const short* clas, const int* ids,
                                                       const bool* isLasts, const PointCacheBoxIndex* cubes,
                                                       const quint8* owners)
{
    Ticket ticket = 0;
    for (int t = 0; t < threads(); ++t) {
        PointCacheBuilder* builder = &m_workers[size_t(t)]->builder;
        const Ticket posted = m_workers[size_t(t)]->thread.post([=] {
            builder->writePoints(count, points, colors, intens, clas, ids, isLasts, cubes, owners, t);
        });
        // Every thread is given the same steps, so their tickets agree.
        if (t > 0 && posted != ticket)
            throw std::logic_error("ParallelCubeBuilder::queue - the build threads' steps differ");
        ticket = posted;
    }
    return ticket;
}

void ParallelCubeBuilder::waitAll(const std::vector<Ticket>& tickets)
{
    std::exception_ptr failure;
    for (size_t t = 0; t < m_workers.size(); ++t) {
        try {
            m_workers[t]->thread.wait(tickets[t]);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void ParallelCubeBuilder::wait(Ticket ticket)
{
    waitAll(std::vector<Ticket>(m_workers.size(), ticket));
}

void ParallelCubeBuilder::close()
{
    std::vector<Ticket> tickets;
    for (auto& worker : m_workers)
        tickets.push_back(worker->thread.post([&builder = worker->builder] { builder.close(); }));
    waitAll(tickets);
}

void ParallelCubeBuilder::discard()
{
    for (auto& worker : m_workers)
        worker->thread.run([&builder = worker->builder] { builder.discard(); });
}

void ParallelCubeBuilder::setEndFlag(bool value)
{
    for (auto& worker : m_workers)
        worker->builder.setEndFlag(value);
}
