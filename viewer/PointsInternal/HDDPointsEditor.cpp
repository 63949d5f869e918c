#include "PointsInternal/HDDPointsEditor.h"

#include "PointsInternal/CacheFile.h"
#include "PointsInternal/CacheFileReader.h"
#include "PointsInternal/CacheFileWriter.h"
#include "Common/LogCategories.h"

#include <QDebug>

#include <algorithm>
#include <stdexcept>

HDDPointsEditor::HDDPointsEditor(HDDPointsCachePtr cache) : pointsCache(std::move(cache))
{
    const size_t n = CacheFile::getBufferSize();
    pointsBuffer.resize(3 * n);
    colorsBuffer.resize(n);
    intensitiesBuffer.resize(n);
    classesBuffer.resize(n);
    idsBuffer.resize(n);
    isLastsBuffer.reset(new bool[n]);
}

HDDPointsEditor::~HDDPointsEditor() = default;

void HDDPointsEditor::updatePointClass(const int& pointId, const short& newClass)
{
    uncommitedClassUpdates.set(pointId, newClass);
}

void HDDPointsEditor::flush()
{
    QSet<short> newClasses;
    affectedPoints = 0;
    rewrittenPortions = 0;
    const auto& updates = uncommitedClassUpdates.sorted();
    if (!updates.empty() && updates.back().first >= 0) {
        changedBits.assign(size_t(updates.back().first) / 64 + 1, 0);
        for (const auto& [id, cls] : updates)
            if (id >= 0)
                changedBits[size_t(id) / 64] |= quint64(1) << (id % 64);
        for (const HDDCube& cube : std::as_const(pointsCache->cubes))
            flushCube(cube, newClasses);
    }
    qCDebug(lcCache).noquote() << "affected points = " + QString::number(affectedPoints);
    if (!newClasses.isEmpty() && !pointsCache->addClasses(newClasses))
        throw std::runtime_error("HDDPointsEditor::flush - " + pointsCache->getBasePath().toStdString()
                                 + ".classList: cannot be written");
    uncommitedClassUpdates.clear();
    changedBits.clear();
}

void HDDPointsEditor::flushCube(const HDDCube& cube, QSet<short>& newClasses)
{
    std::unique_ptr<CacheFileReader> reader = cube.getCacheFileReader();
    reader->begin();
    if (region) {
        const SDoubleBBox box = reader->getBoundingBox();
        if (box.m_XMax < region->m_XMin || box.m_XMin > region->m_XMax || box.m_YMax < region->m_YMin
            || box.m_YMin > region->m_YMax) {
            reader->finish();
            return;
        }
    }
    const bool ids = reader->fileContainsIds();
    const bool lasts = reader->fileContainsLasts();
    if (!ids) {
        reader->finish();
        return; // its points cannot be found by id
    }
    std::unique_ptr<CacheFileWriter> writer = cube.getCacheFileWriter();
    // Portions are rewritten where they lie: at the cube's own portion size, which its
    // header also keeps.
    writer->setPortionSize(reader->getPortionSize());
    if (!lasts)
        qCDebug(lcCache) << "HDDPointsEditor::setCurrentCacheFile - fileContainsLasts = false";
    writer->begin(ids, false, lasts); // rewritten in place, never truncated
    const qint64 maxId = qint64(changedBits.size()) * 64;
    const auto& updates = uncommitedClassUpdates.sorted();
    for (qint64 portion = 0;; ++portion) {
        const int n = int(reader->readBuffers(pointsBuffer.data(), colorsBuffer.data(),
                                              intensitiesBuffer.data(), classesBuffer.data(),
                                              idsBuffer.data(), isLastsBuffer.get()));
        if (n == 0)
            break;
        bool changed = false;
        for (int i = 0; i < n; ++i) {
            const int id = idsBuffer[size_t(i)];
            if (id < 0 || id >= maxId || !(changedBits[size_t(id) / 64] >> (id % 64) & 1))
                continue;
            const short cls = std::lower_bound(updates.begin(), updates.end(), id,
                                               [](const std::pair<int, short>& u, int v) { return u.first < v; })
                                  ->second;
            classesBuffer[size_t(i)] = cls;
            newClasses.insert(cls);
            ++affectedPoints;
            changed = true;
        }
        if (!changed)
            continue;
        writer->skipToPortion(portion);
        writer->writeBuffers(pointsBuffer.data(), colorsBuffer.data(), intensitiesBuffer.data(),
                             classesBuffer.data(), idsBuffer.data(), isLastsBuffer.get(), n);
        ++rewrittenPortions;
    }
    reader->finish();
    writer->finish();
    qCDebug(lcCache) << "flushCurrentFile";
}
