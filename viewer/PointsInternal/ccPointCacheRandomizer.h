#pragma once
// The shuffler of the download side and the console converter. It shuffles the cube files
// (".cache") of its cache as PointCacheRandomizer does, and the legacy cubes kept as four
// files per cube (".xyz" coordinates with ".rgb", ".int" and ".cla" siblings). Same threads
// as PointCacheRandomizer.
#include "Common/SafeThreadFlag.h"

#include <QObject>
#include <QString>

class ccPointCacheRandomizer : public QObject {
    Q_OBJECT
public:
    explicit ccPointCacheRandomizer(QObject* parent = nullptr);

    void setPath(QString pathPrefix, QString orgFileName);
    void setSeed(quint64 seed) { m_seed = seed; }
    // True when every cube was shuffled, false when stopped. Throws on a read or write error.
    bool randomize();

signals:
    void progressChanged(QString progress, QString sourceName);
    void processState(int cubeCount, int currentCube);

public slots:
    void randomizerSetEndFlag();

private:
    SafeThreadFlag flag;
    QString orgFileName;
    QString pathPrefix;
    quint64 m_seed;
};
