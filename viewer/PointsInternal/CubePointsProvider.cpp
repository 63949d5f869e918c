/*
 * Carries a read pass from reset to finish. startPass() chooses the cubes the planes leave, resets
 * their readers and weighs them; each readPoints() call then takes a pooled buffer and has
 * readPointsFromCubes() fill it from those readers. visiblePointsCount and pointsRead together
 * tell how much of the pass is left, so before the first reset a read gives an empty buffer. The
 * readers outlive the pass: finish() only releases their memory, and the next reset uses them
 * again.
 */
#include "PointsInternal/CubePointsProvider.h"

#include "PointsInternal/PointsBufferPool.h"
#include "VelkorGeometry/GeometricProc.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
std::atomic<int> g_renderingCapacity{200000};

quint32 packColor(SRGBA c)
{
    // One 32-bit word lets the colour be stored and loaded atomically, so a reading thread never
    // sees half of a change. r, g, b, a = 1, 2, 3, 4 packs to 0x04030201.
    return quint32(c.r) | quint32(c.g) << 8 | quint32(c.b) << 16 | quint32(c.a) << 24;
}
} // namespace

int CubePointsProvider::renderingCapacity()
{
    return g_renderingCapacity.load();
}

void CubePointsProvider::setRenderingCapacity(int capacity)
{
    // Zero and negative capacities become 1, so a buffer has room for at least one point.
    g_renderingCapacity.store(std::max(1, capacity));
}

PointsBufferPool* CubePointsProvider::bufferPool()
{
    return PointsBufferPool::getInstance();
}

// Only the dedicated colour is taken over. The readers are owned and deleted by their provider, so
// the copy starts without any and prepares its own at its first reset.
CubePointsProvider::CubePointsProvider(const CubePointsProvider& other)
    : PointsProvider(), dedicatedColor(other.dedicatedColor.load())
{
}

CubePointsProvider::~CubePointsProvider()
{
    qDeleteAll(cubeReaders);
}

void CubePointsProvider::setDedicatedColor(SRGBA color)
{
    dedicatedColor.store(packColor(color));
}

SRGBA CubePointsProvider::dedicated() const
{
    const quint32 v = dedicatedColor.load();
    return SRGBA(quint8(v), quint8(v >> 8), quint8(v >> 16), quint8(v >> 24));
}

void CubePointsProvider::reset(int types, Planes planes, const PointsReadContext& context)
{
    startPass(types, planes, context.origin, nullptr);
}

void CubePointsProvider::resetForDisplay(int types, Planes planes, DisplayMode mode, QSet<quint16> classes,
                                         const PointsReadContext& context)
{
    // Checked before any member changes, so a throw leaves the mode, the classes and the pass as
    // they were.
    if (!context.coloring)
        throw std::logic_error("CubePointsProvider::resetForDisplay - " + getSourceName().toStdString()
                               + ": the read context has no point colouring");
    displayMode = mode;
    visibleClasses = std::move(classes);
    // Colours are read whatever the caller asked for, as the display colouring writes its result
    // into that array.
    startPass(types | DT_COLORS, planes, context.origin, &context.coloring);
}

void CubePointsProvider::startPass(int types, const Planes& planes, const SVector3d& origin,
                                   const DisplayCalcFactory* coloring)
{
    visiblePointsCount.store(0);
    pointsRead = 0;
    cubesToDraw.clear();
    if (cubeReaders.isEmpty())
        cubeReaders = prepareCubeReaders();
    const quint32 generation = displayParamsGeneration.load();
    // Several changes between two resets cost one notice. It goes to every reader, also those the
    // planes drop below, because the new value counts as seen from here on.
    if (generation != seenDisplayParamsGeneration) {
        seenDisplayParamsGeneration = generation;
        for (CubeReader* reader : cubeReaders)
            reader->displayParamsChanged();
    }
    qint64 visible = 0;
    for (CubeReader* reader : cubeReaders) {
        // Only cubes wholly outside go. A cube the planes cut stays with all its points, so the
        // visible count is an upper bound of the points inside.
        if (GeometricProc::IsBBoxInsidePlanes(reader->getBBox(), planes) == GeometricProc::esOutside) {
            reader->releaseMemory();
            continue;
        }
        if (coloring)
            reader->reset(origin, displayMode, (*coloring)(displayMode));
        else
            reader->reset(origin);
        visible += reader->getPointsCount();
        cubesToDraw.append({reader, 0.0});
    }
    visiblePointsCount.store(visible);
    buildCubeWeights();
    dataTypes = types;
    containsDisplayMode = coloring != nullptr;
    displayDataTypes = DT_NONE;
    if (coloring) {
        // This extra calculator is made only to ask which arrays the colouring reads; the readers
        // got their own above.
        if (auto calc = (*coloring)(displayMode))
            displayDataTypes = calc->getNecessaryDataTypes();
    }
}

