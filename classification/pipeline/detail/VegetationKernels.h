/*
 * Sorts points into low, medium and high vegetation with functors that are each called with one
 * point index. Every call takes a copy of its point, leaves at once if the view does not admit
 * that point's class, gathers counts and ground heights from the neighbourhood in one walk, and
 * only then decides whether to write v.out[i]. VegetationClasses carries the class codes they
 * share and the height rule used by the first three. Ground is looked for in a vertical cylinder
 * of radius range, while the point shares come from the sphere of that radius. The height above
 * ground starts at ten times the grid's size_z, which stands for "no ground found yet".
 */
#pragma once

// Kernels of the vegetation classification: the plant filter, the two iteration passes and
// the two completion phases. Each writes final classes of its own point; neighbour classes
// are read from the snapshot taken before the pass.

#include "pipeline/detail/KernelCommon.h"

namespace quillant::pipeline {

// Classes of one vegetation run.
struct VegetationClasses {
    int low;
    int medium;
    int high;
    int ground;
    int building;   // fixed 6
    int chaos;      // fixed 11
    int never;      // fixed 0
    int order;

    __host__ __device__ bool isVegetation(int c) const { return c == low || c == medium || c == high; }
    // Height rule: low below llimit, high above mlimit, medium between.
    __host__ __device__ int byHeight(double g, double llimit, double mlimit) const
    {
        // Both limits belong to medium: with llimit 0.5 and mlimit 2, a height of 0.3 is low, 0.5
        // and 2.0 are medium, 2.1 is high. The low test comes first, so it wins if the limits are
        // ever crossed.
        return g < llimit ? low : (g > mlimit ? high : medium);
    }
};

// Finds the first vegetation from geometry and returns alone, without needing vegetation nearby. A
// point is changed only if ground lies in its cylinder and no building point lies in its sphere.
struct k_filterPlants {
    KernelView v;
    VegetationClasses cls;
    double range;
    double distance_from_ground;
    // Compared with the absolute cosine between two normals, so raising it lets smaller tilts
    // count as plant-like; 0.9 is about 26 degrees.
    float angle_cos;
    float procOfChaos;
    float procOfGhostsVeg;
    double llimit;
    double mlimit;

    __host__ __device__ void operator()(int i) const
    {
        // Called ahead of every early return, here and in the other kernels, so it also runs for
        // points that leave without a new class.
        v.carryClass(i);
        const SortedPoint p = v.at(i);   // as the pass began; the result goes to v.out[i]
        if (!v.admits(p.class_idx))
            return;
        struct {
            double g;
            bool groundSeen = false, buildingSeen = false;
            int nonLast = 0, inputCount = 0, plantLike = 0;
        } n;
        n.g = 10.0 * v.grid.size_z;
        const double r2 = range * range;
        const bool pNormal = hasNormal(p);
        const double lp = normalLength(p);
        walkNeighbourhoodWith(v, v.itg[i].group_index, n, [&](auto& s, const SortedPoint& q, int) {
            const int qc = q.class_idx;
            const double hd2 = sq(p.x - q.x) + sq(p.y - q.y);
            const double dz = fabs(p.z - q.z);
            // Tested before the sphere cut below: under a tall crown the ground is farther than
            // range in 3D, yet its height is still needed.
            if (hd2 < r2 && qc == cls.ground) {
                s.groundSeen = true;
                s.g = dz < s.g ? dz : s.g;
            }
            if (!(hd2 + dz * dz < r2))
                return;
            if (q.is_last != 1)
                ++s.nonLast;
            if (qc == cls.chaos)
                ++s.plantLike;
            else {
                // Distance of q from the plane through p along p's normal; dividing by lp allows
                // normals that are not of unit length. Without a normal it is 0, so q then counts
                // only if distance_from_ground is 0 or less.
                const double planeDist =
                    pNormal ? fabs(p.nx * (q.x - p.x) + p.ny * (q.y - p.y) + p.nz * (q.z - p.z)) / lp : 0.0;
                // The absolute value makes normals that point opposite ways count as parallel. A
                // missing normal gives 0, which passes the angle test for any positive angle_cos
                // and leaves the decision to the plane distance.
                const float cosNN = (pNormal && hasNormal(q))
                                        ? static_cast<float>(fabs(p.nx * q.nx + p.ny * q.ny + p.nz * q.nz)
                                                             / (lp * normalLength(q)))
                                        : 0.0f;
                if (cosNN < angle_cos && planeDist >= distance_from_ground)
                    ++s.plantLike;
            }
            if (qc == cls.building)
                s.buildingSeen = true;
            if (v.admits(qc))
                ++s.inputCount;
        }, &p, range, true);
        // The numerators count every point of the sphere, the divisor only those of admitted
        // classes, so a share can exceed 1: 6 plant-like points against 4 admitted give 1.5.
        const float rChaos = static_cast<float>(static_cast<double>(n.plantLike) / n.inputCount);
        const float rGhost = static_cast<float>(static_cast<double>(n.nonLast) / n.inputCount);
        // Many non-last returns suffice alone; with enough chaos half that share will do. With
        // procOfChaos 0.6 and procOfGhostsVeg 0.4, shares of 0.7 and 0.25 pass (0.25 >= 0.2),
        // while 0.1 and 0.25 do not.
        const bool plant = (rChaos >= procOfChaos && rGhost >= 0.5f * procOfGhostsVeg) || rGhost > procOfGhostsVeg;
        if (plant && !n.buildingSeen && n.groundSeen)
            v.out[i] = cls.byHeight(n.g, llimit, mlimit);
    }
};

// Spreads vegetation to chaos (or never-classified) points in chaotic neighbourhoods next to
// vegetation.
struct k_iteratePlants {
    KernelView v;
    VegetationClasses cls;
    double range;
    float procOfChaos;
    float procOfGhostsVeg;
    double llimit;
    double mlimit;

