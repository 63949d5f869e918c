#include "PointsInternal/PointCacheBox.h"

#include "PointsInternal/detail/CubeFileLayout.h"

#include <QDebug>

using CubeFileLayout::kPortionPoints;

PointCacheBox::PointCacheBox(QString fileName, SVector3d origin, SDoubleBBox bbox)
    : cacheFileWriter(std::move(fileName), origin, bbox)
    , pointBuffer(new float[3 * kPortionPoints])
    , colorBuffer(new SRGBA[kPortionPoints])
    , intenBuffer(new float[kPortionPoints])
    , clasBuffer(new short[kPortionPoints])
{
}

void PointCacheBox::writePoint(const float* point, const SRGBA* color, const float* inten,
                               const short* cla, const int* id, const bool* isLast)
{
    if (numberOfPointsInBuffers == kPortionPoints)
        writeBuffersToFile();
    const int i = numberOfPointsInBuffers;
    pointBuffer[3 * i] = point[0];
    pointBuffer[3 * i + 1] = point[1];
    pointBuffer[3 * i + 2] = point[2];
    colorBuffer[i] = *color;
    intenBuffer[i] = *inten;
    clasBuffer[i] = *cla;
    if (id) {
        if (!idBuffer)
            idBuffer.reset(new int[kPortionPoints]());
        idBuffer[i] = *id;
    }
    if (isLast) {
        if (!isLastBuffer)
            isLastBuffer.reset(new bool[kPortionPoints]());
        isLastBuffer[i] = *isLast;
    }
    ++numberOfPointsInBuffers;
}

void PointCacheBox::flush()
{
    if (numberOfPointsInBuffers > 0)
        writeBuffersToFile();
    if (cacheFileWriter.hasBegin())
        cacheFileWriter.finish();
}

void PointCacheBox::writeBuffersToFile()
{
    if (!cacheFileWriter.hasBegin()) {
        if (!isLastBuffer)
            qDebug() << "PointCacheRandomizer::randomize - fileContainsLasts = false";
        cacheFileWriter.begin(bool(idBuffer), true, bool(isLastBuffer));
    }
    cacheFileWriter.writeBuffers(pointBuffer.get(), colorBuffer.get(), intenBuffer.get(),
                                 clasBuffer.get(), idBuffer.get(), isLastBuffer.get(),
                                 numberOfPointsInBuffers);
    numberOfPointsInBuffers = 0;
}
