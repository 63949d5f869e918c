/*
 * Filters a list of points into a pass of its own at reset() and hands that pass out portion by
 * portion from readPoints(), until a buffer with a pointsCount of 0 ends it. The list and the log
 * sit behind shared pointers, so a copy made by getCopy() reads at its own pace yet sees the same
 * edits and adds to the same counts. A pass holds copies of the points, so setClass() and
 * setPoints() show in what is read only after the next reset(). The mutex covers the log alone:
 * change the points while no copy is being reset.
 */
#pragma once
// A points provider over a few full point records (coordinates relative to the global origin,
// class, intensity, id, last-return flag), for the tests of selection and editing. A pass
// delivers only the points inside its planes (absolute, as the providers cull), in portions
// of at most `portion`; every reset and read is counted in a log that all copies share. A
// cloud "without ids" leaves out ids and flags, as an ASCII cloud's cache does. Classes can be
// changed through setClass (the class edits of a fake editor). Header only.
#include "PointsInternal/PointsProvider.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <memory>
#include <vector>

// The trailing members have defaults, so {1, 2, 3, 2} is a whole point. Points that leave out the
// id all share id 0, and setClass(0, ...) then changes every one of them.
struct SelectionPoint {
    float x, y, z;
    ClassCode cls;
    float intensity = 0.0f;
    unsigned int id = 0;
    bool last = true;
};

class FakeSelectionProvider : public PointsProvider {
public:
    struct Log {
        QMutex mutex;
        int resets = 0;
        int reads = 0;
        Planes lastPlanes;
    };

    FakeSelectionProvider(QString name, std::vector<SelectionPoint> points, SVector3d origin = {})
        : m_name(std::move(name)),
          m_points(std::make_shared<std::vector<SelectionPoint>>(std::move(points))),
          m_origin(origin),
          m_log(std::make_shared<Log>())
    {
    }