    __host__ __device__ void operator()(int i) const
    {
        v.carryClass(i);
        const SortedPoint p = v.at(i);   // as the pass began; the result goes to v.out[i]
        const int c0 = p.class_idx;
        if (!v.admits(c0))
            return;
        double g = 10.0 * v.grid.size_z;
        bool vegSeen = false;
        int total = 0, nonLast = 0, chaos = 0;
        const double r2 = range * range;
        walkNeighbourhood(v, v.itg[i].group_index, 0, [&](const SortedPoint& q, int) {
            const int qc = q.class_idx;
            const double hd2 = sq(p.x - q.x) + sq(p.y - q.y);
            const double dz = fabs(p.z - q.z);
            if (hd2 < r2 && qc == cls.ground)
                g = dz < g ? dz : g;
            if (hd2 + dz * dz < r2) {
                ++total;
                if (q.is_last != 1)
                    ++nonLast;
                if (qc == cls.chaos)
                    ++chaos;
                if (cls.isVegetation(qc))
                    vegSeen = true;
            }
            return true;
        }, &p, range, true);
        // Keeps the two shares below from dividing by zero.
        if (total == 0)
            return;
        const float rChaos = static_cast<float>(static_cast<double>(chaos) / total);
        const float rGhost = static_cast<float>(static_cast<double>(nonLast) / total);
        const bool classOK = c0 == cls.chaos || c0 == cls.never;
        // Ground is not required here: with none in the cylinder g keeps its start value, and the
        // point becomes high if that exceeds mlimit. Since vegetation must already be within
        // range, one pass spreads it by at most that distance.
        if (rChaos >= procOfChaos && rGhost >= 0.75f * procOfGhostsVeg && vegSeen && classOK)
            v.out[i] = cls.byHeight(g, llimit, mlimit);
    }
};

struct k_IteratePlantsSecond {
    KernelView v;
    VegetationClasses cls;
    double range;
    double llimit;
    double mlimit;
    float procOfGhostsVeg;
    float procOfOrder;
    float procOfPlant;

    __host__ __device__ void operator()(int i) const
    {
        v.carryClass(i);
        const SortedPoint p = v.at(i);   // as the pass began; the result goes to v.out[i]
        const int c0 = p.class_idx;
        if (!v.admits(c0))
            return;
        const int ownGhost = p.is_last != 1 ? 1 : 0;
        const int ownOrder = c0 == cls.order ? 1 : 0;
        double g = 10.0 * v.grid.size_z;
        bool vegSeen = false;
        int ghost = 0, order = 0, inputCount = 0, veg = 0;
        const double r2 = range * range;
        walkNeighbourhood(v, v.itg[i].group_index, 0, [&](const SortedPoint& q, int) {
            const double hd2 = sq(p.x - q.x) + sq(p.y - q.y);
            if (!(hd2 < r2))
                return true;
            const int qc = q.class_idx;
            const double dz = fabs(p.z - q.z);
            // Ground counts over the whole cylinder, so this stands outside the sphere test.
            if (qc == cls.ground)
                g = dz < g ? dz : g;
            if (hd2 + dz * dz < r2) {
                ghost += ownGhost;
                order += ownOrder;
                if (v.admits(qc))
                    ++inputCount;
                if (cls.isVegetation(qc)) {
                    vegSeen = true;
                    ++veg;
                }
            }
            return true;
        }, &p, range, true);
        const float rOrder = static_cast<float>(static_cast<double>(order) / inputCount);
        const float rGhost = static_cast<float>(static_cast<double>(ghost) / inputCount);
        const float rVeg = static_cast<float>(static_cast<double>(veg) / inputCount);
        if (rGhost < procOfGhostsVeg || !vegSeen || rOrder > procOfOrder)
            return;
        // A never-classified point needs no vegetation share once the tests above let it through.
        // Others need strictly more than procOfPlant: 5 vegetation points against 10 admitted give
        // 0.5, which fails at a limit of 0.5.
        if (rVeg > procOfPlant || c0 == cls.never)
            v.out[i] = cls.byHeight(g, llimit, mlimit);
    }
};

// Fills in points that lie beneath vegetation, by height alone, and otherwise points just above
// the local ground, as low vegetation.
struct k_completePlants {
    KernelView v;
    VegetationClasses cls;
    double range;
    double llimit;
    double mlimit;

