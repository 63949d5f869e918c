#pragma once
// Writes the cube cache of a generated airborne survey (tools/SampleSurvey) for tests and
// benchmarks that read a realistic cloud through the real providers, named after an absent
// source file in the cache root. Header only; link vx_sample_survey_cubes.
#include "PointsInternal/cacheTools.h"
#include "SampleSurvey/Cubes/SurveyCubes.h"

#include <QDir>
#include <QString>

struct SurveyCache {
    QString source;     // the (absent) source path the cache is named after
    SVector3d origin;   // the cache's origin (its first point), absolute
    SDoubleBBox box;    // absolute
    qint64 points = 0;
};

// root: the cache root (set as the program's); count: survey points; grid x grid cubes.
inline SurveyCache writeSurveyCache(const QString& root, qint64 count, int grid = 4)
{
    SampleSurveyOptions options;
    options.pointCount = std::uint64_t(count);
    SurveyCache cache;
    cache.source = QDir(root).filePath("survey.las");
    cacheTools::setCacheRoot(root);
    const QString base =
        cacheTools::getCacheFilePath(root, cache.source) + cacheTools::getEncryptedFileName(cache.source);
    const SurveyCubes cubes = writeSurveyCubes(base, options, grid);
    cache.origin = cubes.origin;
    cache.box = cubes.box;
    cache.points = cubes.points;
    return cache;
}
