#pragma once
// The summary box file of a cache (N.box, 112 bytes, little-endian): point count, extent,
// intensity range, origin, automatic elevation range and cube edge. Every writer of the
// folder goes through write(), which replaces the file whole or throws. Any thread.
#include "Common/GeometryStructs.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

struct SCacheBox {
    qint64 pointsCount = 0;
    SDoubleBBox bbox;               // absolute coordinates: minima, then maxima
    float minIntensity = 0.0f;
    float maxIntensity = 0.0f;
    SVector3d origin;               // the cache origin of the cube headers
    double minZ = 0.0;              // automatic elevation range
    double maxZ = 0.0;
    double cubeSize = 0.0;          // 0.0 when the writer does not know it
};

class CacheBoxFile {
public:
    static QByteArray encode(const SCacheBox& box);
    // None when fewer than 104 bytes (everything up to the elevation range) are given; the
    // cube edge reads as 0.0 when the last 8 bytes are missing.
    static std::optional<SCacheBox> decode(const QByteArray& bytes);

    // None when the file cannot be opened or is too short.
    static std::optional<SCacheBox> read(const QString& path);
    // Replaces `path` with the 112 bytes (a sibling copy renamed over it); throws
    // std::runtime_error naming the file when it cannot be written.
    static void write(const QString& path, const SCacheBox& box);
};