    __host__ __device__ void operator()(int i) const
    {
        v.carryClass(i);
        const SortedPoint p = v.at(i);   // as the pass began; the result goes to v.out[i]
        if (!v.admits(p.class_idx))
            return;
        double gdz = 10.0 * v.grid.size_z;
        double sx = 0, sy = 0, sz = 0, snx = 0, sny = 0, snz = 0;
        int k = 0;
        bool groundSeen = false, vegAbove = false, buildingSeen = false;
        const double r2 = range * range;
        walkNeighbourhood(v, v.itg[i].group_index, 0, [&](const SortedPoint& q, int) {
            if (!(sq(p.x - q.x) + sq(p.y - q.y) < r2))
                return true;
            const int qc = q.class_idx;
            if (qc == cls.ground) {
                sx += q.x;
                sy += q.y;
                sz += q.z;
                snx += q.nx;
                sny += q.ny;
                snz += q.nz;
                ++k;
                groundSeen = true;
                const double dz = p.z - q.z;
                // Keeps the sign of the nearest height: from 0.8 and -0.3 it keeps -0.3, meaning p
                // is below that ground point.
                if (fabs(dz) < fabs(gdz))
                    gdz = dz;
            }
            // Strictly higher, so p itself or a point level with it does not count.
            if (cls.isVegetation(qc) && q.z > p.z)
                vegAbove = true;
            if (qc == cls.building)
                buildingSeen = true;
            return true;
        }, &p, range, true);
        if (vegAbove) {
            // Unlike byHeight, a height equal to llimit is low here. With limits 0.5 and 2, 0.5
            // gives low, 1.2 medium and 2.1 high; at 0 or below the class is left alone.
            if (gdz > 0.0 && gdz <= llimit)
                v.out[i] = cls.low;
            else if (gdz > mlimit)
                v.out[i] = cls.high;
            else if (gdz > llimit && gdz <= mlimit)
                v.out[i] = cls.medium;
            return;
        }
        // groundSeen also guarantees k > 0 for the averages below.
        if (buildingSeen || !groundSeen)
            return;
        // Offset from p to the mean ground point, projected on the mean ground normal; negative
        // means p is on the side the normal points to. Mean ground at height 0, normal (0, 0, 1)
        // and p 0.3 above it give -0.3.
        const double s = (sx / k - p.x) * (snx / k) + (sy / k - p.y) * (sny / k) + (sz / k - p.z) * (snz / k);
        if (s < 0.0 && gdz <= llimit)
            v.out[i] = cls.low;
    }
};

// Flat order points on the ground: low vegetation or ground, by the weighted distances from
// the planes of the nearest low-vegetation point and the nearest ground point.
struct k_completePlantsPhase2 {
    KernelView v;
    VegetationClasses cls;
    double range;
    double llimit;
    float lowveg_ratio;

    __host__ __device__ void operator()(int i) const
    {
        v.carryClass(i);
        const SortedPoint p = v.at(i);   // as the pass began; the result goes to v.out[i]
        const int c0 = p.class_idx;
        if (!v.admits(c0))
            return;
        const double r2 = range * range;
        // Starting at r2 confines the nearest-point search to the sphere, while h and groundSeen
        // take ground from the whole cylinder.
        double dG = r2, dL = r2, h = 10.0 * v.grid.size_z;
        int gp = -1, lp = -1, nG = 0, nL = 0;
        bool groundSeen = false;
        walkNeighbourhood(v, v.itg[i].group_index, 0, [&](const SortedPoint& q, int pos) {
            const double hd2 = sq(p.x - q.x) + sq(p.y - q.y);
            if (!(hd2 < r2))
                return true;
            const int qc = q.class_idx;
            const double dz = p.z - q.z;
            const double d2 = hd2 + dz * dz;
            if (qc == cls.ground) {
                if (d2 < dG) {
                    dG = d2;
                    gp = pos;
                    ++nG;
                }
                h = dz < h ? dz : h;
                groundSeen = true;
            }
            if (qc == cls.low && d2 < dL) {
                dL = d2;
                lp = pos;
                ++nL;
            }
            return true;
        }, &p, range, true);
        // groundSeen alone does not set gp, since that ground may lie outside the sphere; the nG
        // and nL tests keep index -1 from reaching v.at.
        if (!groundSeen || !(h < llimit) || nG < 1 || nL < 1 || c0 != cls.order)
            return;
        const double eG = planeDistance2(p, v.at(gp));
        const double eL = planeDistance2(p, v.at(lp));
        // A larger ratio makes low vegetation harder to reach: with 2, values eL 0.01 and eG 0.03
        // give low (0.02 <= 0.03), but eL 0.02 gives ground. A ratio of 0 always gives low.
        v.out[i] = (lowveg_ratio * eL <= eG || lowveg_ratio == 0.0f) ? cls.low : cls.ground;
    }
};

} // namespace quillant::pipeline
