/*
 * Decides, point by point, what joins a building: each kernel tallies a point's neighbours and
 * then makes one choice from the tallies. The initial filter writes building_class outright, or
 * kOrderMarkClass for a weaker match that the update kernel treats more leniently later. The other
 * three look for neighbours of building_class and write mark_class. Where the two classes differ,
 * a fresh mark attracts no further points until it has been turned into building_class.
 */
#pragma once

// Kernels of the building detection: the initial filter that finds flat, coplanar, high
// neighbourhoods, and the update, completion and closing passes of the growth. Each rewrites
// at most its own point's class; the growth passes write the mark 250, remapped afterwards.
// Neighbour classes are read from the snapshot taken before the pass.

#include "pipeline/detail/KernelCommon.h"

namespace quillant::pipeline {

struct k_initialBuildingFilter {
    KernelView v;
    double range;
    double ground_range;
    double distance_from_plane;
    float angle_cos;
    int minNoN;
    float procOfBP;
    float procOfGhost;
    double min_height_above_ground;
    int building_class;
    int ground_class;
    int order_class;
    int line_class;

    __host__ __device__ void operator()(int i) const
    {
        v.carryClass(i);
        const SortedPoint p = v.at(i);   // as the pass began; the result goes to v.out[i]
        // The normal is required because its length divides the plane distance and the angle
        // below.
        if (!v.admits(p.class_idx) || p.is_last != 1 || !hasNormal(p))
            return;
        struct {
            double h;
            bool groundNear = false;
            int total = 0, nonLast = 0, planar = 0, roof = 0;
        } n;
        // Stands for the height when no ground is met: with size_z 2 it is 20, so such a point
        // still counts as high if the minimum is less than that.
        n.h = 10.0 * v.grid.size_z;
        const double r2 = range * range, gr2 = ground_range * ground_range;
        const double lp = normalLength(p);
        walkNeighbourhoodWith(v, v.itg[i].group_index, n, [&](auto& s, const SortedPoint& q, int) {
            const int qc = q.class_idx;
            const double dz = p.z - q.z;
            const double hd2 = sq(p.x - q.x) + sq(p.y - q.y);
            // Ground is looked at before the range test, so the height comes from all ground the
            // walk meets. The smallest dz is the height above the highest such point, and it is
            // negative when ground lies above p.
            if (qc == ground_class) {
                s.h = dz < s.h ? dz : s.h;
                if (hd2 < gr2)
                    s.groundNear = true;
            }
            if (!(hd2 + dz * dz < r2) || !v.admits(qc))
                return;
            ++s.total;
            if (q.is_last != 1) {
                ++s.nonLast;
                return;
            }
            // Signed distance of q from the plane through p. Dividing by lp allows normals of any
            // length: with normal (0, 0, 2) and q 0.3 higher, 0.6 / 2 gives 0.3.
            const double planeDist = (p.nx * (q.x - p.x) + p.ny * (q.y - p.y) + p.nz * (q.z - p.z)) / lp;
            const bool onPlane = fabs(planeDist) < distance_from_plane;
            if (onPlane && (qc == order_class || qc == line_class))
                ++s.planar;
            // A stricter subset of planar: line_class is left out and the normals must agree. The
            // absolute value lets normals pointing in opposite directions match.
            if (onPlane && qc == order_class
                && static_cast<float>(fabs(p.nx * q.nx + p.ny * q.ny + p.nz * q.nz) / (lp * normalLength(q)))
                       >= angle_cos)
                ++s.roof;
        });
        if (n.total == 0)
            return;
        const double t = n.total;
        // The separate test against 0 keeps out points level with or below ground even if the
        // minimum height is negative.
        const bool high = !n.groundNear && n.h > 0.0 && n.h > min_height_above_ground;
        // Non-last neighbours are part of the total, so they also lower the roof share. With 20
        // neighbours, 14 roof and 2 non-last, the shares are 0.7 and 0.1, which pass limits of 0.6
        // and 0.2 if minNoN is at most 20.
        if (high && n.roof / t >= static_cast<double>(procOfBP) && n.nonLast / t <= static_cast<double>(procOfGhost)
            && n.total >= minNoN)
            v.out[i] = building_class;
        else if (high && n.planar / t >= static_cast<double>(procOfBP))
            v.out[i] = kOrderMarkClass;
    }
};

// One growth step: a point joins through its nearest building point in 3D, provided no ground is
// closer.
struct k_updateBuilding {
    KernelView v;
    double range;
    double distance_from_plane;
    float procOfGhost;
    int ground_class;
    int building_class;
    int mark_class;
    bool ghost_test;

