/*
 * Collects one mesh: points are added first under their external ids, triangles then refer to
 * those ids and are stored as indices into the vertex arrays. Finishing the buffer computes the
 * normals and drops the id map, after which only the indices remain. Ids come from one atomic
 * counter, so buffers filled on different threads never share a number by racing for it.
 */
#include "Models/TrianglesBuffer.h"

#include <atomic>
#include <cmath>

namespace {
// Shared by the worker threads of every view's model.
std::atomic<int> currentId{0};
} // namespace

int TrianglesBuffer::takeId() { return currentId.fetch_add(1); }

TrianglesBuffer::TrianglesBuffer(bool hasId) : id(hasId ? takeId() : -1) {}

void TrianglesBuffer::addPoint(unsigned int externalId, const SVector3f& position, const SRGBA& color)
{
    // The size before the append is the slot the point is about to take: the first point added
    // gets 0, the next 1.
    externalToInternalId.insert(externalId, (unsigned int)coords.size());
    coords.append(position);
    colors.append(color);
}

void TrianglesBuffer::addTriangle(unsigned int v1, unsigned int v2, unsigned int v3)
{
    triangles.append(externalToInternalId.value(v1));
    triangles.append(externalToInternalId.value(v2));
    triangles.append(externalToInternalId.value(v3));
}

void TrianglesBuffer::addBorderTriangle(unsigned int v1, unsigned int v2, unsigned int v3)
{
    borderTriangles.append(externalToInternalId.value(v1));
    borderTriangles.append(externalToInternalId.value(v2));
    borderTriangles.append(externalToInternalId.value(v3));
}

SVector3f TrianglesBuffer::triangleNormal(const SVector3f& p1, const SVector3f& p2, const SVector3f& p3)
{
    const SVector3f e1{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    const SVector3f e2{p3.x - p1.x, p3.y - p1.y, p3.z - p1.z};
    // Cross product of the two edges, so the winding decides the side: (0,0,0), (1,0,0), (0,1,0)
    // gives (0,0,1), and swapping the last two points gives (0,0,-1).
    SVector3f n{e1.y * e2.z - e2.y * e1.z, e1.z * e2.x - e2.z * e1.x, e1.x * e2.y - e2.x * e1.y};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Written as a negated comparison so that a NaN length also takes the fallback.
    if (!(length > 0.0f) || !std::isfinite(length))
        return SVector3f{0.0f, 0.0f, 1.0f};
    return SVector3f{n.x / length, n.y / length, n.z / length};
}

void TrianglesBuffer::setFilled()
{
    const int n = getTrianglesCount();
    normals.clear();
    normals.reserve(n);
    for (int i = 0; i < n; ++i)
        normals.append(triangleNormal(getCoords1(i), getCoords2(i), getCoords3(i)));
    externalToInternalId.clear();
    externalToInternalId.squeeze();
    filled = true;
}

void TrianglesBuffer::clear()
{
    // Fresh containers give the memory back (clear() would keep the capacity).
    coords = {};
    colors = {};
    triangles = {};
    borderTriangles = {};
    normals = {};
    externalToInternalId = {};
    filled = false;
    // A buffer without identity keeps -1.
    if (id != -1)
        id = takeId();
}
