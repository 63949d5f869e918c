#pragma once
// A points provider over a list of points held in memory, for tests of the feeds, views and
// renderer. Every copy shares one log (thread-safe), so a test can see what the copy that a
// feed thread read was asked: the resets with their planes, mode, classes and origin, and the sizes
// of the reads. Points are delivered in order, each of class pointClass; `visible` may claim
// another count than the points held (a cloud whose cubes lie partly outside the planes).
// Header only.
#include "PointsInternal/PointsProvider.h"
#include "VelkorGeometry/GeometricProc.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

struct FakeProviderLog {
    mutable QMutex mutex;
    int resets = 0;
    Planes lastPlanes;
    DisplayMode lastMode = dmRGB;
    QSet<quint16> lastClasses;
    SVector3d lastOrigin;
    std::vector<int> reads; // maxPointCount of every readPoints call
    int copies = 0;

    std::vector<int> readsSoFar() const
    {
        QMutexLocker lock(&mutex);
        return reads;
    }
    int resetsSoFar() const
    {
        QMutexLocker lock(&mutex);
        return resets;
    }
};

class FakePointsProvider : public PointsProvider {
public:
    // n points along X (x = index, y = z = 0), each coloured (index mod 256, 0, 0, 255).
    FakePointsProvider(QString name, int n) : FakePointsProvider(std::move(name), lineOf(n)) {}
    FakePointsProvider(QString name, std::vector<float> coords)
        : m_name(std::move(name)),
          m_coords(std::make_shared<const std::vector<float>>(std::move(coords))),
          m_log(std::make_shared<FakeProviderLog>())
    {
        m_visible = qint64(m_coords->size() / 3);
    }

    static std::vector<float> lineOf(int n)
    {
        std::vector<float> c(size_t(n) * 3, 0.0f);
        for (int i = 0; i < n; ++i)
            c[size_t(i) * 3] = float(i);
        return c;
    }

    QString getSourceName() const override { return m_name; }
    qint64 getPointsCount() const override { return qint64(m_coords->size() / 3); }
    qint64 getVisiblePointsCount() const override { return m_visible; }
    // The points are held relative to the origin (0, 0, 0).
    SDoubleBBox getBoundBox(const SVector3d& origin) const override
    {
        SDoubleBBox box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
        for (size_t i = 0; i + 2 < m_coords->size(); i += 3) {
            box.m_XMin = std::min(box.m_XMin, double((*m_coords)[i]));
            box.m_YMin = std::min(box.m_YMin, double((*m_coords)[i + 1]));
            box.m_ZMin = std::min(box.m_ZMin, double((*m_coords)[i + 2]));
            box.m_XMax = std::max(box.m_XMax, double((*m_coords)[i]));
            box.m_YMax = std::max(box.m_YMax, double((*m_coords)[i + 1]));
            box.m_ZMax = std::max(box.m_ZMax, double((*m_coords)[i + 2]));
        }
        return GeometricProc::getBBoxRelativeTo(box, origin);
    }
    QSet<quint16> getClasses() const override { return {2}; }
    void setDedicatedColor(SRGBA) override {}
    void displayParamsChanged() override {}
    void reset(int, Planes planes, const PointsReadContext& context) override
    {
        resetForDisplay(DT_ALL, std::move(planes), dmRGB, {}, context);
    }
    void resetForDisplay(int, Planes planes, DisplayMode mode, QSet<quint16> classes,
                         const PointsReadContext& context) override
    {
        m_pos = 0;
        QMutexLocker lock(&m_log->mutex);
        ++m_log->resets;
        m_log->lastPlanes = std::move(planes);
        m_log->lastMode = mode;
        m_log->lastClasses = std::move(classes);
        m_log->lastOrigin = context.origin;
    }
    PointsBufferPtr readPoints(int maxPointCount) override
    {
        {
            QMutexLocker lock(&m_log->mutex);
            m_log->reads.push_back(maxPointCount);
        }
        if (throwOnRead)
            throw std::runtime_error("FakePointsProvider::readPoints - " + m_name.toStdString() + ": unreadable");
        if (memoryShortOnRead)
            throw std::bad_alloc();
        const qint64 held = qint64(m_coords->size() / 3);
        const int n = int(std::clamp<qint64>(std::min<qint64>(maxPointCount, held - m_pos), 0, held));
        auto* buffer = new PointsBuffer(std::max(n, 1));
        auto coords = std::make_shared<std::vector<float>>(m_coords->begin() + m_pos * 3,
                                                          m_coords->begin() + (m_pos + n) * 3);
        auto colors = std::make_shared<std::vector<unsigned char>>(size_t(n) * 4, 255);
        auto classes = std::make_shared<std::vector<ClassCode>>(size_t(std::max(n, 1)), pointClass);
        for (int i = 0; i < n; ++i) {
            (*colors)[size_t(i) * 4] = (unsigned char)((m_pos + i) % 256);
            (*colors)[size_t(i) * 4 + 1] = 0;
            (*colors)[size_t(i) * 4 + 2] = 0;
        }
        buffer->coords = coords->data();
        buffer->colors = colors->data();
        buffer->classes = classes->data();
        buffer->pointsCount = n;
        buffer->containsCoords = buffer->containsColors = buffer->containsClasses = true;
        m_pos += n;
        // The arrays live as long as the buffer (the pool is not involved).
        return PointsBufferPtr(buffer, [coords, colors, classes](PointsBuffer* b) { delete b; });
    }
    void finish() override {}
    PointsProviderPtr getCopy() const override
    {
        {
            QMutexLocker lock(&m_log->mutex);
            ++m_log->copies;
        }
        auto copy = QSharedPointer<FakePointsProvider>(new FakePointsProvider(*this));
        copy->m_pos = 0;
        return copy;
    }

    const std::shared_ptr<FakeProviderLog>& log() const { return m_log; }
    qint64 m_visible;
    bool throwOnRead = false;
    bool memoryShortOnRead = false; // every read throws std::bad_alloc
    ClassCode pointClass = 2; // the class of every point delivered

private:
    FakePointsProvider(const FakePointsProvider&) = default;

    QString m_name;
    std::shared_ptr<const std::vector<float>> m_coords;
    std::shared_ptr<FakeProviderLog> m_log;
    qint64 m_pos = 0;
};