void CubePointsProvider::buildCubeWeights()
{
    qint64 total = 0;
    for (const auto& entry : cubesToDraw)
        total += entry.first->getPointsCount();
    // Cubes of 300 and 100 points weigh 0.75 and 0.25. The weights use whole cube sizes, not the
    // points still unread.
    for (auto& entry : cubesToDraw)
        entry.second = total > 0 ? double(entry.first->getPointsCount()) / double(total) : 0.0;
}

PointsBufferPtr CubePointsProvider::readPoints(int maxPointCount)
{
    if (containsDisplayMode)
        dataTypes |= displayDataTypes;
    dataTypes |= DT_CLASSES;
    const int capacity = renderingCapacity();
    PointsBufferPtr buffer = bufferPool()->getBuffer(unsigned(capacity));
    const unsigned bits = unsigned(dataTypes);
    bool allIds = (bits & DT_IDS) != 0;
    bool allLasts = (bits & DT_LASTS) != 0;
    // Ids and last-return flags are given only if every cube has them, including cubes outside the
    // planes; otherwise part of the array would go unfilled.
    for (CubeReader* reader : cubeReaders) {
        allIds = allIds && reader->containsIds();
        allLasts = allLasts && reader->containsLasts();
    }
    buffer->containsCoords = bits & DT_COORDS;
    buffer->containsColors = bits & DT_COLORS;
    buffer->containsIntensities = bits & DT_INTENSITIES;
    buffer->containsClasses = bits & DT_CLASSES;
    buffer->containsAttributes = bits & DT_ATTRIBUTES;
    buffer->containsIds = allIds;
    buffer->containsLasts = allLasts;
    // A null pointer tells the readers to leave that array out.
    CubeReadArrays arrays;
    arrays.coords = buffer->containsCoords ? buffer->coords : nullptr;
    arrays.colors = buffer->containsColors ? buffer->colors : nullptr;
    arrays.intensities = buffer->containsIntensities ? buffer->intensities : nullptr;
    arrays.classes = buffer->containsClasses ? buffer->classes : nullptr;
    arrays.ids = buffer->containsIds ? buffer->ids : nullptr;
    arrays.isLasts = buffer->containsLasts ? buffer->isLasts : nullptr;
    buffer->pointsCount = readPointsFromCubes(std::min(maxPointCount, capacity), arrays);
    // Runs after the readers have coloured the points, since colouring may overwrite alpha. Points
    // of hidden classes stay in the buffer and in its count, with alpha 0.
    if (containsDisplayMode && buffer->containsClasses && buffer->containsColors) {
        for (int i = 0; i < buffer->pointsCount; ++i)
            if (!visibleClasses.contains(buffer->classes[i]))
                buffer->colors[4 * i + 3] = 0;
    }
    return buffer;
}

int CubePointsProvider::readPointsFromCubes(int limit, const CubeReadArrays& arrays)
{
    // The difference is taken in 64 bits and narrowed only after the limit has bounded it.
    const int toRead = int(std::min<qint64>(limit, visiblePointsCount.load() - pointsRead));
    if (toRead <= 0)
        return 0;
    // Entries 0 and 1 are never picked as i: they move only when a later swap picks them.
    for (int i = 2; i < cubesToDraw.size(); ++i)
        cubesToDraw.swapItemsAt(i, int(shuffleRandom() % unsigned(i)));
    const int capacity = renderingCapacity();
    const SRGBA color = dedicated();
    int got = 0;
    int index = 0;
    while (got < toRead && index < cubesToDraw.size()) {
        auto& entry = cubesToDraw[index];
        // Rounding up keeps the shares from summing to less than toRead: for 10 points and weights
        // 0.75 and 0.25 they are 8 and 3, and the second is cut to the 2 still missing.
        int want = std::min(toRead - got, int(std::ceil(double(toRead) * entry.second)));
        want = std::min(want, capacity - got);
        entry.first->setDedicatedColor(color);
        const int n = entry.first->readPoints(want, got, arrays);
        // A drained cube leaves the pass and the rest are weighed anew to sum to 1. The index
        // stays, because the next cube has moved into this place.
        if (n == 0) {
            cubesToDraw.removeAt(index);
            buildCubeWeights();
            continue;
        }
        got += n;
        ++index;
    }
    // Counts what was delivered, not what was asked, so points this round did not reach remain due
    // to later calls.
    pointsRead += got;
    return got;
}

void CubePointsProvider::finish()
{
    // Goes through all readers, as a drained cube has left cubesToDraw but may still hold memory.
    for (CubeReader* reader : cubeReaders)
        reader->releaseMemory();
}
