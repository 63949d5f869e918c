#pragma once
// Keeps the newest points of a stream in a fixed array of double vectors (the scene's CPU
// preview of the points each view drew last). The array is the caller's and shared.
// GUI thread only.
#include "VelkorGeometry/CVector3d.h"

#include <QSharedPointer>

using Vector3dPtr = QSharedPointer<CVector3d>;

// An array of n vectors for a Vector3dPtr (array delete).
Vector3dPtr makeVector3dArray(int n);

class CircularVector3dArrayWriter {
public:
    CircularVector3dArrayWriter(const Vector3dPtr& array, int capacity);

    void reset() { currentPos = writtenCount = 0; }
    // Consecutive float triples, widened to double; the array keeps the newest `capacity`
    // of all points written, in ring order from the current position.
    void write(const float* coords, int count);
    int getCount() const { return writtenCount; }
    int getCapacity() const { return capacity; }
    const CVector3d* data() const { return array.data(); }

private:
    Vector3dPtr array;
    int capacity;
    int currentPos = 0;
    int writtenCount = 0;
};

using CircularVector3dArrayWriterPtr = QSharedPointer<CircularVector3dArrayWriter>;
