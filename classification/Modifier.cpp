#include "classification/Modifier.h"

#include "classification/Paramsets.h"

#include <stdexcept>

namespace {

// Valid ranges; a NaN fails both comparisons and is ignored like any other value outside.
bool inSymmetricRange(double x) { return x >= -1.0 && x <= 1.0; }
bool inUnitRange(double x) { return x >= 0.0 && x <= 1.0; }

// (b/2, 2b): x = 1 doubles the value, x = -1 halves it.
double scaleUp(double x, double b) { return Modifier::interpolate(x, b, b * 0.5, 2.0 * b); }
// (2b, b/2): x = 1 halves the value, x = -1 doubles it.
double scaleDown(double x, double b) { return Modifier::interpolate(x, b, 2.0 * b, b * 0.5); }
// (b/2 + 0.5, b/2) and its mirror, for the proportions of the building and vegetation tests.
double towardHalfDown(double x, double b)
{
    return Modifier::interpolate(x, b, b * 0.5 + 0.5, b * 0.5);
}
double towardHalfUp(double x, double b)
{
    return Modifier::interpolate(x, b, b * 0.5, b * 0.5 + 0.5);
}

} // namespace

Modifier::Modifier(Classification_Process* process)
    : process(process), baseline(false)
{
    renew();
}

void Modifier::renew()
{
    baseline.assign(*process);
}

double Modifier::interpolate(double x, double b, double low, double high)
{
    const double a = -0.5 * ((b - low) - (high - b));
    const double bb = -0.5 * ((low - b) + (b - high));
    return a * x * x + bb * x + b;
}

template <typename Step>
void Modifier::forEachStep(const std::function<void(Step& live, const Step& base)>& visit)
{
    for (std::size_t g = 0; g < process->groups.size(); ++g) {
        Command_Group& group = process->groups[g];
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (!group[i] || group[i]->type_id() != Step::kTypeId)
                continue;
            // Both lists come from one build, so the shapes match; anything else is a bug.
            const Command_Ptr& base = baseline.groups.at(g).at(i);
            if (!base || base->type_id() != Step::kTypeId)
                throw std::out_of_range("Modifier - baseline differs from the live sequence");
            visit(static_cast<Step&>(*group[i]), static_cast<const Step&>(*base));
        }
    }
}

void Modifier::modify_grndgrw(double x)
{
    if (!inSymmetricRange(x))
        return;
    forEachStep<Paramset_groundgrowth>(
        [x](Paramset_groundgrowth& s, const Paramset_groundgrowth& b) {
            s.distance_from_plane = scaleUp(x, b.distance_from_plane);
            s.max_angle = scaleUp(x, b.max_angle);
            s.height_diff = scaleUp(x, b.height_diff);
        });
}

void Modifier::modify_bulinit(double x)
{
    if (!inSymmetricRange(x))
        return;
    forEachStep<Paramset_buildinginit>(
        [x](Paramset_buildinginit& s, const Paramset_buildinginit& b) {
            s.distance_from_plane = scaleUp(x, b.distance_from_plane);
            s.angle_to_neighbour = scaleUp(x, b.angle_to_neighbour);
        });
}

void Modifier::modify_bulgrow(double x)
{
    if (!inSymmetricRange(x))
        return;
    forEachStep<Paramset_buildings>([x](Paramset_buildings& s, const Paramset_buildings& b) {
        s.distance_from_plane = scaleUp(x, b.distance_from_plane);
    });
    process->procOfBP = towardHalfDown(x, baseline.procOfBP);
}

void Modifier::modify_bughost(double x)
{
    if (inUnitRange(x))
        process->procOfGhost = 1.0 - x;
}

void Modifier::modify_veghost(double x)
{
    if (inUnitRange(x))
        process->procOfGhostsVeg = x;
}

void Modifier::modify_veggeom(double x)
{
    if (!inSymmetricRange(x))
        return;
    forEachStep<Paramset_vegetation>([x](Paramset_vegetation& s, const Paramset_vegetation& b) {
        s.distance_from_ground = scaleDown(x, b.distance_from_ground);
        s.angle = scaleDown(x, b.angle);
    });
}

void Modifier::modify_vegeexp(double x)
{
    if (!inSymmetricRange(x))
        return;
    process->procOfChaos = towardHalfDown(x, baseline.procOfChaos);
    process->procOfOrder = towardHalfUp(x, baseline.procOfOrder);
    process->procOfPlant = towardHalfDown(x, baseline.procOfPlant);
}

void Modifier::set_ultra_aggresive_building_expansion(int flag)
{
    if (flag != 0 && flag != 1)
        return;
    // No point carries class 20, so the growth passes find no ground point to stop at:
    // the most aggressive form of the expansion.
    const int groundClass = flag == 0 ? 2 : 20;
    forEachStep<Paramset_buildings>(
        [groundClass](Paramset_buildings& s, const Paramset_buildings&) {
            s.class_idx_ground = groundClass;
        });
}

void Modifier::set_max_building_size(double size)
{
    forEachStep<Paramset_calchindex>([size](Paramset_calchindex& s, const Paramset_calchindex&) {
        s.regrid_size = size;
    });
}

void Modifier::set_min_building_size(double distance)
{
    forEachStep<Paramset_buildinginit>(
        [distance](Paramset_buildinginit& s, const Paramset_buildinginit&) {
            s.ground_range = distance;
        });
}

void Modifier::set_min_building_height(double height)
{
    forEachStep<Paramset_buildinginit>(
        [height](Paramset_buildinginit& s, const Paramset_buildinginit&) {
            s.min_height_above_ground = height;
        });
}

void Modifier::set_low_vegetation_limit(double limit)
{
    forEachStep<Paramset_vegetation>([limit](Paramset_vegetation& s, const Paramset_vegetation&) {
        s.llimit = limit;
    });
}

void Modifier::set_med_vegetation_limit(double limit)
{
    forEachStep<Paramset_vegetation>([limit](Paramset_vegetation& s, const Paramset_vegetation&) {
        s.mlimit = limit;
    });
}