    __host__ __device__ void operator()(int i) const
    {
        v.carryClass(i);
        const SortedPoint p = v.at(i);   // as the pass began; the result goes to v.out[i]
        const int c0 = p.class_idx;
        if (!v.admits(c0) || p.is_last != 1)
            return;
        struct {
            double g, bh, b3;
            int b = -1, count = 0, nonLast = 0;
        } n;
        n.g = n.bh = n.b3 = 10.0 * v.grid.size_x;
        const double r2 = range * range;
        walkNeighbourhoodWith(v, v.itg[i].group_index, n, [&](auto& s, const SortedPoint& q, int pos) {
            const int qc = q.class_idx;
            const double hd2 = sq(p.x - q.x) + sq(p.y - q.y);
            if (hd2 < r2) {
                if (qc == ground_class && hd2 < s.g)
                    s.g = hd2;
                if (qc == building_class && hd2 < s.bh)
                    s.bh = hd2;
            }
            const double d2 = hd2 + sq(p.z - q.z);
            // Ground is not counted here unless admits accepts its class, so the non-last share is
            // taken over candidates and building points.
            if (d2 < r2 && (v.admits(qc) || qc == building_class)) {
                ++s.count;
                if (q.is_last != 1)
                    ++s.nonLast;
                if (qc == building_class && d2 < s.b3) {
                    s.b3 = d2;
                    s.b = pos;
                }
            }
        }, &p, range, true);
        const double g = n.g, bh = n.bh, b3 = n.b3;
        const int b = n.b, count = n.count, nonLast = n.nonLast;
        // Past this line count is at least 1, because b is set only after count was raised, so the
        // division below is defined.
        if (b < 0)
            return;
        const SortedPoint B = v.at(b);
        // Compares a horizontal squared distance to ground with a 3D one to the building. Ground
        // 1.5 away gives 2.25; a building point 1 across and 0.5 up gives 1.25, so the building is
        // nearer.
        const bool nearer = g > b3;
        const bool ghostOK = !ghost_test || static_cast<double>(nonLast) / count <= static_cast<double>(procOfGhost);
        if (planeDistance2(p, B) < distance_from_plane * distance_from_plane && nearer && ghostOK)
            v.out[i] = mark_class;
        // Points the initial filter left as kOrderMarkClass may join without the plane test if
        // they lie lower than the nearest building point.
        if (p.z < B.z && bh < r2 && nearer && c0 == kOrderMarkClass && ghostOK)
            v.out[i] = mark_class;
    }
};

struct k_completeBuilding {
    KernelView v;
    double range;
    double ground_range;
    double min_height_above_ground;
    float procOfGhost;
    int ground_class;
    int order_class;
    int building_class;
    int mark_class;

    __host__ __device__ void operator()(int i) const
    {
        v.carryClass(i);
        const SortedPoint p = v.at(i);   // as the pass began; the result goes to v.out[i]
        const int c0 = p.class_idx;
        if (!v.admits(c0) || p.is_last != 1)
            return;
        double h = 10.0 * v.grid.size_x;
        bool seen = false, groundNear = false;
        int count = 0, nonLast = 0;
        const double r2 = range * range, gr2 = ground_range * ground_range;
        walkNeighbourhood(v, v.itg[i].group_index, 0, [&](const SortedPoint& q, int) {
            const int qc = q.class_idx;
            const double hd2 = sq(p.x - q.x) + sq(p.y - q.y);
            // The range is horizontal only, so building points far above or below still count.
            // Ground beyond range is dropped here too, so a ground_range larger than range reaches
            // no further.
            if (!(hd2 < r2) || !(v.admits(qc) || qc == building_class || qc == ground_class))
                return true;
            if (qc == building_class) {
                const double dz = p.z - q.z;
                // Ends as the height above the highest building point in range. It is negative for
                // points beneath it, which therefore pass a positive limit.
                h = dz < h ? dz : h;
                seen = true;
            }
            ++count;
            if (q.is_last != 1)
                ++nonLast;
            if (qc == ground_class && hd2 < gr2)
                groundNear = true;
            return true;
        }, &p, range, true);
        // With a minimum of 2, an order_class point 2.6 above the building passes under 3, while
        // one of another class does not.
        const double limit = c0 == order_class ? 1.5 * min_height_above_ground : min_height_above_ground;
        // Having seen a building point implies count is at least 1. The share must be strictly
        // below procOfGhost, so a value of 0 admits nothing.
        if (seen && !groundNear && h < limit
            && static_cast<double>(nonLast) / count < static_cast<double>(procOfGhost))
            v.out[i] = mark_class;
    }
};

struct k_closeBuilding {
    KernelView v;
    double ground_range;
    double detailsHeight;
    int mark_class;
    int ground_class;
    int building_class;

    __host__ __device__ void operator()(int i) const
    {
        v.carryClass(i);
        const SortedPoint p = v.at(i);   // as the pass began; the result goes to v.out[i]
        // Unlike the other kernels, this one takes points whatever their is_last value.
        if (!v.admits(p.class_idx))
            return;
        struct {
            double nb;
            int b = -1;
            bool clear = true, nearRoof = false;
        } n;
        // A squared limit on the search for the nearest building point: with size_x 2 it is 40, so
        // points about 6.3 or more away horizontally are ignored.
        n.nb = 10.0 * v.grid.size_x * v.grid.size_x;
        const double gr2 = ground_range * ground_range;
        walkNeighbourhoodWith(v, v.itg[i].group_index, n, [&](auto& s, const SortedPoint& q, int pos) {
            const int qc = q.class_idx;
            const double hd2 = sq(p.x - q.x) + sq(p.y - q.y);
            const double dz = p.z - q.z;
            if (hd2 < gr2) {
                // Ground above the point also blocks it, since dz is then negative.
                if (qc == ground_class && dz < 0.4)
                    s.clear = false;
                if (qc == building_class && dz < detailsHeight)
                    s.nearRoof = true;
            }
            if (qc == building_class && hd2 < s.nb) {
                s.nb = hd2;
                s.b = pos;
            }
        });
        if (n.b < 0)
            return;
        // The plane limit is a squared distance, about 0.32 in length, and the building point must
        // lie within twice ground_range horizontally.
        const bool onPlane = planeDistance2(p, v.at(n.b)) < 0.1 && n.nb < 4.0 * gr2;
        if (n.clear && (onPlane || n.nearRoof))
            v.out[i] = mark_class;
    }
};

} // namespace quillant::pipeline
