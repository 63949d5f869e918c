#pragma once
// Writes all inputs together into one cube cache: the cube files (base name + "_x_y_z.cache")
// with the ".hdr", ".box" and ".classList" companions, named after the output's directory
// and its base name up to the first ".". Two passes over the inputs: the first gathers the
// extremes and the number of points, which fix the cube edge; the second streams the points,
// relative to the first point, into the cube builder. Then the summary and class list are
// written, every cube is shuffled, and the header copy comes last. No class filter and no
// change of system apply here.
//
// A conversion starts by removing the cache files of an earlier one under the same base
// name, and a failed conversion removes what it wrote: a cache is whole or absent.
#include "cindrel/writeWorker.h"

#include <map>
#include <vector>

class cacheWriter : public writeWorker {
    Q_OBJECT
public:
    explicit cacheWriter(QObject* parent = nullptr);

    void convert(QString fName, QStringList fileList, QList<int> classes) override;
    // Also the cube files and companions of an earlier cache of the same base name.
    void removeOutFiles() override;

    // The cube edge for n points spanning dx, dy, dz: about one cube below 500,000 points,
    // about eight below 5,000,000, else about 50 (the cube root of the volume / 50). A zero
    // edge (a flat or single-point cloud) falls back to the area, then the largest extent,
    // then 1.
    static double cubeSizeFor(qint64 n, double dx, double dy, double dz);
    // base directory + "/" + the output's file name up to its first ".".
    static QString baseName(const QString& outputName);

public slots:
    void onBuilderMessage(QString message, QString fName);

protected:
    // The cube files and companions: none of them is a point file a reader takes.
    QStringList plannedOutputs() const override { return {}; }

private:
    bool gatherExtremes();
    bool storePoints(const QString& base);
    void writeCompanions(const QString& base);   // .box and .classList
    void writeHeaderCopy(const QString& base);   // .hdr, once every cube is shuffled
    void shuffle(const QString& base);
    static void removeCache(const QString& base);

    double m_max[3];
    double m_min[3];
    double m_rgbMax[3];
    double m_rgbMin[3];
    double m_iMax = 0.0;
    double m_iMin = 0.0;
    qint64 m_count = 0;   // from the first pass
    qint64 m_stored = 0;  // by the second pass
    double m_cubeSize = 0.0;
    CCPoint m_firstPoint;
    std::map<int, qint64> m_classes;
    std::vector<int> m_colourShifts; // per input: 8 for 16-bit colours, else 0
};
