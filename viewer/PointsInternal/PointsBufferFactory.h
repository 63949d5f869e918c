#pragma once
// Allocates and frees the arrays of point buffers. It lives on the pool's factory thread and
// the pool invokes its slots there with blocking queued calls while holding its mutex, so all
// array memory of the process is allocated and freed on that one thread, one at a time. The
// slots never call the pool.
#include <QObject>

struct PointsBuffer;

class PointsBufferFactory : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    // All six arrays for the buffer's full capacity. When memory runs out nothing stays
    // allocated and every pointer is null: the waiting caller sees that and throws.
    void acquireBufferMemory(PointsBuffer* buffer);
    // Frees every non-null array and sets the six pointers to null.
    void reelaseBufferMemory(PointsBuffer* buffer);
};