    QString getSourceName() const override { return m_name; }
    qint64 getPointsCount() const override { return qint64(m_points->size()); }
    // The size of the last pass: 0 before the first reset, and it does not shrink as portions are
    // read.
    qint64 getVisiblePointsCount() const override { return qint64(m_pass.size()); }
    SDoubleBBox getBoundBox(const SVector3d& origin) const override
    {
        // Starts inside out so that the first point sets both ends; a cloud without points returns
        // it that way, minimum above maximum.
        SDoubleBBox box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
        for (const SelectionPoint& p : *m_points) {
            const double x = p.x + m_origin.x - origin.x, y = p.y + m_origin.y - origin.y,
                         z = p.z + m_origin.z - origin.z;
            box.m_XMin = std::min(box.m_XMin, x);
            box.m_YMin = std::min(box.m_YMin, y);
            box.m_ZMin = std::min(box.m_ZMin, z);
            box.m_XMax = std::max(box.m_XMax, x);
            box.m_YMax = std::max(box.m_YMax, y);
            box.m_ZMax = std::max(box.m_ZMax, z);
        }
        return box;
    }
    QSet<quint16> getClasses() const override
    {
        QSet<quint16> s;
        for (const SelectionPoint& p : *m_points)
            s.insert(p.cls);
        return s;
    }
    void setDedicatedColor(SRGBA) override {}
    void displayParamsChanged() override {}
    void reset(int, Planes planes, const PointsReadContext& context) override
    {
        m_pass.clear();
        m_next = 0;
        // The two origins are subtracted before a point is added, so large values cancel first: a
        // cloud at x 500000 read from 499990 has a shift of 10, and its point at 2.5 comes out as
        // 12.5.
        m_shift = {m_origin.x - context.origin.x, m_origin.y - context.origin.y, m_origin.z - context.origin.z};
        for (const SelectionPoint& p : *m_points) {
            const CVector3d absolute(p.x + m_origin.x, p.y + m_origin.y, p.z + m_origin.z);
            bool inside = true;
            // A point is dropped only when some plane puts it at SIDE_BACK; without planes the
            // whole cloud passes.
            for (const CPlane& plane : planes)
                inside = inside && plane.PlaneSide(absolute) != CPlane::SIDE_BACK;
            if (inside)
                m_pass.push_back(p);
        }
        QMutexLocker lock(&m_log->mutex);
        ++m_log->resets;
        m_log->lastPlanes = planes;
    }
    // The display mode and the class set are ignored: hidden classes are still delivered.
    void resetForDisplay(int dataTypes, Planes planes, DisplayMode, QSet<quint16>, const PointsReadContext& context) override
    {
        reset(dataTypes, std::move(planes), context);
    }
    PointsBufferPtr readPoints(int maxPointCount) override
    {
        {
            QMutexLocker lock(&m_log->mutex);
            ++m_log->reads;
        }
        // With 10 points in the pass, a portion of 4 and a larger maxPointCount, successive reads
        // give 4, 4, 2 and then 0.
        const int n = int(std::min<size_t>(size_t(std::min(maxPointCount, portion)), m_pass.size() - m_next));
        struct Arrays {
            std::vector<float> coords, intensities;
            std::vector<unsigned char> colors;
            std::vector<ClassCode> classes;
            std::vector<unsigned int> ids;
            std::unique_ptr<bool[]> lasts;
        };
        auto a = std::make_shared<Arrays>();
        // Room for at least one point, so that the array pointers are valid in the empty last
        // buffer too.
        const size_t m = size_t(std::max(n, 1));
        a->coords.resize(m * 3);
        a->intensities.resize(m);
        a->colors.resize(m * 4, 200);
        a->classes.resize(m);
        a->ids.resize(m);
        a->lasts.reset(new bool[m]);
        for (int i = 0; i < n; ++i) {
            const SelectionPoint& p = m_pass[m_next + size_t(i)];
            a->coords[size_t(i) * 3] = float(p.x + m_shift.x);
            a->coords[size_t(i) * 3 + 1] = float(p.y + m_shift.y);
            a->coords[size_t(i) * 3 + 2] = float(p.z + m_shift.z);
            a->intensities[size_t(i)] = p.intensity;
            a->classes[size_t(i)] = p.cls;
            a->ids[size_t(i)] = p.id;
            a->lasts[size_t(i)] = p.last;
        }
        m_next += size_t(n);
        // The buffer gets raw pointers into the arrays; the deleter's hold on `a` keeps them alive
        // as long as the buffer.
        PointsBufferPtr buffer(new PointsBuffer(int(m)), [a](PointsBuffer* b) { delete b; });
        buffer->coords = a->coords.data();
        buffer->intensities = a->intensities.data();
        buffer->colors = a->colors.data();
        buffer->classes = a->classes.data();
        buffer->pointsCount = n;
        buffer->containsCoords = buffer->containsColors = buffer->containsIntensities = buffer->containsClasses = true;
        if (withIds) {
            buffer->ids = a->ids.data();
            buffer->isLasts = a->lasts.get();
            buffer->containsIds = buffer->containsLasts = true;
        }
        return buffer;
    }
    void finish() override {}
    PointsProviderPtr getCopy() const override
    {
        // The copy constructor shares the points and the log but duplicates the pass and the read
        // position, which must start afresh.
        auto copy = new FakeSelectionProvider(*this);
        copy->m_pass.clear();
        copy->m_next = 0;
        return PointsProviderPtr(copy);
    }

    // The class of the point with that id, in every copy.
    void setClass(unsigned int id, ClassCode cls)
    {
        for (SelectionPoint& p : *m_points)
            if (p.id == id)
                p.cls = cls;
    }
    // Other points (another order, fewer, more) in every copy, as a rebuilt cache would hold.
    void setPoints(std::vector<SelectionPoint> points) { *m_points = std::move(points); }
    ClassCode classOf(unsigned int id) const
    {
        for (const SelectionPoint& p : *m_points)
            if (p.id == id)
                return p.cls;
        return -1;
    }
    const std::shared_ptr<Log>& log() const { return m_log; }

    // These two settings are copied by value: a change reaches copies made afterwards, not those
    // already handed out.
    bool withIds = true;
    int portion = 1 << 30;

private:
    FakeSelectionProvider(const FakeSelectionProvider&) = default;

    QString m_name;
    std::shared_ptr<std::vector<SelectionPoint>> m_points;
    SVector3d m_origin;
    std::shared_ptr<Log> m_log;
    std::vector<SelectionPoint> m_pass;
    SVector3d m_shift;
    // Index in m_pass of the next point to deliver; it stays at or below the pass's size, or the
    // unsigned subtraction in readPoints() would wrap.
    size_t m_next = 0;
};
