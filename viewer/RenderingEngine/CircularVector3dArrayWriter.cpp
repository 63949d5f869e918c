#include "RenderingEngine/CircularVector3dArrayWriter.h"

#include "RenderingEngine/VertexBuffer.h"

Vector3dPtr makeVector3dArray(int n)
{
    return Vector3dPtr(new CVector3d[size_t(std::max(n, 0))], [](CVector3d* p) { delete[] p; });
}

CircularVector3dArrayWriter::CircularVector3dArrayWriter(const Vector3dPtr& a, int cap)
    : array(a), capacity(a ? cap : 0)
{
}

void CircularVector3dArrayWriter::write(const float* coords, int count)
{
    const RingWrite plan = RingWrite::plan(capacity, currentPos, writtenCount, count, true);
    CVector3d* out = array.data();
    for (const RingWrite::Run& run : {plan.first, plan.second})
        for (int i = 0; i < run.count; ++i) {
            const float* c = coords + size_t(run.src + i) * 3;
            out[run.dst + i] = CVector3d(c[0], c[1], c[2]);
        }
    currentPos = plan.newPos;
    writtenCount = plan.newWritten;
}
