#pragma once
// Writes a generated airborne survey (SampleSurveyGenerator) as a cube cache in the viewer's
// format: the points binned into grid x grid cubes over the survey's extent, each cube
// shuffled (so any prefix is an even sample, as the cache builder leaves it), with the box
// and class files. Test data, the benchmarks' clouds and the stand-in data server's point
// files come from here. One thread at a time (the cube files come from the calling thread's
// open-file pool).
#include "SampleSurvey/SampleSurveyGenerator.h"

#include "Common/GeometryStructs.h"

#include <QList>
#include <QString>
#include <QStringList>

struct SurveyCubes {
    SVector3d origin;      // the cache's origin (the survey's first point), absolute
    SDoubleBBox box;       // absolute
    qint64 points = 0;
    QStringList cubeFiles;        // paths of the cube files written, in grid order
    QList<SDoubleBBox> cubeBoxes; // the cell of each, absolute
};

// base: the path of the cache without suffix (cube files are base_x_y_0.cache, the summary
// base.box and base.classList); its folder is created.
SurveyCubes writeSurveyCubes(const QString& base, const SampleSurveyOptions& options, int grid = 4);
