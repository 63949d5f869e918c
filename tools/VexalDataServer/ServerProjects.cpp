#include "ServerProjects.h"

#include "SampleSurvey/Cubes/SurveyCubes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace {

bool meets(const SDoubleBBox& box, const SDoubleRect& rect)
{
    return box.m_XMin <= rect.m_XMax && rect.m_XMin <= box.m_XMax && box.m_YMin <= rect.m_YMax
        && rect.m_YMin <= box.m_YMax;
}

} // namespace

ServerProjects ServerProjects::generate(const QString& dataDir, int count, qint64 points, int grid)
{
    ServerProjects out;
    out.m_dataDir = QDir(dataDir).absolutePath();
    for (int i = 0; i < count; ++i) {
        SServerProject p;
        p.id = QStringLiteral("PRJ%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        p.name = QStringLiteral("Survey %1").arg(i + 1);
        p.cacheName = QString::fromLatin1(
            QCryptographicHash::hash(p.id.toLatin1(), QCryptographicHash::Md5).toHex());
        SampleSurveyOptions options;
        options.seed = std::uint64_t(i + 1);
        options.pointCount = std::uint64_t(points);
        options.originX += 1000.0 * i;
        const SurveyCubes cubes = writeSurveyCubes(out.m_dataDir + "/" + p.cacheName + "/" + p.cacheName, options, grid);
        p.box = cubes.box;
        p.points = cubes.points;
        for (const QString& file : cubes.cubeFiles)
            p.cubeFiles << QFileInfo(file).fileName();
        p.cubeBoxes = cubes.cubeBoxes;
        p.loads = QStringList{p.id + "_L1", p.id + "_L2"};
        out.m_projects << p;
    }
    return out;
}

const SServerProject* ServerProjects::find(const QString& id) const
{
    for (const SServerProject& p : m_projects)
        if (p.id == id)
            return &p;
    return nullptr;
}

QStringList ServerProjects::filesInRect(const SServerProject& project, const SDoubleRect& rect) const
{
    QStringList files;
    for (int i = 0; i < project.cubeFiles.size(); ++i)
        if (meets(project.cubeBoxes.at(i), rect))
            files << project.cacheName + "/" + project.cubeFiles.at(i);
    if (!files.isEmpty())
        files << project.cacheName + "/" + project.cacheName + ".box"
              << project.cacheName + "/" + project.cacheName + ".classList";
    return files;
}

QList<const SServerProject*> ServerProjects::projectsInRect(const SDoubleRect& rect) const
{
    QList<const SServerProject*> found;
    for (const SServerProject& p : m_projects)
        if (meets(p.box, rect))
            found << &p;
    return found;
}
