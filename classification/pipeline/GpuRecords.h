#pragma once

// The records that the host and the pipeline kernels share. Plain fixed-size structures,
// copied in one block each way; coordinates and normals are doubles throughout, a few
// thresholds are 32-bit floats. Usable from host and device code alike.

#include <cstdint>

// One point. Array index = point index; coordinates are relative to the centre of the
// cloud's bounding box.
struct CF_Point {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double nx = 0.0;            // a normal of exactly (0, 0, 0) means "no normal"
    double ny = 0.0;
    double nz = 0.0;
    float hindex = 0.0f;        // height index within the cell; 1.01 = none
    std::int32_t class_idx = 0; // current class; the low 16 bits are the result class
    std::int32_t is_last = 0;   // 1 for the last (or only) return of its pulse
};

// One per point, sorted by cell (stable: ascending point index within a cell), so that the
// points of a cell are one contiguous range of sorted positions. group_index is the cell's
// record among the occupied cells (below).
struct CF_IndexToGroup {
    std::int32_t point_index = 0;
    std::int32_t group_index = 0;
};

// One per occupied cell, in ascending order of the cell's place in the grid: the sorted
// positions first <= p < end. Empty cells have no record, so the grid's memory follows its
// points, not its extent.
struct CF_DecompositionGroups {
    std::int32_t first = -1;
    std::int32_t end = -1;
    std::int32_t count = 0;
};

// One per occupied cell, beside its CF_DecompositionGroups record: where the cell lies in the
// grid (0 <= ix < n_x and so on).
struct CF_GroupCoordinates {
    std::int32_t ix = 0;
    std::int32_t iy = 0;
    std::int32_t iz = 0;
};

// The grid in force. Cell of (x, y, z): ix = trunc((x - min_x) / size_x), iy, iz alike;
// its place in the whole grid (ix * n_y + iy) * n_z + iz (64-bit: a grid of sparse points
// may have more cells than an int counts, as only the occupied ones are held).
struct CF_DecompositionGridParameters {
    double min_x = 0.0;
    double min_y = 0.0;
    double min_z = 0.0;
    double max_x = 0.0;
    double max_y = 0.0;
    double max_z = 0.0;
    std::int32_t n_x = 0;
    std::int32_t n_y = 0;
    std::int32_t n_z = 0;
    double size_x = 0.0;
    double size_y = 0.0;
    double size_z = 0.0;
};

// Neighbourhood mean of the normal computation, one per sorted position.
struct CF_mean {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Local ground plane of one cell: a point of it and its (not rescaled) normal.
struct CF_GroundModel {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double nx = 0.0;
    double ny = 0.0;
    double nz = 0.0;
    std::uint8_t valid = 0;     // 1 when the cell has ground information
};
