#pragma once
// Clouds of the model tests: grids of points on a hill, clouds that claim more points than
// they hold, and a memory report of chosen figures.
#include "Models/ModelProviderWorker.h"
#include "FakePointsProvider.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <stdexcept>

namespace modeltest {

// nx x ny points spaced `step` from (x0, y0); Z rises towards the north-west corner.
inline std::vector<float> gridCoords(int nx, int ny, float step, float x0 = 0, float y0 = 0)
{
    std::vector<float> c;
    c.reserve(size_t(nx) * size_t(ny) * 3);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const float x = x0 + i * step;
            const float y = y0 + j * step;
            c.insert(c.end(), {x, y, 0.1f * (y - x)});
        }
    return c;
}

inline PointsProviderPtr grid(const QString& name, int nx, int ny, float step, float x0 = 0, float y0 = 0)
{
    return PointsProviderPtr(new FakePointsProvider(name, gridCoords(nx, ny, step, x0, y0)));
}

// A cloud that reports `claimed` points (the count levels and densities are made from)
// while it holds and delivers those of `inner`.
class ClaimingProvider : public PointsProvider {
public:
    ClaimingProvider(PointsProviderPtr inner, qint64 claimed) : inner(std::move(inner)), claimed(claimed) {}
    QString getSourceName() const override { return inner->getSourceName(); }
    qint64 getPointsCount() const override { return claimed; }
    qint64 getVisiblePointsCount() const override { return inner->getVisiblePointsCount(); }
    SDoubleBBox getBoundBox(const SVector3d& origin) const override { return inner->getBoundBox(origin); }
    QSet<quint16> getClasses() const override { return inner->getClasses(); }
    void setDedicatedColor(SRGBA c) override { inner->setDedicatedColor(c); }
    void displayParamsChanged() override { inner->displayParamsChanged(); }
    void reset(int t, Planes p, const PointsReadContext& c) override { inner->reset(t, p, c); }
    void resetForDisplay(int t, Planes p, DisplayMode m, QSet<quint16> cl, const PointsReadContext& c) override
    {
        inner->resetForDisplay(t, p, m, cl, c);
    }
    PointsBufferPtr readPoints(int n) override { return inner->readPoints(n); }
    void finish() override { inner->finish(); }
    PointsProviderPtr getCopy() const override
    {
        return PointsProviderPtr(new ClaimingProvider(inner->getCopy(), claimed));
    }

private:
    PointsProviderPtr inner;
    qint64 claimed;
};

inline PointsProviderPtr claiming(qint64 claimed, float width, float height)
{
    // Four corner points give the box.
    std::vector<float> c{0, 0, 0, width, 0, 0, 0, height, 0, width, height, 0};
    return PointsProviderPtr(new ClaimingProvider(PointsProviderPtr(new FakePointsProvider("claim", c)), claimed));
}

// A cloud whose points cannot be read: it counts and bounds those of `inner`, and each read
// throws as a reader does that finds its file gone.
class UnreadableProvider : public ClaimingProvider {
public:
    explicit UnreadableProvider(const PointsProviderPtr& inner) : ClaimingProvider(inner, inner->getPointsCount()) {}
    PointsBufferPtr readPoints(int) override
    {
        throw std::runtime_error("CubeReader::readPoints - " + getSourceName().toStdString()
                                 + ".cache: the file is gone");
    }
    PointsProviderPtr getCopy() const override
    {
        return PointsProviderPtr(new UnreadableProvider(ClaimingProvider::getCopy()));
    }
};

// A memory report with total and available memory in MiB.
inline QString memInfo(const QTemporaryDir& dir, quint64 totalMiB, quint64 availableMiB)
{
    const QString path = dir.filePath(QStringLiteral("meminfo-%1-%2").arg(totalMiB).arg(availableMiB));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(QStringLiteral("MemTotal: %1 kB\nMemFree: 1000 kB\nMemAvailable: %2 kB\n")
                .arg(totalMiB * 1024)
                .arg(availableMiB * 1024)
                .toLatin1());
    return path;
}

inline Planes boxPlanes(double x0, double y0, double x1, double y1)
{
    Planes p;
    GeometricProc::GetBBoxPlanes(SDoubleBBox{x0, y0, -1e6, x1, y1, 1e6}, p);
    return p;
}

const QSet<quint16> kAllClasses{2};

} // namespace modeltest
