#pragma once
// The projects of the stand-in data server: generated airborne surveys, each written as a
// cube cache in its own folder of the data directory (the point files the server publishes
// over HTTP), with the answers the line protocol gives about them. One thread.
#include "Common/GeometryStructs.h"

#include <QList>
#include <QString>
#include <QStringList>

struct SServerProject {
    QString id;          // "PRJ01", ...
    QString name;
    QString cacheName;   // the cube files' name: 32 hexadecimal digits, also the folder name
    SDoubleBBox box;     // absolute
    qint64 points = 0;
    QStringList cubeFiles;        // file names, in grid order
    QList<SDoubleBBox> cubeBoxes; // the cell of each cube file
    QStringList loads;            // load ids
};

class ServerProjects {
public:
    // Writes `count` surveys of `points` points in grid x grid cubes below dataDir, side by
    // side one kilometre apart. Throws std::runtime_error when a file cannot be written.
    static ServerProjects generate(const QString& dataDir, int count, qint64 points, int grid);

    const QList<SServerProject>& projects() const { return m_projects; }
    const SServerProject* find(const QString& id) const;
    // The files of a project for an area: the cubes whose cell meets the rectangle, then the
    // cache's .box and .classList; nothing when no cube meets it. Paths relative to the data
    // directory ("<cacheName>/<file>").
    QStringList filesInRect(const SServerProject& project, const SDoubleRect& rect) const;
    // The projects whose box meets the rectangle.
    QList<const SServerProject*> projectsInRect(const SDoubleRect& rect) const;
    QString dataDir() const { return m_dataDir; }

private:
    QString m_dataDir;
    QList<SServerProject> m_projects;
};
