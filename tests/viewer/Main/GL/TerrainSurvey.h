#pragma once
// A ground-classified survey at real heights for the window and program tests of the surface
// model: written as LAS into a test's temporary folder.
#include "las/LasWriter.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

// Terrain at 300 to 2000 m over a square of `side` metres from (x0, y0): ground (class 2)
// every 2 m, and beside each second ground point a canopy point (class 1) 8 m above it.
inline QString writeTerrain(const QTemporaryDir& dir, const QString& name = QStringLiteral("terrain.las"),
                            double x0 = 512000.0, double y0 = 5403000.0, int side = 600)
{
    std::vector<LasPoint> points;
    for (int i = 0; i <= side / 2; ++i)
        for (int j = 0; j <= side / 2; ++j) {
            LasPoint p;
            p.x = x0 + 2.0 * i;
            p.y = y0 + 2.0 * j;
            p.z = 1150.0 + 800.0 * std::sin(p.x / 190.0) * std::cos(p.y / 230.0);
            p.classification = 2;
            p.returnNumber = p.numberOfReturns = 1;
            points.push_back(p);
            if ((i + j) % 2 == 0) {
                p.x += 0.7;
                p.z += 8.0;
                p.classification = 1;
                points.push_back(p);
            }
        }
    LasScaling scaling;
    scaling.offset[0] = x0;
    scaling.offset[1] = y0;
    const QString path = dir.filePath(name);
    LasWriter writer(QFile::encodeName(path).toStdString(), LasWriter::newHeader(2, 1, scaling));
    writer.writePoints(points.data(), points.size());
    writer.close();
    return path;
}
