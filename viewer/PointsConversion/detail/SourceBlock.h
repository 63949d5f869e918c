#pragma once
// The points a conversion source hands to the first pass, in blocks and in one form for every
// format: the coordinates and colour as read, and what the cache summary is made from. Used
// only inside this folder.
#include <QtGlobal>

#include <vector>

struct SSourcePoint {
    double x = 0.0, y = 0.0, z = 0.0; // absolute
    qint64 zKey = 0;                  // the point's height bin (LAS: raw Z; text: centimetres)
    float intensity = 0.0f;
    quint16 red = 0, green = 0, blue = 0; // 8 or 16 bits, as the source holds them
    quint16 classification = 0;
    bool isLast = false; // LAS: the last return of its pulse
    bool channelDropped = false; // LAS 1.4: a scanner channel other than 0, which the cache does not hold
};

struct SSourceBlock {
    std::vector<SSourcePoint> points;
    quint64 firstIndex = 0; // the index in the source of points[0]: the record ids of LAS points
    // Text sources: the pass's progress at the block's first line (a block never spans two
    // percentages), also for a block whose lines all were rejected; -1 elsewhere.
    int percent = -1;
};
